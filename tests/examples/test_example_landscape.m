function test_example_landscape(examples, root)
% examples/landscape must draw its picture headless, and the picture in
% docs/images/ must be the one it draws. The test draws into a temporary
% folder, so the source tree stays untouched.
output_folder = tempname();
mkdir(output_folder);
cleanup = onCleanup(@() tarvomex_test_remove_folder(output_folder));
run(fullfile(examples, 'landscape', 'example_landscape.m'));
assert(size(visited, 2) == evaluations && evaluations == 2 * refinement_cycles * subdomain_cycles, ...
  '%d points recorded for %d evaluations', size(visited, 2), evaluations);
assert(all(all(visited >= lower' & visited <= upper')), 'a recorded point lies outside the box');
assert(norm(point - [-1.6 -2.1]) < 0.1, 'the best point %s is not in the deepest well', ...
  mat2str(point, 6));
drawn = tarvomex_test_read_bytes(fullfile(output_folder, 'landscape.png'));
assert(numel(drawn) > 1000 && isequal(drawn(1:8)', uint8([137 80 78 71 13 10 26 10])), ...
  'the example did not write a PNG file');
committed = fullfile(root, 'docs', 'images', 'landscape.png');
assert(isequal(drawn, tarvomex_test_read_bytes(committed)), ['%s is not the picture the example draws: ' ...
  'run the example in examples/landscape (it saves into docs/images/) and commit the result'], ...
  committed);
end
