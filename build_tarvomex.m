function mex_file = build_tarvomex(output_folder, nlopt, eigen)
% BUILD_TARVOMEX  Build the tarvomex MEX file with the mex command of MATLAB or GNU Octave.
%
%   build_tarvomex          builds into the folder build/ of the project root
%                           (the folder holding this file), creating it if needed.
%   build_tarvomex(folder)  builds into folder instead.
%   build_tarvomex(folder, nlopt)  says where NLopt is, for tarvomin's local
%                           finish with NLopt's methods: a cell array of mex
%                           flags, e.g. {'-IC:\nlopt\include', '-LC:\nlopt\lib',
%                           '-lnlopt'}, or false to build without it. By
%                           default pkg-config finds it, when it is there;
%                           without NLopt everything else works.
%                           The default scheme needs NLopt: a build without
%                           it refuses it (tarvomin:defaultUnavailable), and
%                           HybridFcn 'none' runs the search alone.
%   build_tarvomex(folder, nlopt, eigen)  says where the Eigen headers are
%                           (header-only, always needed: tarvomin's CMA-ES,
%                           cmaes/, takes its eigendecomposition from them):
%                           the folder that holds Eigen/, e.g. 'C:\eigen3'.
%                           By default it is the environment variable
%                           EIGEN_INCLUDE, when set, or else pkg-config's
%                           eigen3 or the usual install folders
%                           (/usr/include/eigen3, Homebrew's, conda's).
%   mex_file = build_tarvomex(...) also returns the full name of the MEX file.
%
%   Compiles engine/*.cpp and gateway/*.cpp (not gateway/standin/) as C++17
%   into tarvomex.<mexext>, and those with cmaes/*.cpp and surrogate/*.cpp into
%   private/tarvomin_mex.<mexext>, and copies gateway/tarvomex.m (the help)
%   and gateway/tarvomin.m beside them; add the folder to the path with
%   addpath to use tarvomex and tarvomin. A C++17 compiler must be set up
%   for mex (in MATLAB: mex -setup C++).
%
%   Floating-point contraction is switched off so that the same inputs and
%   seed give bit-identical results with every build. On Windows the
%   version-stamp resource is left to the CMake build.
%
%   See also tarvomex, tarvomin, mex.

root = fileparts(mfilename('fullpath'));
if nargin < 1 || isempty(output_folder)
  output_folder = fullfile(root, 'build');
end
if ~exist(output_folder, 'dir')
  [made, message] = mkdir(output_folder);
  if ~made
    error('tarvomex:build', 'Cannot create the output folder %s: %s', output_folder, message);
  end
end

engine_dir = fullfile(root, 'engine');
gateway_dir = fullfile(root, 'gateway');
includes = {['-I' engine_dir], ['-I' gateway_dir]};
% tarvomin's CMA-ES, looked for first so that missing Eigen headers stop the
% build before anything is compiled. Eigen's own SIMD paths and threads
% would make its doubles depend on the building machine.
if nargin < 3
  eigen = '';
end
cmaes_dir = fullfile(root, 'cmaes');
surrogate_dir = fullfile(root, 'surrogate');
cmaes = {['-I' cmaes_dir], ['-I' surrogate_dir], eigen_flag(eigen), '-DEIGEN_DONT_VECTORIZE', ...
         '-DEIGEN_DONT_PARALLELIZE'};
% Each MEX is built from the gateway sources named after it and those named
% after neither; tarvomin's MEX goes into private/, beside which only
% tarvomin.m finds it.
shared = gateway_files(gateway_dir, '');
mex_file = build_one('tarvomex', output_folder, ...
  [source_files(engine_dir), gateway_files(gateway_dir, 'tarvomex_'), shared], includes);
private_folder = fullfile(output_folder, 'private');
if ~exist(private_folder, 'dir')
  [made, message] = mkdir(private_folder);
  if ~made
    error('tarvomex:build', 'Cannot create the folder %s: %s', private_folder, message);
  end
end
if nargin < 2 || isempty(nlopt)
  nlopt = nlopt_flags();
end
if isequal(nlopt, false)
  nlopt = {};
elseif ~iscellstr(nlopt)
  error('tarvomex:build', 'nlopt must be a cell array of mex flags or false');
elseif ~isempty(nlopt)
  nlopt = [{'-DTARVOMEX_HAVE_NLOPT'}, nlopt(:)'];
end
tarvomin_file = build_one('tarvomin_mex', private_folder, ...
  [source_files(engine_dir), source_files(cmaes_dir), source_files(surrogate_dir), ...
   gateway_files(gateway_dir, 'tarvomin_'), shared], ...
  [includes, cmaes, nlopt]);

% The help files must sit beside the binaries: elsewhere on the path they
% would shadow them. tarvomin.m is the function itself, with its plot
% function.
private_files = dir(fullfile(gateway_dir, 'private', '*.m'));
files = [{'tarvomex.m', 'tarvomin.m', 'tarvominplotbestf.m'}, ...
         strcat('private', filesep(), {private_files.name})];
for file = files
  [copied, message] = copyfile(fullfile(gateway_dir, file{1}), fullfile(output_folder, file{1}));
  if ~copied
    error('tarvomex:build', 'Cannot copy %s to %s: %s', file{1}, output_folder, message);
  end
end
with = {'without', 'with'};
fprintf('Built %s and %s (%s NLopt)\n', mex_file, tarvomin_file, with{~isempty(nlopt) + 1});
if isempty(nlopt)
  fprintf(['Without NLopt tarvomin refuses its default scheme; HybridFcn ''none'' ' ...
           'runs the search alone (see docs/building.md).\n']);
end
end

function flags = nlopt_flags()
% NLopt's compiler and linker flags from pkg-config, or none.
flags = {};
[status, text] = system('pkg-config --cflags --libs nlopt');
if status == 0
  flags = strsplit(strtrim(text));
  flags = flags(~cellfun(@isempty, flags));
  if isempty(flags)
    flags = {'-lnlopt'};
  end
end
end

function flag = eigen_flag(folder)
% The -I flag of the Eigen headers: the folder given, else EIGEN_INCLUDE,
% else pkg-config's, else the first usual install folder that holds them.
% Without them tarvomin cannot be built at all, so their absence is an
% error that says how to get them.
if isstring(folder)
  folder = char(folder);
end
if isempty(folder)
  folder = getenv('EIGEN_INCLUDE');
end
if isempty(folder)
  candidates = {};
  [status, text] = system('pkg-config --cflags-only-I eigen3');
  if status == 0
    for word = strsplit(strtrim(text))
      if strncmp(word{1}, '-I', 2)
        candidates{end + 1} = word{1}(3:end); %#ok<AGROW>
      end
    end
  end
  conda = getenv('CONDA_PREFIX');
  if ~isempty(conda)
    candidates = [candidates, {fullfile(conda, 'include', 'eigen3'), ...
                               fullfile(conda, 'Library', 'include', 'eigen3')}];
  end
  candidates = [candidates, {'/usr/include/eigen3', '/usr/local/include/eigen3', ...
                             '/opt/homebrew/include/eigen3'}];
  found = cellfun(@has_eigen, candidates);
  if any(found)
    folder = candidates{find(found, 1)};
  end
  if isempty(folder)
    error('tarvomex:build', ['The Eigen headers, which tarvomin''s CMA-ES needs, were not found: ' ...
      'install them (Debian and Ubuntu: libeigen3-dev; Fedora: eigen3-devel; Homebrew: eigen; ' ...
      'conda-forge: eigen), or unpack Eigen''s source anywhere (it is header-only) and give ' ...
      'the folder that holds Eigen/ as the third input, build_tarvomex(folder, nlopt, ' ...
      'eigen_folder), or in the environment variable EIGEN_INCLUDE; see docs/building.md']);
  end
elseif ~ischar(folder)
  error('tarvomex:build', 'eigen must be the name of the folder that holds Eigen/, not a %s', class(folder));
elseif ~has_eigen(folder)
  error('tarvomex:build', ['The Eigen folder %s does not hold Eigen/Eigenvalues: give the folder ' ...
    'that holds Eigen/ (e.g. /usr/include/eigen3), as the third input or in EIGEN_INCLUDE'], folder);
end
flag = ['-I' folder];
end

function found = has_eigen(folder)
found = exist(fullfile(folder, 'Eigen', 'Eigenvalues'), 'file') == 2;
end

function mex_file = build_one(name, output_folder, sources, includes)
% The optimisation the benchmarks measure: the host's default, -O2, costs
% about 30% more time per evaluation, and every level gives the same results.
SPEED_FLAGS = '-O3 -std=c++17';
if exist('OCTAVE_VERSION', 'builtin')
  mex_file = fullfile(output_folder, [name '.' mexext()]);
  % mkoctfile takes compiler flags only from CXXFLAGS; Octave's own default
  % flags are kept and ours added, and the caller's setting is put back.
  previous = getenv('CXXFLAGS');
  base = previous;
  if isempty(base)
    base = strtrim(mkoctfile('-p', 'CXXFLAGS'));
  end
  setenv('CXXFLAGS', [base ' ' SPEED_FLAGS ' -ffp-contract=off -fno-fast-math']);
  restore = onCleanup(@() restore_variable('CXXFLAGS', previous));
  mex('-DTARVOMEX_HOST_OCTAVE', includes{:}, '-o', mex_file, sources{:});
  clear restore;
else
  mex_file = fullfile(output_folder, [name '.' mexext]);
  compiler = mex.getCompilerConfigurations('C++', 'Selected');
  if isempty(compiler)
    error('tarvomex:build', 'No C++ compiler is set up for mex: run  mex -setup C++  first.');
  end
  if strncmpi(compiler.ShortName, 'MSVC', 4)
    flags = {'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise'};
  else
    flags = {['CXXFLAGS=$CXXFLAGS ' SPEED_FLAGS ' -ffp-contract=off -fno-fast-math']};
  end
  mex('-DTARVOMEX_HOST_MATLAB', includes{:}, flags{:}, ...
      '-outdir', output_folder, '-output', name, sources{:});
end
end

function files = gateway_files(folder, prefix)
% The gateway sources of one entry (prefix 'tarvomex_' or 'tarvomin_'), or
% those that both share (prefix '').
files = source_files(folder);
[~, names] = cellfun(@fileparts, files, 'UniformOutput', false);
own = strncmp(names, 'tarvomex_', 9) | strncmp(names, 'tarvomin_', 9);
if isempty(prefix)
  files = files(~own);
else
  files = files(strncmp(names, prefix, numel(prefix)));
end
end

function files = source_files(folder)
% The .cpp files directly in folder; subfolders are not searched.
listing = dir(fullfile(folder, '*.cpp'));
names = sort({listing.name});
if isempty(names)
  error('tarvomex:build', 'No C++ sources in %s', folder);
end
files = cellfun(@(name) fullfile(folder, name), names, 'UniformOutput', false);
end

function restore_variable(name, value)
if isempty(value)
  unsetenv(name);
else
  setenv(name, value);
end
end
