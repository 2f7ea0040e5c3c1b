function mex_file = build_tarvomex(output_folder)
% BUILD_TARVOMEX  Build the tarvomex MEX file with the mex command of MATLAB or GNU Octave.
%
%   build_tarvomex          builds into the folder build/ of the project root
%                           (the folder holding this file), creating it if needed.
%   build_tarvomex(folder)  builds into folder instead.
%   mex_file = build_tarvomex(...) also returns the full name of the MEX file.
%
%   Compiles engine/*.cpp and gateway/*.cpp (not gateway/standin/) as C++17
%   into tarvomex.<mexext> and copies the help file gateway/tarvomex.m beside
%   it; add the folder to the path with addpath to use tarvomex. A C++17
%   compiler must be set up for mex (in MATLAB: mex -setup C++).
%
%   Floating-point contraction is switched off so that the same inputs and
%   seed give bit-identical results with every build. On Windows the
%   version-stamp resource is left to the CMake build.
%
%   See also tarvomex, mex.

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
sources = [source_files(engine_dir), source_files(gateway_dir)];
includes = {['-I' engine_dir], ['-I' gateway_dir]};

if exist('OCTAVE_VERSION', 'builtin')
  mex_file = fullfile(output_folder, ['tarvomex.' mexext()]);
  % mkoctfile takes compiler flags only from CXXFLAGS; Octave's own default
  % flags are kept and ours added, and the caller's setting is put back.
  previous = getenv('CXXFLAGS');
  base = previous;
  if isempty(base)
    base = strtrim(mkoctfile('-p', 'CXXFLAGS'));
  end
  setenv('CXXFLAGS', [base ' -std=c++17 -ffp-contract=off -fno-fast-math']);
  restore = onCleanup(@() restore_variable('CXXFLAGS', previous));
  mex('-DTARVOMEX_HOST_OCTAVE', includes{:}, '-o', mex_file, sources{:});
  clear restore;
else
  mex_file = fullfile(output_folder, ['tarvomex.' mexext]);
  compiler = mex.getCompilerConfigurations('C++', 'Selected');
  if isempty(compiler)
    error('tarvomex:build', 'No C++ compiler is set up for mex: run  mex -setup C++  first.');
  end
  if strncmpi(compiler.ShortName, 'MSVC', 4)
    flags = {'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise'};
  else
    flags = {'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off -fno-fast-math'};
  end
  mex('-DTARVOMEX_HOST_MATLAB', includes{:}, flags{:}, ...
      '-outdir', output_folder, '-output', 'tarvomex', sources{:});
end

% The help file must sit beside the binary: elsewhere on the path it would
% shadow it.
[copied, message] = copyfile(fullfile(gateway_dir, 'tarvomex.m'), output_folder);
if ~copied
  error('tarvomex:build', 'Cannot copy the help file to %s: %s', output_folder, message);
end
fprintf('Built %s\n', mex_file);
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
