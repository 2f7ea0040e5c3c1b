function test_tarvomex_memory()
% A call's peak memory must not grow with its number of evaluations: each
% result of objective1 is released once read. A leak of one small result
% array per evaluation would add tens of megabytes over this call.
here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, 'memory'));
if ~strcmp(which('objective1'), fullfile(here, 'memory', 'objective1.m'))
  error('tarvomex_test:fixture', 'objective1 resolves to "%s"', which('objective1'));
end
if exist('tarvomex') ~= 3
  error('tarvomex_test:noMex', 'tarvomex.mex is not on the path');
end
n = 2;
args = {zeros(1, n), ones(1, n), 1e-12 * ones(1, n)};
tarvomex(args{:}, 10, 10, 1, -Inf);  % load the MEX and warm up first
peak_before = tarvomex_test_peak_kilobytes();
[~, ~, evaluations] = tarvomex(args{:}, 1500, 100, 1, -Inf);
growth = tarvomex_test_peak_kilobytes() - peak_before;
printf('%d evaluations: peak resident memory grew by %d kB\n', evaluations, growth);
if evaluations ~= 300000
  error('tarvomex_test:failed', 'expected 300000 evaluations, got %d', evaluations);
end
if growth > 16 * 1024
  error('tarvomex_test:failed', 'peak memory grew by %d kB over %d evaluations', growth, evaluations);
end
end
