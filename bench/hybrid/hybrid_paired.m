function hybrid_paired(runs_file, first)
% Paired comparison of one setting of the study against every other, from
% the runs that hybrid_study saved: on the same problem, budget and seed,
% the runs that only the first setting solved and those only the other
% one solved. Prints a markdown table.
%
%   hybrid_paired('bench/hybrid/runs.txt.gz', 3)     % 3: share 0.3, step 1e-3
data = load(runs_file);
runs = data.runs;
settings = data.settings;
key = @(r) [[r.budget]' [r.kind]' [r.dimension]' [r.seed]'];
groups = {'tuning', @(r) [r.kind] <= 5; 'check', @(r) [r.kind] > 5};
fprintf('Runs solved by %s only / by the other setting only:\n\n', settings(first).label);
fprintf('| other setting | tuning, 2,000 | tuning, 20,000 | check, 2,000 | check, 20,000 |\n');
fprintf('|---|---:|---:|---:|---:|\n');
for other = setdiff(1:numel(settings), first)
  fprintf('| %s |', settings(other).label);
  for g = 1:rows(groups)
    for budget = [2000 20000]
      in = groups{g, 2}(runs) & [runs.budget] == budget;
      a = sorted(runs(in & [runs.setting] == first), key);
      b = sorted(runs(in & [runs.setting] == other), key);
      if ~isequal(key(a), key(b)), error('hybrid:unpaired', 'the runs do not pair up'); end
      won = [a.error] <= 1e-4;
      other_won = [b.error] <= 1e-4;
      fprintf(' %d / %d |', sum(won & ~other_won), sum(~won & other_won));
    end
  end
  fprintf('\n');
end
end

function r = sorted(r, key)
[~, order] = sortrows(key(r));
r = r(order);
end
