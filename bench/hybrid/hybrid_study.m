function hybrid_study(octave_dir, out_dir, small_seeds, large_seeds, workers)
% Measures the two constants of tarvomin's local finish, the share of the
% budget the local search gets and the size of its first steps, on the
% problems of the peers comparison (bench/peers) at budgets of 2,000 and
% 20,000 evaluations, then checks every setting on problems outside that
% set. Each setting runs as a copy of octave_dir/tarvomin.m with the two
% constants changed, next to a copy of its private folder, in a scratch
% folder. Writes out_dir/tables.md and the raw runs to out_dir/runs.txt.gz.
%
%   hybrid_study(octave_dir, out_dir, small_seeds, large_seeds, workers)
%
% small_seeds and large_seeds are the seeds per problem at the two budgets;
% the runs are spread over workers processes with parcellfun.
started = tic();
pkg load parallel
octave_dir = make_absolute_filename(octave_dir);
here = fileparts(mfilename('fullpath'));
addpath(octave_dir);
addpath(fullfile(here, '..', 'peers'));
addpath(here);

shares = [0.3, 0.5, 0.7, 0.9];
steps = [1e-2, 1e-3, 1e-4];
[settings, scratch] = make_variants(octave_dir, shares, steps);
% The landscape example's folder has an objective1 of its own, which must
% not shadow the comparison's: only its surface comes along.
copyfile(fullfile(here, '..', '..', 'examples', 'landscape', 'landscape_cost.m'), scratch);
addpath(scratch);
% A stray objective1.m in the current folder would shadow the comparison's,
% here and in the workers, which start in this folder.
out_dir = make_absolute_filename(out_dir);
back = pwd();
cd(scratch);
cleanup = onCleanup(@() study_leave_scratch(scratch, back));

budgets = [2000, 20000];
seed_counts = [small_seeds, large_seeds];
tuning = [1 2; 1 5; 1 10; 2 2; 2 5; 2 10; 3 2; 3 5; 3 10; 4 2; 4 5; 4 10; 5 2; 5 5; 5 10];
checks = [6 2; 6 5; 6 10; 7 2; 7 5; 7 10; 8 2];
problems = [tuning; checks];
tasks = struct('fun', {}, 'hybrid', {}, 'setting', {}, 'budget', {}, 'kind', {}, ...
               'dimension', {}, 'seed', {});
for b = 1:numel(budgets)
  for q = 1:rows(problems)
    for seed = 1:seed_counts(b)
      for s = 1:numel(settings)
        tasks(end + 1) = struct('fun', settings(s).fun, 'hybrid', settings(s).hybrid, ...
          'setting', s, 'budget', budgets(b), 'kind', problems(q, 1), ...
          'dimension', problems(q, 2), 'seed', seed); %#ok<AGROW>
      end
    end
  end
end
% Dearest first, so that the last runs to finish are short ones: the
% local search costs several times more per evaluation than the global one.
weight = arrayfun(@(t) t.budget * (1 + 5 * settings(t.setting).share), tasks);
[~, order] = sort(weight, 'descend');
tasks = tasks(order);
runs = rmfield(study_run(@hybrid_task, tasks, workers), 'fun');
save('-text', '-zip', fullfile(out_dir, 'runs.txt.gz'), 'runs', 'settings');
write_tables(fullfile(out_dir, 'tables.md'), runs, settings, budgets, seed_counts, tuning, ...
             checks, workers, toc(started));
end

% The settings: the global search alone (the build's tarvomin without
% HybridFcn), then every pair of constants, each a renamed copy of tarvomin.m.
function [settings, scratch] = make_variants(octave_dir, shares, steps)
scratch = tempname();
mkdir(scratch);
copyfile(fullfile(octave_dir, 'private'), fullfile(scratch, 'private'));
source = fileread(fullfile(octave_dir, 'tarvomin.m'));
settings = struct('fun', 'tarvomin', 'hybrid', false, 'share', 0, 'step', NaN, ...
                  'label', 'global search alone');
for share = shares
  for step = steps
    name = sprintf('tarvomin_v%d', numel(settings));
    text = study_replace_once(source, 'function [x, fval, exitflag, output] = tarvomin(', ...
                        sprintf('function [x, fval, exitflag, output] = %s(', name));
    text = study_replace_once(text, 'share = 0.7;', sprintf('share = %.17g;', share));
    text = study_replace_once(text, 'step = 1e-3;', sprintf('step = %.17g;', step));
    fid = fopen(fullfile(scratch, [name '.m']), 'w');
    fputs(fid, text);
    fclose(fid);
    settings(end + 1) = struct('fun', name, 'hybrid', true, 'share', share, 'step', step, ...
                               'label', sprintf('%.1f / %.0e', share, step)); %#ok<AGROW>
  end
end
end

