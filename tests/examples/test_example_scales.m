function test_example_scales(examples)
% examples/example_scales.m must show what it says: resolutions matching the
% variables' scales reach the target from more seeds than one resolution
% for all, and resolutions far too coarse reach it from none.
run(fullfile(examples, 'example_scales.m'));
assert(isequal(size(reached), [3 1]), 'the example ran %d settings, not 3', numel(reached));
assert(reached(1) > reached(2), ...
  'matching resolutions reached the target from %d seeds, one for all from %d', ...
  reached(1), reached(2));
assert(reached(1) >= numel(seeds) / 2, 'matching resolutions reached the target from only %d seeds', ...
  reached(1));
assert(reached(3) == 0, 'coarse resolutions reached the target from %d seeds', reached(3));
assert(median_cost(3) < 1e-3, ['coarse resolutions should still find the right basin ' ...
  '(median cost %g)'], median_cost(3));
end
