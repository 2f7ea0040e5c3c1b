function test_tarvomex_package(tarball, prefix, root, version, mex_dir)
% The Octave package built by scripts/package.sh must hold the project's
% own sources and files, install with pkg install into a prefix of its own,
% load with pkg load, and give the same results as tarvomex and tarvomin of
% the CMake build; pkg unload and pkg uninstall must take it away again.
%   tarball  the package made by scripts/package.sh
%   prefix   an empty folder for the installation and the package lists
%   root     the project root, to compare the package's files with
%   version  the version the package must carry
%   mex_dir  the folder of the CMake build's tarvomex.mex
here = fileparts(mfilename('fullpath'));
addpath(fullfile(root, 'tests', 'octave'));
addpath(fullfile(root, 'tests', 'octave', 'fixture'));
% Nothing below may read or write the user's or the system's package lists.
pkg('prefix', fullfile(prefix, 'packages'), fullfile(prefix, 'packages'));
pkg('local_list', fullfile(prefix, 'local_packages'));
pkg('global_list', fullfile(prefix, 'global_packages'));
calls = {
  {[-2 -1 0], [3 2 4], [1e-3 1e-3 1e-3], 5, 3, 7, -Inf}
  {[-5; -5; -5; -5], [5 5 5 5], 1e-6 * ones(1, 4), 40, 30, -9, 0.5 + 1e-3}
};
state = struct('installed', '', 'results', {{}});
tarvomex_test_run('tarvomex package', {
  'the package holds the project''s files in Octave''s layout', @() contents(tarball, root, version)
  'the same sources give the same package, byte for byte', @() reproducible(tarball, root)
  'pkg install puts it into the prefix, and nothing else', @() install(tarball, prefix, version)
  'pkg load puts tarvomex, tarvomin and their help on the path, not the examples', @() load_package(prefix)
  'the installed MEX searches and rejects bad input', @() search(calls)
  'the installed tarvomin searches and rejects bad input', @() search_tarvomin()
  'an installed example runs from its folder', @() installed_example(prefix)
  'the installed MEX and tarvomin repeat the CMake build bit for bit', @() same_as_build(calls, mex_dir)
  'pkg unload and pkg uninstall take it away', @() remove(prefix, mex_dir)
});
end

function contents(tarball, root, version)
[~, name] = fileparts(tarball);
assert(strcmp(name, sprintf('tarvomex-%s.tar', version)), 'the package is named %s', tarball);
folder = tempname();
cleanup = onCleanup(@() tarvomex_test_remove_folder(folder));
files = untar(tarball, folder);
top = fullfile(folder, sprintf('tarvomex-%s', version));
for required = {'DESCRIPTION', 'INDEX', 'COPYING', 'src/Makefile', 'inst/tarvomex.m', ...
                'inst/tarvomin.m', 'doc/README.md'}
  assert(is_file(fullfile(top, required{1})), 'the package has no %s', required{1});
end
% Every example of the project, as it is there, whatever the examples are
% called.
examples = example_files(fullfile(root, 'examples'));
assert(numel(examples) >= 5 && any(strcmp(examples, 'README.md')), ...
  'the project''s examples folder holds only %s', strjoin(examples, ' '));
for i = 1:numel(examples)
  packaged = fullfile(top, 'inst', 'examples', examples{i});
  assert(is_file(packaged), 'the package has no inst/examples/%s', examples{i});
  assert(strcmp(fileread(packaged), fileread(fullfile(root, 'examples', examples{i}))), ...
    'inst/examples/%s differs from the project''s', examples{i});
end
assert(isequal(sort(example_files(fullfile(top, 'inst', 'examples'))), sort(examples)), ...
  'inst/examples holds %s, the project %s', strjoin(example_files(fullfile(top, 'inst', 'examples')), ' '), ...
  strjoin(examples, ' '));
assert(isempty(regexp(strjoin(files, ' '), 'standin', 'once')), ...
  'the package carries the stand-in host of the unit tests');
assert(isempty(regexp(strjoin(files, ' '), '\.(o|mex|oct)\>', 'once')), ...
  'the package carries built files');
