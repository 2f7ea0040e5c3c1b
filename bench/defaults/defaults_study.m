function defaults_study(seeds, processes)
% Measures how the refinement cycles R, the evaluation budget B and the
% resolution (a fraction of ub - lb) drive tarvomex on the bench problems,
% to choose tarvomin's defaults. tarvomin runs S = max(1, floor(B / (2 R)))
% subdomain cycles with target -Inf, so every run here does the same.
%
%   defaults_study            seeds 1..7, two processes
%   defaults_study(seeds, processes)
%
% A run succeeds when its lowest cost is at most 1e-4 (every optimum costs
% 0, so the cost is the error). Raw results go to defaults_study_raw.txt
% beside this file.
if nargin < 1, seeds = 1:7; end
if nargin < 2, processes = 2; end
here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', 'peers'));
addpath(fullfile(here, '..', '..', 'build', 'release', 'octave'));
% The current folder comes first on the path, and a stray objective1.m
% there would silently replace the bench problems.
expected = fullfile(here, '..', 'peers', 'objective1.m');
if ~strcmp(canonicalize_file_name(which('objective1')), canonicalize_file_name(expected))
  error('defaults_study:objective1', 'objective1 resolves to %s, not %s; run from another folder', ...
        which('objective1'), expected);
end
pkg load parallel

dims = [2 5 10];
kinds = 1:5;
names = {'sphere', 'Rosenb', 'Rastr', 'Ackley', 'Griew'};
Rs = [10 20 50 100 200];
sweep_budgets = [2000 20000];
fractions = [1e-4 1e-6 1e-8 1e-10];
budgets = [1000 2000 5000 10000 20000 50000];
threshold = 1e-4;

started = time();
cache = zeros(0, 9);  % D kind seed R fraction B cost evaluations seconds

% Every R at every budget, the resolution fixed.
[D, K, Se, Rr, F, Bb] = grid(dims, kinds, seeds, Rs, 1e-6, budgets);
cache = run_all(cache, [D K Se Rr F Bb], processes);

printf('\nRefinement cycles R (resolution fraction 1e-6); successes (cost <= %g) out of %d per D, %d in all\n', ...
       threshold, numel(kinds) * numel(seeds), numel(dims) * numel(kinds) * numel(seeds));
printf('%6s %4s %5s | %4s %4s %4s | %5s | %10s\n', 'B', 'R', 'S', 'D=2', 'D=5', 'D=10', 'all', 'median err');
for b = sweep_budgets
  for r = Rs
    [succ, med] = summary_row(cache, dims, kinds, seeds, r, 1e-6, b, threshold);
    printf('%6d %4d %5d | %4d %4d %4d | %5d | %10.2e\n', b, r, cycles(b, r), succ, sum(succ), med);
  end
end

succ_all = zeros(numel(Rs), numel(budgets));
med_all = zeros(numel(Rs), numel(budgets));
for i = 1:numel(Rs)
  for j = 1:numel(budgets)
    [succ, med_all(i, j)] = summary_row(cache, dims, kinds, seeds, Rs(i), 1e-6, budgets(j), threshold);
    succ_all(i, j) = sum(succ);
  end
end
printf('\nSuccesses out of %d (left) and median error (right) by R and budget, resolution fraction 1e-6\n', ...
       numel(dims) * numel(kinds) * numel(seeds));
printf('%4s |%s | %5s |%s\n', 'R', sprintf(' %5d', budgets), 'sum', sprintf(' %8d', budgets));
for i = 1:numel(Rs)
  printf('%4d |%s | %5d |%s\n', Rs(i), sprintf(' %5d', succ_all(i, :)), sum(succ_all(i, :)), ...
         sprintf(' %8.1e', med_all(i, :)));
end
% Two readings of "best": a default R has to serve whatever budget the
% user sets, so one judges it over the whole ladder of budgets; the other
% judges it at the default budget itself, the larger sweep budget, with a
% user who lowers the budget as the next concern. Ties go to lower medians.
score = sum(succ_all, 2);
tiebreak = sum(log10(max(med_all, realmin)), 2);
[~, order] = sortrows([-score tiebreak]);
best_all = Rs(order(1));
big = find(budgets == max(sweep_budgets));
small = find(budgets == min(sweep_budgets));
[~, order] = sortrows([-succ_all(:, big) -succ_all(:, small) med_all(:, big)]);
best_default = Rs(order(1));
printf('best R over all budgets: %d; best R at B = %d: %d\n', best_all, max(sweep_budgets), best_default);
candidates = unique([best_all best_default]);