function write_tables(file, runs, settings, budgets, seed_counts, tuning, checks, workers, seconds)
names = {'sphere', 'Rosenbrock', 'Rastrigin', 'Ackley', 'Griewank', 'Schwefel', 'Levy', 'landscape'};
fid = fopen(file, 'w');
fprintf(fid, ['Measured on %s, %d cores (%d worker processes), GNU Octave %s, %s; ', ...
              'the study took %.0f s.\n\n'], strtrim(cpu_name()), nproc(), workers, version(), ...
        datestr(now(), 'yyyy-mm-dd HH:MM'), seconds);
fprintf(fid, ['Success: the lowest cost evaluated is within 1e-4 of the optimum. Settings are ', ...
              'HYBRID_LOCAL_SHARE / HYBRID_FIRST_STEP. Seeds 1..%d at 2,000 and 1..%d at ', ...
              '20,000 evaluations.\n\n'], seed_counts(1), seed_counts(2));
score = zeros(1, numel(settings));
quality = zeros(1, numel(settings));
for b = 1:numel(budgets)
  in_budget = runs([runs.budget] == budgets(b) & [runs.kind] <= 5);
  n = numel(in_budget) / numel(settings);
  for s = 1:numel(settings)
    mine = in_budget([in_budget.setting] == s);
    score(s) = score(s) + sum([mine.error] <= 1e-4) / n;
    quality(s) = quality(s) + mean(log10(max([mine.error], 1e-12)));
  end
end
ranked = 1 + find(score(2:end) == max(score(2:end)));
[~, best] = min(quality(ranked));
chosen = ranked(best);
for part = 1:2
  if part == 1
    problems = tuning;
    fprintf(fid, '## Tuning problems (bench/peers: sphere, Rosenbrock, Rastrigin, Ackley, Griewank)\n\n');
  else
    problems = checks;
    fprintf(fid, '## Check problems (Schwefel, Levy, the landscape example''s surface)\n\n');
  end
  kinds = unique(problems(:, 1))';
  for b = 1:numel(budgets)
    in_budget = runs([runs.budget] == budgets(b) & ismember([runs.kind], kinds));
    fprintf(fid, '### Budget %d, %d seeds: successes\n\n', budgets(b), seed_counts(b));
    fprintf(fid, '| setting |');
    fprintf(fid, ' %s |', names{kinds});
    fprintf(fid, ' D = %d |', unique(problems(:, 2))');
    fprintf(fid, ' total | mean log10 error | median local evaluations |\n|---|');
    fprintf(fid, '%s\n', repmat('---:|', 1, numel(kinds) + numel(unique(problems(:, 2))) + 3));
    for s = 1:numel(settings)
      mine = in_budget([in_budget.setting] == s);
      ok = [mine.error] <= 1e-4;
      mark = '';
      if s == chosen, mark = ' (chosen)'; end
      fprintf(fid, '| %s%s |', settings(s).label, mark);
      for kind = kinds
        here = [mine.kind] == kind;
        fprintf(fid, ' %d/%d |', sum(ok(here)), nnz(here));
      end
      for dimension = unique(problems(:, 2))'
        here = [mine.dimension] == dimension;
        fprintf(fid, ' %d/%d |', sum(ok(here)), nnz(here));
      end
      fprintf(fid, ' %d/%d | %.2f | %d |\n', sum(ok), numel(ok), ...
              mean(log10(max([mine.error], 1e-12))), round(median([mine.local])));
    end
    fprintf(fid, '\nSuccesses per problem (function, D):\n\n| setting |');
    for q = 1:rows(problems)
      fprintf(fid, ' %s %d |', names{problems(q, 1)}(1:min(4, end)), problems(q, 2));
    end
    fprintf(fid, '\n|---|%s\n', repmat('---:|', 1, rows(problems)));
    for s = 1:numel(settings)
      mine = in_budget([in_budget.setting] == s);
      fprintf(fid, '| %s |', settings(s).label);
      for q = 1:rows(problems)
        here = [mine.kind] == problems(q, 1) & [mine.dimension] == problems(q, 2);
        fprintf(fid, ' %d |', sum([mine(here).error] <= 1e-4));
      end
      fprintf(fid, '\n');
    end
    fprintf(fid, '\n');
  end
end
fprintf(fid, ['## Score on the tuning problems\n\nSuccess rate at 2,000 plus success rate at 20,000; ', ...
              'ties go to the lower sum of the two mean log10 errors (errors below 1e-12 count ', ...
              'as 1e-12).\n\n| setting | score | mean log10 error, summed |\n|---|---:|---:|\n']);
for s = 1:numel(settings)
  fprintf(fid, '| %s | %.3f | %.2f |\n', settings(s).label, score(s), quality(s));
end
fprintf(fid, '\nHighest score: %s.\n', settings(chosen).label);
fclose(fid);
end

function name = cpu_name()
name = 'unknown CPU';
text = fileread('/proc/cpuinfo');
found = regexp(text, 'model name\s*:\s*([^\n]*)', 'tokens', 'once');
if ~isempty(found), name = found{1}; end
end