% Every engine, gateway and CMA-ES source, as it is in the project, and no
% other.
for area = {'engine', 'gateway', 'cmaes'}
  sources = [dir(fullfile(root, area{1}, '*.cpp')); dir(fullfile(root, area{1}, '*.h'))];
  packaged = [dir(fullfile(top, 'src', area{1}, '*.cpp')); dir(fullfile(top, 'src', area{1}, '*.h'))];
  assert(isequal(sort({sources.name}), sort({packaged.name})), 'src/%s holds %s, the project %s', ...
    area{1}, strjoin(sort({packaged.name}), ' '), strjoin(sort({sources.name}), ' '));
  for i = 1:numel(sources)
    assert(strcmp(fileread(fullfile(root, area{1}, sources(i).name)), ...
      fileread(fullfile(top, 'src', area{1}, sources(i).name))), ...
      'src/%s/%s differs from the project''s', area{1}, sources(i).name);
  end
end
for file = {'tarvomex.m', 'tarvomin.m'}
  assert(strcmp(fileread(fullfile(top, 'inst', file{1})), fileread(fullfile(root, 'gateway', file{1}))), ...
    'inst/%s is not gateway/%s', file{1}, file{1});
end
description = fileread(fullfile(top, 'DESCRIPTION'));
for field = {'Name: tarvomex', ['Version: ' version], 'Date: ', 'Title: ', 'Author: ', ...
             'Maintainer: ', 'Description: ', 'License: '}
  assert(~isempty(strfind(description, field{1})), 'DESCRIPTION lacks "%s"', field{1});
end
makefile = fileread(fullfile(top, 'src', 'Makefile'));
for flag = {'-ffp-contract=off', '-std=c++17', '-DTARVOMEX_HOST_OCTAVE'}
  assert(~isempty(strfind(makefile, flag{1})), 'src/Makefile does not compile with %s', flag{1});
end
for flag = {'-ffast-math', '-march=native', '-Ofast'}
  assert(isempty(strfind(makefile, flag{1})), 'src/Makefile compiles with %s', flag{1});
end
end

function reproducible(tarball, root)
folder = tempname();
cleanup = onCleanup(@() tarvomex_test_remove_folder(folder));
[status, output] = system(sprintf('bash "%s" "%s"', fullfile(root, 'scripts', 'package.sh'), folder));
assert(status == 0, 'scripts/package.sh failed: %s', output);
[~, name, extension] = fileparts(tarball);
again = fullfile(folder, [name extension]);
assert(strcmp(strtrim(output), again), 'scripts/package.sh printed "%s", not %s', ...
  strtrim(output), again);
assert(isequal(tarvomex_test_read_bytes(tarball), tarvomex_test_read_bytes(again)), '%s and %s differ', tarball, again);
end

function install(tarball, prefix, version)
pkg('install', '-local', tarball);
installed = pkg('list');
names = cellfun(@(p) p.name, installed, 'UniformOutput', false);
assert(isequal(names, {'tarvomex'}), 'pkg list shows %s', strjoin(names, ', '));
assert(strcmp(installed{1}.version, version), 'pkg list shows version %s', installed{1}.version);
folder = installed{1}.dir;
assert(strncmp(folder, fullfile(prefix, 'packages'), numel(fullfile(prefix, 'packages'))), ...
  'the package went to %s, outside the prefix', folder);
for file = {'tarvomex.mex', 'tarvomex.m', 'tarvomin.m', 'private/tarvomin_mex.mex', ...
            'packinfo/DESCRIPTION', 'packinfo/COPYING', 'examples/README.md'}
  assert(is_file(fullfile(folder, file{1})), 'the installed package has no %s', file{1});
end
assert(is_file(fullfile(prefix, 'local_packages')), 'pkg wrote no package list');
global_list = fullfile(prefix, 'global_packages');
assert(~is_file(global_list) || isempty(strfind(fileread(global_list), 'tarvomex')), ...
  'pkg install -local entered the package into the global package list');
end

function load_package(prefix)
pkg('load', 'tarvomex');
installed = pkg('list');
folder = installed{1}.dir;
assert(strcmp(which('tarvomex'), fullfile(folder, 'tarvomex.mex')), 'tarvomex resolves to "%s"', ...
  which('tarvomex'));
