function nlopt_study(octave_dir, out_dir, workers, small_seeds, large_seeds)
% Measures tarvomin's NLopt finish (HybridFcn 'bobyqa', 'sbplx', 'cobyla')
% against the global search alone and the fminsearch finish, on sphere,
% Rosenbrock, Rastrigin, Ackley, Griewank (bench/peers' shifted problems)
% and Schwefel, in 2, 5, 10 and 20 variables, at budgets of 2,000 and
% 20,000 evaluations, then checks the settings on Levy and Styblinski-Tang.
% Each setting is a copy of octave_dir/tarvomin.m with the method's row of
% NLOPT_SETTINGS (share of the budget, first step, step factor, phases)
% changed, next to a copy of its private folder, in a scratch folder. Writes
% out_dir/nlopt_results.md and the runs to out_dir/nlopt_runs.txt.gz. From
% the project root, with a Release build in build/release (about 3 minutes
% on 15 cores):
%
%   octave-cli --no-gui --norc --quiet --no-history --eval \
%     "addpath('bench/hybrid'); nlopt_study('build/release/octave', 'bench/hybrid', nproc())"
%
%   nlopt_study(octave_dir, out_dir, workers)            11 and 3 seeds
%   nlopt_study(octave_dir, out_dir, workers, small_seeds, large_seeds)
if nargin < 4
  small_seeds = 11;
end
if nargin < 5
  large_seeds = 3;
end
started = tic();
pkg load parallel
octave_dir = make_absolute_filename(octave_dir);
out_dir = make_absolute_filename(out_dir);
here = fileparts(mfilename('fullpath'));
addpath(octave_dir);
addpath(fullfile(here, '..', 'peers'));
addpath(here);
[settings, scratch] = make_variants(octave_dir, study_settings());
addpath(scratch);
back = pwd();
cd(scratch);
cleanup = onCleanup(@() study_leave_scratch(scratch, back));

budgets = [2000, 20000];
seed_counts = [small_seeds, large_seeds];
dimensions = [2 5 10 20];
[kinds, dims] = meshgrid([1:6, 7, 9], dimensions);
problems = [kinds(:), dims(:)];
tasks = struct('fun', {}, 'method', {}, 'calls', {}, 'setting', {}, 'budget', {}, 'kind', {}, ...
               'dimension', {}, 'seed', {});
for b = 1:numel(budgets)
  for q = 1:rows(problems)
    for seed = 1:seed_counts(b)
      for s = 1:numel(settings)
        tasks(end + 1) = struct('fun', settings(s).fun, 'method', settings(s).method, ...
          'calls', settings(s).calls, 'setting', s, 'budget', budgets(b), 'kind', problems(q, 1), ...
          'dimension', problems(q, 2), 'seed', seed); %#ok<AGROW>
      end
    end
  end
end
% Dearest first, so that the last runs to finish are short ones.
weight = arrayfun(@(t) t.budget * (1 + t.dimension / 5), tasks);
[~, order] = sort(weight, 'descend');
tasks = tasks(order);
runs = rmfield(study_run(@nlopt_task, tasks, workers), 'fun');
save('-text', '-zip', fullfile(out_dir, 'nlopt_runs.txt.gz'), 'runs', 'settings');
write_results(fullfile(out_dir, 'nlopt_results.md'), runs, settings, budgets, seed_counts, ...
              dimensions, workers, toc(started));
end

% Every setting measured: label, HybridFcn, the NLopt finish's share of the
% budget, first step (fraction of each range) and step factor between its
% runs, and whether global and local phases follow in turn on what is left
% (the method's row of NLOPT_SETTINGS in tarvomin.m); and the number of
% tarvomin calls the budget is split into (each with seeds of its own and
% its own finish, the best counting: several starts each finished locally).
function list = study_settings()
list = {
  'global search alone',                        '',           NaN, NaN,  NaN, 0, 1
  'fminsearch (0.3, 1e-3)',                     'fminsearch', NaN, NaN,  NaN, 0, 1
  'bobyqa 0.3 / 0.01 / 0.1',                    'bobyqa',     0.3, 0.01, 0.1, 0, 1
  'bobyqa 0.3 / 0.1 / 0.1',                     'bobyqa',     0.3, 0.1,  0.1, 0, 1
  'bobyqa 0.3 / 0.25 / 0.1',                    'bobyqa',     0.3, 0.25, 0.1, 0, 1
  'bobyqa 0.3 / 0.25 / 0.3',                    'bobyqa',     0.3, 0.25, 0.3, 0, 1
  'bobyqa 0.4 / 0.3 / 0.1',                     'bobyqa',     0.4, 0.3,  0.1, 0, 1
  'bobyqa 0.5 / 0.1 / 0.1',                     'bobyqa',     0.5, 0.1,  0.1, 0, 1
  'bobyqa 0.5 / 0.2 / 0.1',                     'bobyqa',     0.5, 0.2,  0.1, 0, 1
  'bobyqa 0.5 / 0.25 / 0.1',                    'bobyqa',     0.5, 0.25, 0.1, 0, 1
  'bobyqa 0.5 / 0.25 / 0.3',                    'bobyqa',     0.5, 0.25, 0.3, 0, 1
  'bobyqa 0.5 / 0.3 / 0.1',                     'bobyqa',     0.5, 0.3,  0.1, 0, 1
  'bobyqa 0.5 / 0.35 / 0.1',                    'bobyqa',     0.5, 0.35, 0.1, 0, 1
  'bobyqa 0.5 / 0.4 / 0.1',                     'bobyqa',     0.5, 0.4,  0.1, 0, 1
  'bobyqa 0.5 / 0.5 / 0.1',                     'bobyqa',     0.5, 0.5,  0.1, 0, 1
  'bobyqa 0.7 / 0.25 / 0.1',                    'bobyqa',     0.7, 0.25, 0.1, 0, 1
  'bobyqa 0.5 / 0.2 / 0.1, 4 calls of a quarter', 'bobyqa',   0.5, 0.2,  0.1, 0, 4
  'bobyqa 0.5 / 0.2 / 0.1, phases (chosen)',    'bobyqa',     0.5, 0.2,  0.1, 1, 1
  'bobyqa 0.5 / 0.25 / 0.1, phases',            'bobyqa',     0.5, 0.25, 0.1, 1, 1
  'bobyqa 0.3 / 0.2 / 0.1, phases',             'bobyqa',     0.3, 0.2,  0.1, 1, 1
  'sbplx 0.3 / 0.1 / 0.1',                      'sbplx',      0.3, 0.1,  0.1, 0, 1
  'sbplx 0.3 / 0.25 / 0.1',                     'sbplx',      0.3, 0.25, 0.1, 0, 1
  'sbplx 0.5 / 0.1 / 0.1',                      'sbplx',      0.5, 0.1,  0.1, 0, 1
  'sbplx 0.5 / 0.25 / 0.1',                     'sbplx',      0.5, 0.25, 0.1, 0, 1
  'sbplx 0.3 / 0.1 / 0.1, 4 calls of a quarter', 'sbplx',     0.3, 0.1,  0.1, 0, 4
  'sbplx 0.3 / 0.1 / 0.1, phases (chosen)',     'sbplx',      0.3, 0.1,  0.1, 1, 1
  'cobyla 0.3 / 0.1 / 0.1',                     'cobyla',     0.3, 0.1,  0.1, 0, 1
};
end

function [settings, scratch] = make_variants(octave_dir, list)
scratch = tempname();
mkdir(scratch);
copyfile(fullfile(octave_dir, 'private'), fullfile(scratch, 'private'));
source = fileread(fullfile(octave_dir, 'tarvomin.m'));
settings = struct('fun', {}, 'method', {}, 'label', {}, 'share', {}, 'step', {}, 'shrink', {}, ...
                  'phases', {}, 'calls', {});
for k = 1:rows(list)
  [label, method, share, step, shrink, phases, calls] = list{k, :};
  name = sprintf('tarvomin_v%d', k);
  text = study_replace_once(source, 'function [x, fval, exitflag, output] = tarvomin(', ...
                      sprintf('function [x, fval, exitflag, output] = %s(', name));
  if ~isnan(share)
    text = set_row(text, method, share, step, shrink, phases);
  end
  fid = fopen(fullfile(scratch, [name '.m']), 'w');
  fputs(fid, text);
  fclose(fid);
  settings(end + 1) = struct('fun', name, 'method', method, 'label', label, 'share', share, ...
                             'step', step, 'shrink', shrink, 'phases', phases, 'calls', calls); %#ok<AGROW>
end
end

% The method's row of NLOPT_SETTINGS, set to the given constants; a method
% that tarvomin does not offer gets a row of its own.
function text = set_row(text, method, share, step, shrink, phases)
answers = {'false', 'true'};
row = sprintf('  ''%s'', %.17g, %.17g, %.17g, %s', method, share, step, shrink, answers{phases + 1});
pattern = sprintf('\\n  ''%s'', [^\\n]*', method);
if isempty(regexp(text, pattern, 'once'))
  text = study_replace_once(text, sprintf('table = {\n'), sprintf('table = {\n%s\n', row));
else
  text = regexprep(text, pattern, [char(10) row], 'once');
end
end

function write_results(file, runs, settings, budgets, seed_counts, dimensions, workers, seconds)
names = {'sphere', 'Rosenbrock', 'Rastrigin', 'Ackley', 'Griewank', 'Schwefel', 'Levy', '', ...
         'Styblinski-Tang'};
groups = {1:6, [7 9]};
titles = {'Measured set: sphere, Rosenbrock, Rastrigin, Ackley, Griewank, Schwefel', ...
          'Check set: Levy, Styblinski-Tang'};
fid = fopen(file, 'w');
fprintf(fid, '# tarvomin''s NLopt finish: measurements\n\n');
fprintf(fid, ['Written by nlopt_study.m. Measured on %s, %d cores (%d worker processes), GNU Octave ', ...
              '%s, %s; the study took %.0f s.\n\n'], strtrim(cpu_name()), nproc(), workers, ...
        version(), datestr(now(), 'yyyy-mm-dd HH:MM'), seconds);
fprintf(fid, ['Success: the lowest cost evaluated is within 1e-4 of the optimum (0). Settings of ', ...
              'the NLopt finish: share of the budget / first step as a fraction of each range / ', ...
              'step factor between its runs. Seeds 1..%d at 2,000 and 1..%d at 20,000 evaluations; ', ...
              'every run with tarvomin''s defaults otherwise.\n\n'], seed_counts(1), seed_counts(2));
for g = 1:numel(groups)
  fprintf(fid, '## %s\n\n', titles{g});
  for b = 1:numel(budgets)
    in_budget = runs([runs.budget] == budgets(b) & ismember([runs.kind], groups{g}));
    fprintf(fid, '### Budget %d, %d seeds\n\n| setting |', budgets(b), seed_counts(b));
    fprintf(fid, ' %s |', names{groups{g}});
    fprintf(fid, ' D = %d |', dimensions);
    fprintf(fid, ' total |\n|---|%s\n', repmat('---:|', 1, numel(groups{g}) + numel(dimensions) + 1));
    for s = 1:numel(settings)
      mine = in_budget([in_budget.setting] == s);
      ok = [mine.error] <= 1e-4;
      fprintf(fid, '| %s |', settings(s).label);
      for kind = groups{g}
        here = [mine.kind] == kind;
        fprintf(fid, ' %d/%d |', sum(ok(here)), nnz(here));
      end
      for dimension = dimensions
        here = [mine.dimension] == dimension;
        fprintf(fid, ' %d/%d |', sum(ok(here)), nnz(here));
      end
      fprintf(fid, ' **%d/%d** |\n', sum(ok), numel(ok));
    end
    fprintf(fid, '\nSuccesses per function and number of variables:\n\n| setting |');
    for kind = groups{g}
      for dimension = dimensions
        fprintf(fid, ' %s %d |', names{kind}(1:min(4, end)), dimension);
      end
    end
    fprintf(fid, '\n|---|%s\n', repmat('---:|', 1, numel(groups{g}) * numel(dimensions)));
    for s = 1:numel(settings)
      mine = in_budget([in_budget.setting] == s);
      fprintf(fid, '| %s |', settings(s).label);
      for kind = groups{g}
        for dimension = dimensions
          here = [mine.kind] == kind & [mine.dimension] == dimension;
          fprintf(fid, ' %d |', sum([mine(here).error] <= 1e-4));
        end
      end
      fprintf(fid, '\n');
    end
    fprintf(fid, '\n');
  end
end
fclose(fid);
end

function name = cpu_name()
name = 'unknown CPU';
text = fileread('/proc/cpuinfo');
found = regexp(text, 'model name\s*:\s*([^\n]*)', 'tokens', 'once');
if ~isempty(found), name = found{1}; end
end
