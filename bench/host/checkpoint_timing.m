function checkpoint_timing(out_file, repetitions)
% What tarvomin's checkpoints cost: time per evaluation of one call with no
% CheckpointFile, with CheckpointInterval 10 (the default) and with
% CheckpointInterval 0 (a checkpoint after every subdomain cycle, here
% every 100 evaluations), for N = 10 and 100, with the cheap cost
% @(x) sum((x - c) .^ 2). The three are timed once per repetition in an
% order that rotates between repetitions (rotating_times); the ratios to
% no checkpoint are medians of per-repetition ratios. Each checkpointed
% call starts on no file (a finished one would return at once). Saved to
% out_file as the struct checkpoint.
if nargin < 2, repetitions = 15; end
ns = [10 100];
evaluations = 20000;
refinement = 50;
folder = tempname();
mkdir(folder);
cleanup = onCleanup(@() remove_folder(folder));
rows = struct('n', {}, 'what', {}, 'interval', {}, 'seconds', {}, 'us_per_eval', {}, ...
              'ratio', {}, 'file_bytes', {});
identical = true;
for n = ns
  c = linspace(-1, 1, n);
  cost = @(x) sum((x - c) .^ 2);
  lb = -5 * ones(1, n);
  ub = 5 * ones(1, n);
  common = {'MaxFunEvals', evaluations, 'RefinementCycles', refinement, 'Display', 'off', ...
            'HybridFcn', 'none'};
  file = fullfile(folder, sprintf('checkpoint-%d.mat', n));
  configs = struct('what', {'no checkpoint', 'CheckpointInterval 10', 'CheckpointInterval 0'}, ...
                   'interval', {NaN, 10, 0});
  runs = cell(1, numel(configs));
  results = cell(1, numel(configs));
  for i = 1:numel(configs)
    options = common;
    if ~isnan(configs(i).interval)
      options = [options, {'CheckpointFile', file, 'CheckpointInterval', configs(i).interval}]; %#ok<AGROW>
    end
    runs{i} = @(rep) one_call(cost, lb, ub, options, file);
    % Once before the timing: warm, and the same result with and without.
    [x, fval, output] = one_call(cost, lb, ub, options, file);
    results{i} = {x, fval, output.funcCount, output.iterations};
    configs(i).bytes = NaN;
    if ~isnan(configs(i).interval)
      listing = dir(file);
      configs(i).bytes = listing.bytes;
    end
  end
  identical = identical && isequal(results{:});
  times = rotating_times(runs, repetitions);
  for i = 1:numel(configs)
    rows(end + 1) = struct('n', n, 'what', configs(i).what, 'interval', configs(i).interval, ...
      'seconds', median(times(:, i)), 'us_per_eval', 1e6 * median(times(:, i)) / evaluations, ...
      'ratio', median(times(:, i) ./ times(:, 1)), ...
      'file_bytes', configs(i).bytes); %#ok<AGROW>
  end
  fprintf('N = %d done\n', n);
end
checkpoint = struct('rows', rows, 'repetitions', repetitions, 'evaluations', evaluations, ...
                    'refinement', refinement, 'cycles', evaluations / (2 * refinement), ...
                    'identical', identical);
save('-text', out_file, 'checkpoint');
end

function [x, fval, output] = one_call(cost, lb, ub, options, file)
if exist(file, 'file'), delete(file); end
[x, fval, ~, output] = tarvomin(cost, lb, ub, options{:});
end

function remove_folder(folder)
confirm_recursive_rmdir(false, 'local');
rmdir(folder, 's');
end