assert(exist('tarvomex') == 3, 'tarvomex is not a MEX function');
text = evalc('help tarvomex');
assert(~isempty(strfind(text, 'TARVOMEX  Minimise the function objective1 over a box of bounds.')), ...
  'help tarvomex shows:\n%s', text);
assert(strcmp(which('tarvomin'), fullfile(folder, 'tarvomin.m')), 'tarvomin resolves to "%s"', ...
  which('tarvomin'));
text = evalc('help tarvomin');
for part = {'TARVOMIN ', 'tarvomin(fun, lb, ub', 'MaxFunctionEvaluations', 'OutputFcn', 'exitflag'}
  assert(~isempty(strfind(text, part{1})), 'help tarvomin lacks "%s"; it shows:\n%s', part{1}, text);
end
% The examples' objective1 files must not land on the user's path.
assert(isempty(strfind(which('objective1'), folder)), 'objective1 resolves into the package: %s', ...
  which('objective1'));
assert(exist('example_penalty') == 0, 'the examples are on the path after pkg load');
end

function search(calls)
[cost, point, evaluations] = tarvomex_test_call(@tarvomex_test_sphere, calls{1});
assert(evaluations == 2 * 5 * 3, '%d evaluations, not the whole budget of 30', evaluations);
assert(isequal(size(point), [1 3]), 'the point is %s, not 1-by-3', mat2str(size(point)));
assert(all(point >= [-2 -1 0] & point <= [3 2 4]), 'the point %s lies outside the box', ...
  mat2str(point));
assert(cost >= 0.5 && cost < 2, 'cost %g for a bowl whose minimum is 0.5', cost);
[cost, point, evaluations] = tarvomex_test_call(@tarvomex_test_sphere, calls{2});
assert(isequal(size(point), [4 1]), 'the point is %s, not 4-by-1', mat2str(size(point)));
assert(cost <= 0.5 + 1e-3, 'cost %g did not reach the target 1e-3 above the minimum', cost);
assert(evaluations < 2 * 40 * 30 && mod(evaluations, 2) == 0, ...
  '%d evaluations for a search that reaches its target early', evaluations);
tarvomex_test_expect_error(@() tarvomex([1 2], [3 4], 'ab', 1, 1, 1, 0), ...
  'tarvomex:notRealDouble', 'Input 3');
tarvomex_test_expect_error(@() tarvomex(1, 2, 3), 'tarvomex:inputCount', 'Seven inputs required');
end

function search_tarvomin()
lb = [-2 -1 0; -1 -1 -1];
ub = [3 2 4; 1 1 1];
[x, fval, exitflag, output] = tarvomin(@tarvomex_test_sphere, lb, ub, 'MaxFunEvals', 3000, ...
  'ObjectiveLimit', 0.5 + 1e-2, 'Display', 'off');
assert(isequal(size(x), [2 3]) && all(x(:) >= lb(:) & x(:) <= ub(:)), ...
  'the point %s lies outside the box or is not 2-by-3', mat2str(x));
assert(exitflag == 1 && fval <= 0.5 + 1e-2 && output.funcCount < 3000, ...
  'exit flag %d, cost %g after %d evaluations for a target 1e-2 above the minimum', exitflag, fval, ...
  output.funcCount);
tarvomex_test_expect_error(@() tarvomin(@tarvomex_test_sphere, [1 2], [3 4], 'NoSuchOption', 1), ...
  'tarvomin:unknownOption', 'NoSuchOption');
tarvomex_test_expect_error(@() tarvomin(@(x) [], [1 2], [3 4], 'Display', 'off'), ...
  'tarvomin:badObjectiveResult', '^tarvomin: fun returned');
% pkg install builds the NLopt finish in when pkg-config finds NLopt.
[status, ~] = system('pkg-config --exists nlopt');
call = @() tarvomin(@tarvomex_test_sphere, lb, ub, 'MaxFunEvals', 400, 'HybridFcn', 'bobyqa', ...
  'Display', 'off');
if status == 0
  [~, fval, ~, output] = call();
  assert(output.hybrid.funcCount > 0 && output.hybrid.improved && fval < 0.5 + 1e-6, ...
    'the installed bobyqa finish: %s', output.hybrid.message);
