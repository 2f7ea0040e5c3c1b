function scheme_time_by_n(out_file, repetitions, seconds)
% Time per evaluation beyond a cheap cost, f = @(x) sum(x .^ 2) on the box
% [-5, 5]^N with 100 x N evaluations, for N = 10, 100, 300 and 1000:
% tarvomin's default scheme (only MaxFunctionEvaluations and Display set)
% against the search alone (HybridFcn 'none', the same budget), each minus
% the time per call of f from an Octave loop. The three are timed in turn in
% a rotating order, in one process; a ratio is the median of the
% per-repetition ratios. repetitions holds one count per N (a scalar serves
% every N). The runs are short and many where they can be, so that a slow
% moment of the shared machine spoils a few ratios rather than the median;
% at N = 1000 a call is 100,000 evaluations and only a few fit.
% seconds caps the time of each N's repetitions at seconds / 4: a slow
% scheme then costs fewer repetitions, not a bench run without end (the
% table gives the repetitions made).
dimensions = [10 100 300 1000];
if nargin < 2 || isempty(repetitions), repetitions = [101 51 25 9]; end
if nargin < 3, seconds = 240; end
if isscalar(repetitions), repetitions = repmat(repetitions, size(dimensions)); end
f = @(x) sum(x .^ 2);
% Loading tarvomin.m, its private functions and the MEXes, once.
tarvomin(f, -5 * ones(1, 10), 5 * ones(1, 10), 'MaxFunctionEvaluations', 500, 'Display', 'off');
rows = struct('dimension', {}, 'budget', {}, 'repetitions', {}, 'loop_us', {}, ...
              'search_us', {}, 'default_us', {}, 'ratio', {}, 'evaluations', {}, ...
              'search_evaluations', {}, 'default_seconds', {}, 'methods', {}, ...
              'hybrid_evaluations', {});
for d = 1:numel(dimensions)
  n = dimensions(d);
  budget = 100 * n;
  lb = -5 * ones(1, n);
  ub = 5 * ones(1, n);
  x = linspace(-1, 1, n);
  runs = {@() tarvomin(f, lb, ub, 'MaxFunctionEvaluations', budget, 'Display', 'off'), ...
          @() tarvomin(f, lb, ub, 'MaxFunctionEvaluations', budget, 'Display', 'off', ...
                       'HybridFcn', 'none'), ...
          @() call_in_loop(f, x, budget)};
  times = zeros(0, 3);
  outputs = cell(1, 2);
  started = tic();
  % The order rotates as in rotating_times; the loop is written out here so
  % that the cap can end it after any whole repetition.
  for rep = 1:repetitions(d)
    for step = 0:2
      which_one = mod(rep + step, 3) + 1;
      tic;
      if which_one < 3
        [~, ~, ~, outputs{which_one}] = runs{which_one}();
      else
        runs{which_one}();
      end
      times(rep, which_one) = toc;
    end
    if toc(started) > seconds / numel(dimensions), break; end
  end
  % Seed 1 every time: each repetition made the same evaluations.
  scheme = outputs{1};
  search = outputs{2};
  loop = times(:, 3) / budget;
  default_beyond = times(:, 1) / scheme.funcCount - loop;
  search_beyond = times(:, 2) / search.funcCount - loop;
  methods = '';
  hybrid_evaluations = 0;
  if isfield(scheme, 'hybrid')
    methods = scheme.hybrid.method;
    hybrid_evaluations = scheme.hybrid.funcCount;
  end
  rows(end + 1) = struct('dimension', n, 'budget', budget, 'repetitions', size(times, 1), ...
    'loop_us', 1e6 * median(loop), 'search_us', 1e6 * median(search_beyond), ...
    'default_us', 1e6 * median(default_beyond), ...
    'ratio', median(default_beyond ./ search_beyond), 'evaluations', scheme.funcCount, ...
    'search_evaluations', search.funcCount, 'default_seconds', median(times(:, 1)), ...
    'methods', methods, 'hybrid_evaluations', hybrid_evaluations); %#ok<AGROW>
  r = rows(end);
  printf(['N = %4d (%d repetitions): loop %.2f us per call; beyond the cost, search alone %.2f, ', ...
          'default %.2f us per evaluation, ratio %.2f; %d evaluations, %.3f s per default call; ', ...
          'output.hybrid.method: %s\n'], n, r.repetitions, r.loop_us, r.search_us, ...
         r.default_us, r.ratio, r.evaluations, r.default_seconds, r.methods);
end
scheme_by_n = struct('rows', rows, 'seconds', seconds);
save('-text', out_file, 'scheme_by_n');
end
