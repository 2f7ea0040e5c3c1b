function test_tarvomex_build()
% build_tarvomex.m, run from Octave, must give a working MEX with its help
% file beside it, and tarvomin.m with its private MEX, and both must give
% bit-identical results to those the CMake build made.
tarvomex_test_setup();
cmake_folder = fileparts(which('tarvomex'));
assert(exist('build_tarvomex', 'file') == 2, 'build_tarvomex.m is not on the path');
calls = {
  tarvomex_test_base_args()
  {[-1; -1], [1 1], [1e-3 1e-3], 25, 8, 123, -Inf}
  {[-5 -5 -5 -5 -5], [5 5 5 5 5], ones(1, 5) * 1e-6, 40, 30, -9, 1e-3}
};
expected = tarvomex_test_results_of(calls);
assert(strcmp(which('tarvomin'), fullfile(cmake_folder, 'tarvomin.m')), ...
  'tarvomin resolves to %s, not to the CMake build''s', which('tarvomin'));
expected_searches = tarvomin_test_searches();
folder = tempname();
cleanup = onCleanup(@() discard(folder, cmake_folder));
tarvomex_test_run('build_tarvomex', {
  'build_tarvomex builds into a new folder', @() build_into(folder)
  'the built MEX is the one called, with its help', @() use_build(folder, cmake_folder)
  'the built MEX repeats the CMake build bit for bit', @() same_results(calls, expected)
  'the built tarvomin repeats the CMake build''s bit for bit', ...
    @() same_searches(expected_searches)
});
end

function build_into(folder)
mex_file = build_tarvomex(folder);
assert(strcmp(mex_file, fullfile(folder, 'tarvomex.mex')), 'build_tarvomex returned %s', mex_file);
assert(exist(mex_file, 'file') ~= 0, 'no %s after the build', mex_file);
assert(exist(fullfile(folder, 'tarvomex.m'), 'file') == 2, 'no help file beside %s', mex_file);
assert(exist(fullfile(folder, 'tarvomin.m'), 'file') == 2, 'no tarvomin.m beside %s', mex_file);
assert(exist(fullfile(folder, 'private', ['tarvomin_mex.' mexext()]), 'file') ~= 0, ...
  'no private/tarvomin_mex.%s in %s', mexext(), folder);
end

function use_build(folder, cmake_folder)
rmpath(cmake_folder);
addpath(folder);
clear('tarvomex', 'tarvomin', 'tarvomin_mex');
assert(strcmp(which('tarvomex'), fullfile(folder, 'tarvomex.mex')), 'tarvomex resolves to %s', ...
  which('tarvomex'));
assert(~isempty(strfind(evalc('help tarvomex'), 'objective1')), 'help tarvomex shows no help text');
% With the CMake build off the path, tarvomin.m can only find the private
% MEX beside itself.
assert(strcmp(which('tarvomin'), fullfile(folder, 'tarvomin.m')), 'tarvomin resolves to %s', ...
  which('tarvomin'));
assert(~isempty(strfind(evalc('help tarvomin'), 'OutputFcn')), 'help tarvomin shows no help text');
end

function same_searches(expected)
tarvomin_test_compare_searches(tarvomin_test_searches(), expected, 'build_tarvomex''s tarvomin');
tarvomex_test_expect_error(@() tarvomin(@sum, [1 2], [3 4], 'Seed', 0.5), 'tarvomin:badSeed', 'Seed');
tarvomex_test_expect_error(@() tarvomin(@(x) 'a', [1 2], [3 4]), 'tarvomin:badObjectiveResult', ...
  '^tarvomin: fun returned');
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
clear('tarvomex', 'tarvomin', 'tarvomin_mex');
if any(strcmp(strsplit(path(), pathsep()), folder))
  rmpath(folder);
end
addpath(cmake_folder);
if exist(folder, 'dir')
  confirm_recursive_rmdir(false, 'local');
  rmdir(folder, 's');
end
end
