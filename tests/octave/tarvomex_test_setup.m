function tarvomex_test_setup()
% Common start of every Octave test: tarvomex must be the MEX file and
% objective1 must be the recording fixture, otherwise nothing below means
% anything. Also takes the reference result that later cases compare with.
here = fileparts(mfilename('fullpath'));
if exist('tarvomex') ~= 3
  error('tarvomex_test:noMex', ['tarvomex.mex is not on the path (which says "%s"). ' ...
    'Build the tarvomex_octave_mex target and add its folder with addpath.'], which('tarvomex'));
end
fixture = fullfile(here, 'fixture');
addpath(fixture);
if ~strcmp(which('objective1'), fullfile(fixture, 'objective1.m'))
  error('tarvomex_test:fixture', 'objective1 resolves to "%s", not the test fixture in %s', ...
    which('objective1'), fixture);
end
global tarvomex_test_reference
tarvomex_test_objective(@tarvomex_test_sphere);
args = tarvomex_test_base_args();
[cost, point, evaluations] = tarvomex(args{:});
record = tarvomex_test_record();
tarvomex_test_reference = struct('cost', cost, 'point', point, ...
  'evaluations', evaluations, 'calls', record.calls);
fprintf('tarvomex: %s\n', which('tarvomex'));
end
