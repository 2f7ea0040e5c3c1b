function test_tarvomex_build()
% build_tarvomex.m, run from Octave, must give a working MEX with its help
% file beside it, and that MEX must give bit-identical results to the one
% the CMake build made.
tarvomex_test_setup();
cmake_folder = fileparts(which('tarvomex'));
assert(exist('build_tarvomex', 'file') == 2, 'build_tarvomex.m is not on the path');
calls = {
  tarvomex_test_base_args()
  {[-1; -1], [1 1], [1e-3 1e-3], 25, 8, 123, -Inf}
  {[-5 -5 -5 -5 -5], [5 5 5 5 5], ones(1, 5) * 1e-6, 40, 30, -9, 1e-3}
};
expected = tarvomex_test_results_of(calls);
folder = tempname();
cleanup = onCleanup(@() discard(folder, cmake_folder));
tarvomex_test_run('build_tarvomex', {
  'build_tarvomex builds into a new folder', @() build_into(folder)
  'the built MEX is the one called, with its help', @() use_build(folder, cmake_folder)
  'the built MEX repeats the CMake build bit for bit', @() same_results(calls, expected)
});
end

function build_into(folder)
mex_file = build_tarvomex(folder);
assert(strcmp(mex_file, fullfile(folder, 'tarvomex.mex')), 'build_tarvomex returned %s', mex_file);
assert(exist(mex_file, 'file') ~= 0, 'no %s after the build', mex_file);
assert(exist(fullfile(folder, 'tarvomex.m'), 'file') == 2, 'no help file beside %s', mex_file);
end

function use_build(folder, cmake_folder)
rmpath(cmake_folder);
addpath(folder);
clear('tarvomex');
assert(strcmp(which('tarvomex'), fullfile(folder, 'tarvomex.mex')), 'tarvomex resolves to %s', ...
  which('tarvomex'));
assert(~isempty(strfind(evalc('help tarvomex'), 'objective1')), 'help tarvomex shows no help text');
end

function same_results(calls, expected)
got = tarvomex_test_results_of(calls);
for i = 1:numel(calls)
  assert(isequal(got{i}, expected{i}), ...
    'call %d: cost %.17g point %s (%d evaluations), the CMake build gave cost %.17g point %s (%d)', ...
    i, got{i}{1}, mat2str(got{i}{2}, 17), got{i}{3}, expected{i}{1}, mat2str(expected{i}{2}, 17), ...
    expected{i}{3});
end
tarvomex_test_expect_error(@() tarvomex([1 2], [3 4], 'ab', 1, 1, 1, 0), 'tarvomex:notRealDouble', 'Input 3');
end

function discard(folder, cmake_folder)
clear('tarvomex');
if any(strcmp(strsplit(path(), pathsep()), folder))
  rmpath(folder);
end
addpath(cmake_folder);
if exist(folder, 'dir')
  confirm_recursive_rmdir(false, 'local');
  rmdir(folder, 's');
end
end
