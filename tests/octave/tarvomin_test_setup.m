function tarvomin_test_setup()
% Common start of the tarvomin tests: tarvomin must be the function file
% beside tarvomex.mex, with its MEX in private/ there, and objective1 the
% recording fixture of same_search/. Takes the reference result that the
% recovery checks compare with, and makes sure it is tarvomex's result for
% the same search, so that every later comparison rests on it.
here = fileparts(mfilename('fullpath'));
if exist('tarvomex') ~= 3
  error('tarvomin_test:noMex', ['tarvomex.mex is not on the path (which says "%s"). ' ...
    'Build the tarvomex_octave_mex target and add its folder with addpath.'], which('tarvomex'));
end
folder = fileparts(which('tarvomex'));
if ~strcmp(which('tarvomin'), fullfile(folder, 'tarvomin.m'))
  error('tarvomin_test:noTarvomin', 'tarvomin resolves to "%s", not to tarvomin.m in %s', ...
    which('tarvomin'), folder);
end
if exist(fullfile(folder, 'private', 'tarvomin_mex.mex'), 'file') == 0
  error('tarvomin_test:noMex', 'there is no private/tarvomin_mex.mex in %s', folder);
end
fixture = fullfile(here, 'same_search');
addpath(fixture);
if ~strcmp(which('objective1'), fullfile(fixture, 'objective1.m'))
  error('tarvomin_test:fixture', 'objective1 resolves to "%s", not the test fixture in %s', ...
    which('objective1'), fixture);
end
global tarvomin_test_reference
tarvomin_test_reference = tarvomin_test_reference_call();
args = tarvomex_test_base_args();
tarvomin_test_log('start', @tarvomex_test_sphere);
[cost, point, evaluations] = tarvomex(args{:});
if ~isequal({cost, point, evaluations}, {tarvomin_test_reference.fval, ...
    tarvomin_test_reference.x, tarvomin_test_reference.output.funcCount})
  error('tarvomin_test:reference', ...
    'the reference tarvomin call gave cost %.17g at %s (%d evaluations), tarvomex %.17g at %s (%d)', ...
    tarvomin_test_reference.fval, mat2str(tarvomin_test_reference.x, 17), ...
    tarvomin_test_reference.output.funcCount, cost, mat2str(point, 17), evaluations);
end
fprintf('tarvomin: %s\n', which('tarvomin'));
end
