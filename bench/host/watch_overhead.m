function ratios = watch_overhead(repetitions, evaluations, n)
% What watching the default scheme costs on a cheap cost: one tarvomin call
% of f = @(x) sum(x .^ 2) in N = 10 variables on 20,000 evaluations with
% an output function that never stops (a report after every batch of every
% phase: a search cycle, a CMA-ES generation, a grid of the pass, 50
% evaluations of NLopt's methods), one with Display 'iter' (its lines
% captured), against the same call watched by nothing, timed in turn in a
% rotating order. Printed and returned: the medians of the per-repetition
% ratios [output function, Display iter] to the unwatched call, and the
% unwatched call's time per evaluation.
%   octave-cli --eval "addpath('build/rel/octave'); addpath('bench/host'); watch_overhead"
if nargin < 1, repetitions = 21; end
if nargin < 2, evaluations = 20000; end
if nargin < 3, n = 10; end
f = @(x) sum(x .^ 2);
lb = -5 * ones(1, n);
ub = 5 * ones(1, n);
call = @(seed, varargin) tarvomin(f, lb, ub, 'MaxFunctionEvaluations', evaluations, 'Seed', seed, ...
  varargin{:});
quiet = @(seed) call(seed, 'Display', 'off');
watched = @(seed) call(seed, 'Display', 'off', 'OutputFcn', @(x, values, state) false);
shown = @(seed) shown_call(call, seed);
quiet(1);
watched(1);
shown(1);
times = rotating_times({watched, shown, quiet}, repetitions);
ratios = [median(times(:, 1) ./ times(:, 3)), median(times(:, 2) ./ times(:, 3))];
printf(['N = %d, %d evaluations: %.3f us per evaluation unwatched; median ratio %.4f with an ' ...
        'output function, %.4f with Display iter, over %d repetitions\n'], n, evaluations, ...
       median(times(:, 3)) / evaluations * 1e6, ratios(1), ratios(2), repetitions);
end

function shown_call(call, seed)
% Display iter, its lines captured rather than printed.
evalc('call(seed, ''Display'', ''iter'');');
end