else
  tarvomex_test_expect_error(call, 'tarvomin:hybridUnavailable', 'needs NLopt');
end
end

function installed_example(prefix)
installed = pkg('list');
% The example may sit in examples/ or in a folder of its own below it.
found = [dir(fullfile(installed{1}.dir, 'examples', 'example_penalty.m')); ...
         dir(fullfile(installed{1}.dir, 'examples', '*', 'example_penalty.m'))];
assert(numel(found) == 1, 'the installed examples hold %d example_penalty.m', numel(found));
back = pwd();
% The example may bring its own objective1; the fixture's must be found
% again afterwards.
cleanup = onCleanup(@() leave_example(back));
run(fullfile(found(1).folder, 'example_penalty.m'));
k = find(strcmp(runs(:, 1), 'linear') & [runs{:, 2}]' == 10);
assert(numel(k) == 1 && max(abs(points(k, :) - [1 1])) < 1e-4, ...
  'the example''s penalised search ended at %s, not at (1, 1)', mat2str(points(k, :)));
assert(strcmp(pwd(), back), 'the example left the folder %s', pwd());
end

function same_as_build(calls, mex_dir)
installed = tarvomex_test_results_of(calls);
installed_mex = which('tarvomex');
installed_searches = tarvomin_test_searches();
pkg('unload', 'tarvomex');
addpath(mex_dir);
clear('tarvomex', 'tarvomin', 'tarvomin_mex');
cleanup = onCleanup(@() restore_package(mex_dir));
assert(strcmp(which('tarvomex'), fullfile(mex_dir, 'tarvomex.mex')), ...
  'the CMake build''s MEX is not the one called: %s', which('tarvomex'));
assert(strcmp(which('tarvomin'), fullfile(mex_dir, 'tarvomin.m')), ...
  'the CMake build''s tarvomin is not the one called: %s', which('tarvomin'));
tarvomin_test_compare_searches(installed_searches, tarvomin_test_searches(), 'the installed package');
built = tarvomex_test_results_of(calls);
for i = 1:numel(calls)
  assert(isequal(installed{i}, built{i}), ['call %d: the installed %s gave cost %.17g point %s ' ...
    '(%d evaluations), the CMake build cost %.17g point %s (%d)'], i, installed_mex, ...
    installed{i}{1}, mat2str(installed{i}{2}, 17), installed{i}{3}, built{i}{1}, ...
    mat2str(built{i}{2}, 17), built{i}{3});
end
end

function remove(prefix, mex_dir)
installed = pkg('list');
folder = installed{1}.dir;
pkg('unload', 'tarvomex');
clear('tarvomex', 'tarvomin', 'tarvomin_mex');
if any(strcmp(strsplit(path(), pathsep()), mex_dir))
  rmpath(mex_dir);
end
assert(exist('tarvomex') == 0, 'tarvomex is still found after pkg unload: %s', which('tarvomex'));
assert(exist('tarvomin') == 0, 'tarvomin is still found after pkg unload: %s', which('tarvomin'));
pkg('uninstall', '-local', 'tarvomex');
assert(isempty(pkg('list')), 'pkg list still shows a package after pkg uninstall');
assert(~exist(folder, 'dir'), 'pkg uninstall left %s', folder);
end

function leave_example(folder)
cd(folder);
clear('objective1');
end

function restore_package(mex_dir)
rmpath(mex_dir);
clear('tarvomex', 'tarvomin', 'tarvomin_mex');
pkg('load', 'tarvomex');
end

function files = example_files(folder)
% The example files as scripts/package.sh takes them: README.md, the .m
% files and the .m and .sh files one folder down; names relative to folder.
files = {};
patterns = {'README.md', '*.m', fullfile('*', '*.m'), fullfile('*', '*.sh')};
for i = 1:numel(patterns)
  listing = dir(fullfile(folder, patterns{i}));
  for j = 1:numel(listing)
    files{end + 1} = strrep(fullfile(listing(j).folder, listing(j).name), [folder filesep], ''); %#ok<AGROW>
  end
end
files = unique(files);
end

function yes = is_file(name)
yes = exist(name, 'file') ~= 0 && ~isfolder(name);
end
