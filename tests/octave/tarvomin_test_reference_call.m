function result = tarvomin_test_reference_call()
% The small search every recovery check repeats: tarvomex_test_base_args'
% search (three variables, 3 cycles of 5 refinement cycles, seed 7) with
% the sphere as fun, the search alone. Results in a struct: x, fval,
% exitflag, output.
[x, fval, exitflag, output] = tarvomin(@tarvomex_test_sphere, [-2 -1 0], [3 2 4], ...
  'RefinementCycles', 5, 'SubdomainCycles', 3, 'Resolution', 1e-3, 'Seed', 7, 'Display', 'off', 'HybridFcn', 'none');
result = struct('x', x, 'fval', fval, 'exitflag', exitflag, 'output', output);
end