% Resolution at each best R.
[D, K, Se, Rr, F, Bb] = grid(dims, kinds, seeds, candidates, fractions, sweep_budgets);
cache = run_all(cache, [D K Se Rr F Bb], processes);

for r = candidates
  printf('\nResolution fraction at R = %d\n', r);
  printf('%6s %8s | %4s %4s %4s | %5s | %10s\n', 'B', 'fraction', 'D=2', 'D=5', 'D=10', 'all', 'median err');
  for b = sweep_budgets
    for f = fractions
      [succ, med] = summary_row(cache, dims, kinds, seeds, r, f, b, threshold);
      printf('%6d %8.0e | %4d %4d %4d | %5d | %10.2e\n', b, f, succ, sum(succ), med);
    end
  end
end

for r = candidates
  printf('\nBudget at R = %d, resolution fraction 1e-6; successes per function out of %d, per D out of %d\n', ...
         r, numel(dims) * numel(seeds), numel(kinds) * numel(seeds));
  printf('%6s %4s | %6s %6s %6s %6s %6s | %4s %4s %4s | %5s | %10s | %8s\n', 'B', 'S', names{:}, ...
         'D=2', 'D=5', 'D=10', 'all', 'median err', 'us/eval');
  for b = budgets
    rows = select(cache, r, 1e-6, b);
    per_kind = arrayfun(@(k) sum(rows(rows(:, 2) == k, 7) <= threshold), kinds);
    [succ, med] = summary_row(cache, dims, kinds, seeds, r, 1e-6, b, threshold);
    % Mean wall time per evaluation of the whole run, the cheap bench costs included.
    us = 1e6 * sum(rows(:, 9)) / sum(rows(:, 8));
    printf('%6d %4d | %6d %6d %6d %6d %6d | %4d %4d %4d | %5d | %10.2e | %8.1f\n', b, cycles(b, r), ...
           per_kind, succ, sum(succ), med, us);
  end
end
printf('\n%d runs, %d evaluations, %.0f s of wall time with %d processes\n', rows_count(cache), ...
       sum(cache(:, 8)), time() - started, processes);

results = cache;  % columns: D kind seed R fraction B cost evaluations seconds
save('-text', fullfile(here, 'defaults_study_raw.txt'), 'results');
end

function s = cycles(b, r)
s = max(1, floor(b / (2 * r)));
end

function n = rows_count(cache)
n = rows(cache);
end

% Every combination of the given values, one per row.
function [D, K, Se, Rr, F, Bb] = grid(dims, kinds, seeds, Rs, fractions, budgets)
[D, K, Se, Rr, F, Bb] = ndgrid(dims, kinds, seeds, Rs, fractions, budgets);
D = D(:); K = K(:); Se = Se(:); Rr = Rr(:); F = F(:); Bb = Bb(:);
end

% Runs the settings not in the cache yet and appends them.
function cache = run_all(cache, settings, processes)
settings = unique(settings, 'rows');
if ~isempty(cache)
  settings = settings(~ismember(settings, cache(:, 1:6), 'rows'), :);
end
if isempty(settings), return; end
% Longest runs first, so that no process is left with a long one at the end.
[~, order] = sort(settings(:, 6) .* settings(:, 1), 'descend');
settings = settings(order, :);
args = num2cell(settings, 1);  % one cell array per column
args = cellfun(@num2cell, args, 'UniformOutput', false);
[cost, evaluations, seconds] = parcellfun(processes, @run_one, args{:}, 'VerboseLevel', 0);
cache = [cache; settings cost(:) evaluations(:) seconds(:)];
end

% The run tarvomin would make for this budget; a generous objective1
% budget, since tarvomex never asks for more than 2 R S evaluations.
function [cost, evaluations, seconds] = run_one(d, kind, seed, r, fraction, b)
p = bench_problem(kind, d, b);
tic;
[cost, ~, evaluations] = tarvomex(p.lower', p.upper', fraction * (p.upper - p.lower)', ...
                                  r, cycles(b, r), seed, -Inf);
seconds = toc;
end

function rows = select(cache, r, fraction, b)
rows = cache(cache(:, 4) == r & cache(:, 5) == fraction & cache(:, 6) == b, :);
end

function [succ, med] = summary_row(cache, dims, kinds, seeds, r, fraction, b, threshold)
rows = select(cache, r, fraction, b);
assert(size(rows, 1) == numel(dims) * numel(kinds) * numel(seeds));
succ = arrayfun(@(d) sum(rows(rows(:, 1) == d, 7) <= threshold), dims);
med = median(rows(:, 7));
end
