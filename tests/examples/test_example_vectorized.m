function test_example_vectorized(examples)
% examples/example_vectorized.m must show what it says: the vectorised cost
% gives the result of the cost of one point, bit for bit, and the fit finds
% the parameters of the data. (Its timing is reported, not checked: the
% machine is shared.)
run(fullfile(examples, 'example_vectorized.m'));
assert(identical, 'the vectorised fit gave %s (cost %.17g), one point per call %s (%.17g)', ...
  mat2str(x2, 17), f2, mat2str(x1, 17), f1);
assert(out2.funcCount == out1.funcCount && out2.funcCount == 16 * 4000, ...
  'the fits made %d and %d evaluations', out1.funcCount, out2.funcCount);
assert(max(abs(x2 - truth) ./ (ub - lb)) < 0.02, 'the fit %s is far from the truth %s', ...
  mat2str(x2, 6), mat2str(truth, 6));
end
