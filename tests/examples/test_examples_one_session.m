function test_examples_one_session(examples)
% The examples run one after another in one session, started by name as a
% user would: examples/ goes on the path without shadowing any function of
% Octave's; the tarvomin examples do not care which objective1 is around;
% and the landscape example, started by cd into its folder, uses its own
% objective1 although another one was called just before.
back = pwd();
folder = tempname();
mkdir(folder);
cleanup = onCleanup(@() leave(back, folder, examples));

lastwarn('');
addpath(examples);
[message, identifier] = lastwarn();
assert(isempty(message), 'adding examples/ to the path warns: %s (%s)', message, identifier);
assert(isempty(strfind(which('demo'), examples)), 'demo resolves to %s', which('demo'));

% A flat objective1 of the user's, already called once, so that Octave
% holds on to it.
file = fopen(fullfile(folder, 'objective1.m'), 'w');
fprintf(file, 'function f = objective1(x)\n  f = 0;\nend\n');
fclose(file);
cd(folder);
assert(objective1([1; 2]) == 0, 'the user''s objective1 is not the one called');

example_penalty;
k = find(strcmp(runs(:, 1), 'linear') & [runs{:, 2}]' == 10);
assert(max(abs(points(k, :) - [1 1])) < 1e-4, ...
  'example_penalty ended at %s next to another objective1', mat2str(points(k, :), 8));

% Both picture examples draw into the temporary folder, never into the
% source tree.
output_folder = folder;
[costs, ~, output] = example_progress(output_folder);
assert(numel(costs) == output.iterations && costs(end) < 1e-6, ...
  'example_progress recorded %d costs for %d cycles, the last %g', numel(costs), ...
  output.iterations, costs(end));

cd(fullfile(examples, 'landscape'));
example_landscape;
assert(size(visited, 2) == evaluations && evaluations > 0, ...
  'the landscape example recorded %d points for %d calls: it ran another objective1', ...
  size(visited, 2), evaluations);
assert(norm(point - [-1.6 -2.1]) < 0.1, 'the landscape example ended at %s', mat2str(point, 6));
assert(exist(fullfile(folder, 'landscape.png'), 'file') == 2 && ...
       exist(fullfile(folder, 'progress.png'), 'file') == 2, ...
  'the pictures did not go to the output folder');
end

function leave(back, folder, examples)
cd(back);
rmpath(examples);
clear('objective1');
tarvomex_test_remove_folder(folder);
end
