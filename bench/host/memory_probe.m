function memory_probe(evaluations, out_file, entry)
% Peak resident memory of this Octave process after one search of the given
% number of evaluations of the cheap sum of squares, N = 10: tarvomex with
% objective1 (the default), or tarvomin with the handle @(x) sum(x .^ 2)
% when entry is 'tarvomin'. Run in a fresh process for each count, so that
% the peaks are comparable.
if nargin < 3, entry = 'tarvomex'; end
n = 10;
refinement = 50;
lb = -5 * ones(1, n);
ub = 5 * ones(1, n);
switch entry
  case 'tarvomex'
    [~, ~, made] = tarvomex(lb, ub, 1e-8 * ones(1, n), refinement, ...
                            evaluations / (2 * refinement), 1, -Inf);
  case 'tarvomin'
    [~, ~, ~, output] = tarvomin(@(x) sum(x .^ 2), lb, ub, 'Display', 'off', ...
      'MaxFunctionEvaluations', evaluations, 'RefinementCycles', refinement, ...
      'Resolution', 1e-8 * (ub - lb), 'HybridFcn', 'none');
    made = output.funcCount;
  otherwise
    error('bench:entry', 'memory_probe: unknown entry ''%s''', entry);
end
status = fileread('/proc/self/status');
peak_kb = str2double(regexp(status, 'VmHWM:\s*(\d+)', 'tokens', 'once'){1});
memory = struct('entry', entry, 'evaluations', made, 'peak_kb', peak_kb);
save('-text', out_file, 'memory');
printf('%s, %d evaluations: peak resident %d kB\n', entry, made, peak_kb);
end
