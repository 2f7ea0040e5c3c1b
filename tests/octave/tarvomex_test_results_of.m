function results = tarvomex_test_results_of(calls)
% Cost, point and evaluation count of each call in the cell array calls
% (argument lists), with the sphere as objective1.
results = cell(size(calls));
for i = 1:numel(calls)
  [cost, point, evaluations] = tarvomex_test_call(@tarvomex_test_sphere, calls{i});
  results{i} = {cost, point, evaluations};
end
end
