function host_overhead(out_file, repetitions, evaluations, build_name)
% Time one tarvomex call of `evaluations` evaluations of the cheap
% objective1 against the same number of calls of objective1 from an Octave
% loop and from call_floor, a MEX that only calls objective1. The three are
% timed in turn, in a rotating order, repetitions times for each N; the
% ratios are taken per repetition and their median is reported. build_name
% says which build's tarvomex is on the path.
if nargin < 2, repetitions = 7; end
if nargin < 3, evaluations = 200000; end
if nargin < 4, build_name = 'CMake'; end
refinement = 50;
subdomains = evaluations / (2 * refinement);
dimensions = [2 10 100];
rows = struct('dimension', {}, 'loop_us', {}, 'floor_us', {}, 'tarvomex_us', {}, ...
              'tarvomex_over_loop', {}, 'floor_over_loop', {}, 'tarvomex_over_floor', {});
for n = dimensions
  lower = -5 * ones(1, n);
  upper = 5 * ones(1, n);
  resolution = 1e-8 * ones(1, n);
  x = linspace(-1, 1, n)';
  % Warm up every path once (loading, first calls).
  tarvomex(lower, upper, resolution, 10, 10, 1, -Inf);
  loop_calls(x, 2000);
  call_floor(x, 2000);
  times = rotating_times({@(rep) counted_search(lower, upper, resolution, refinement, ...
                                                subdomains, rep, evaluations), ...
                          @(rep) loop_calls(x, evaluations), ...
                          @(rep) call_floor(x, evaluations)}, repetitions);
  per_eval = median(times, 1) / evaluations * 1e6;
  rows(end + 1) = struct('dimension', n, 'loop_us', per_eval(2), 'floor_us', per_eval(3), ...
    'tarvomex_us', per_eval(1), ...
    'tarvomex_over_loop', median(times(:, 1) ./ times(:, 2)), ...
    'floor_over_loop', median(times(:, 3) ./ times(:, 2)), ...
    'tarvomex_over_floor', median(times(:, 1) ./ times(:, 3)));
  printf('%s, N = %3d: tarvomex/loop %.3f, floor/loop %.3f, tarvomex/floor %.3f\n', build_name, n, ...
         rows(end).tarvomex_over_loop, rows(end).floor_over_loop, rows(end).tarvomex_over_floor);
end
host = struct('rows', rows, 'evaluations', evaluations, 'repetitions', repetitions, ...
              'build', build_name, 'mex', which('tarvomex'));
save('-text', out_file, 'host');
end

function counted_search(lower, upper, resolution, refinement, subdomains, seed, evaluations)
[~, ~, made] = tarvomex(lower, upper, resolution, refinement, subdomains, seed, -Inf);
if made ~= evaluations, error('bench:count', 'tarvomex made %d evaluations', made); end
end

function loop_calls(x, count)
for k = 1:count
  objective1(x);
end
end
