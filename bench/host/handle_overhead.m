function handle_overhead(out_file, repetitions, evaluations)
% Time one tarvomin call of the search alone (HybridFcn 'none') on a cheap
% function handle, f = @(x) sum(x .^ 2), against the same number of calls of
% f from handle_floor, a MEX that only calls f through feval as tarvomin's
% bridge does, and from an Octave loop; and one call of tarvomin's default
% scheme on the same budget, per evaluation it made. The four are timed in
% turn, in a rotating order, repetitions times for each N; the ratios are
% taken per repetition and their median is reported.
% The runs are short and many, so that a slow moment of the shared machine
% spoils a few ratios rather than the median.
if nargin < 2, repetitions = 31; end
if nargin < 3, evaluations = 20000; end
refinement = 50;
short = 100;  % evaluations of the calls that give the fixed cost of one call
dimensions = [2 10 100];
f = @(x) sum(x .^ 2);
rows = struct('dimension', {}, 'loop_us', {}, 'floor_us', {}, 'tarvomin_us', {}, ...
              'floor_over_loop', {}, 'tarvomin_over_loop', {}, 'tarvomin_over_floor', {}, ...
              'fixed_us', {}, 'default_us', {}, 'default_over_loop', {}, ...
              'default_evaluations', {});
for n = dimensions
  lb = -5 * ones(1, n);
  ub = 5 * ones(1, n);
  x = linspace(-1, 1, n);
  search = @(budget, seed) tarvomin(f, lb, ub, 'Display', 'off', ...
    'MaxFunctionEvaluations', budget, 'RefinementCycles', refinement, ...
    'Resolution', 1e-8 * (ub - lb), 'Seed', seed, 'HybridFcn', 'none');
  % The default scheme, seed 1 in every repetition: the same evaluations each
  % time (its finishes may leave a few of the budget unspent).
  scheme = @() tarvomin(f, lb, ub, 'Display', 'off', 'MaxFunctionEvaluations', evaluations);
  [~, ~, ~, scheme_output] = scheme();
  scheme_evaluations = scheme_output.funcCount;
  % Warm up every path once (loading, first calls).
  search(2000, 1);
  handle_floor(f, x, 2000);
  call_in_loop(f, x, 2000);
  times = rotating_times({@(rep) counted_search(search, evaluations, rep), ...
                          @(rep) handle_floor(f, x, evaluations), ...
                          @(rep) call_in_loop(f, x, evaluations), ...
                          @(rep) scheme()}, repetitions);
  % What one call costs whatever its budget (tarvomin.m reading the
  % options, the search's set-up), from short calls against the floor.
  fixed = zeros(repetitions, 1);
  for rep = 1:repetitions
    tic; search(short, rep); searched = toc;
    tic; handle_floor(f, x, short); floored = toc;
    fixed(rep) = searched - floored;
  end
  per_eval = median(times, 1) / evaluations * 1e6;
  rows(end + 1) = struct('dimension', n, 'loop_us', per_eval(3), 'floor_us', per_eval(2), ...
    'tarvomin_us', per_eval(1), ...
    'floor_over_loop', median(times(:, 2) ./ times(:, 3)), ...
    'tarvomin_over_loop', median(times(:, 1) ./ times(:, 3)), ...
    'tarvomin_over_floor', median(times(:, 1) ./ times(:, 2)), ...
    'fixed_us', median(fixed) * 1e6, ...
    'default_us', median(times(:, 4)) / scheme_evaluations * 1e6, ...
    'default_over_loop', median((times(:, 4) / scheme_evaluations) ./ (times(:, 3) / evaluations)), ...
    'default_evaluations', scheme_evaluations);
  printf(['N = %3d: us per evaluation tarvomin %.2f, floor %.2f, loop %.2f; ', ...
          'tarvomin/floor %.3f, tarvomin/loop %.3f, floor/loop %.3f; fixed %.0f us per call; ', ...
          'default scheme %.2f us per evaluation (%d evaluations), %.3f of the loop\n'], ...
         n, rows(end).tarvomin_us, rows(end).floor_us, rows(end).loop_us, ...
         rows(end).tarvomin_over_floor, rows(end).tarvomin_over_loop, rows(end).floor_over_loop, ...
         rows(end).fixed_us, rows(end).default_us, scheme_evaluations, rows(end).default_over_loop);
end
handle = struct('rows', rows, 'evaluations', evaluations, 'repetitions', repetitions, ...
                'refinement', refinement, 'short', short);
save('-text', out_file, 'handle');
end

function counted_search(search, evaluations, seed)
[~, ~, ~, output] = search(evaluations, seed);
if output.funcCount ~= evaluations
  error('bench:count', 'tarvomin made %d evaluations', output.funcCount);
end
end
