function test_example_landscape(examples, root)
% examples/landscape must draw its picture headless, and the picture in
% docs/images/ must be the one it draws. The test draws into a temporary
% folder, so the source tree stays untouched. Without output_folder the
% picture goes to the caller's folder when the example is started by name,
% and to the temporary folder under run, which hides the caller's folder:
% never among the example's files.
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
  'run the example with output_folder set to docs/images and commit the result'], committed);

landscape = fullfile(examples, 'landscape');
assert(exist(fullfile(landscape, 'landscape.png'), 'file') == 0, ...
  'there is a landscape.png among the example''s files before the test');
caller = fullfile(output_folder, 'caller');
mkdir(caller);
picture = draw_by_name(landscape, caller);
assert(strcmp(picture, fullfile(caller, 'landscape.png')) && exist(picture, 'file') == 2, ...
  'started by name from %s, the example saved %s', caller, picture);
picture = draw_with_run(landscape, caller);
assert(strcmp(fileparts(picture), fileparts(fullfile(tempdir(), 'landscape.png'))) && ...
  exist(picture, 'file') == 2, 'started with run, the example saved %s, not into the temporary folder', ...
  picture);
delete(picture);
assert(exist(fullfile(landscape, 'landscape.png'), 'file') == 0 && ...
  isequal(drawn, tarvomex_test_read_bytes(committed)), ...
  'the example wrote among its own files or into docs/images');
end

function picture = draw_by_name(landscape, caller)
% The example started by name, its folder on the path, from the folder
% caller; no output_folder in this workspace.
back = pwd();
cd(caller);
addpath(landscape);
restore = onCleanup(@() leave(back, landscape));
clear('objective1');
text = evalc('example_landscape');
picture = saved_picture(text);
end

function picture = draw_with_run(landscape, caller)
back = pwd();
cd(caller);
restore = onCleanup(@() cd(back));
text = evalc('run(fullfile(landscape, ''example_landscape.m''))');
assert(strcmp(pwd(), caller), 'run did not come back to %s', caller);
picture = saved_picture(text);
end

function picture = saved_picture(text)
picture = regexp(text, 'Saved (\S+)', 'tokens', 'once');
assert(~isempty(picture), 'the example did not say where it saved the picture:\n%s', text);
picture = picture{1};
end

function leave(back, landscape)
cd(back);
rmpath(landscape);
clear('objective1');
end
