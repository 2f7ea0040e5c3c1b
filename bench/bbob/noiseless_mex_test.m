function noiseless_mex_test()
% noiseless_mex as the benchmark's Octave workers use it: costs counted and
% recorded up to the budget, and bad input refused with an identifier while
% the next call still works.
noiseless_mex('select', 8, 2, 3, 3);
[fopt, xopt] = noiseless_mex('optimum');
assert(abs(noiseless_mex('value', xopt) - fopt) < 1e-12);
assert(noiseless_mex('evaluations') == 0);
far = xopt + 1;
costs = [noiseless_mex(far), noiseless_mex(far'), noiseless_mex(xopt), noiseless_mex(xopt)];
assert(costs(1) == costs(2) && costs(1) > fopt);
assert(noiseless_mex('evaluations') == 4);
[at, best] = noiseless_mex('record');
% The second cost ties the first; the optimum comes at 3, within the budget.
assert(isequal(at, [1; 3]));
assert(isequal(best, [costs(1) - fopt; costs(3) - fopt]));

bad = {{'select', NaN, 1, 2, 10}, {'select', 1, 1, 2, 1e30}, {'select', 25, 1, 2, 10}, ...
       {'select', 1.5, 1, 2, 10}, {'select', 1, 1, 2}, {'nope'}, {[1 2]}, {single([1 2 3])}, ...
       {'value', [1 2]}, {}, {{1}}};
for k = 1:numel(bad)
  try
    noiseless_mex(bad{k}{:});
    error('noiseless_mex_test:noError', 'input %d was accepted', k);
  catch err
    assert(strncmp(err.identifier, 'tarvomex:noiseless', 18), ...
           sprintf('input %d: identifier %s (%s)', k, err.identifier, err.message));
  end
end
% The problem selected before the refused inputs is still there.
assert(noiseless_mex('evaluations') == 4);
assert(abs(noiseless_mex('value', xopt) - fopt) < 1e-12);
disp('noiseless_mex_test passed');
end
