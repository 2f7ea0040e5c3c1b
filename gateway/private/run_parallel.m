function [runs, ran] = run_parallel(fun, lb, ub, settings, seeds, clock)
% Octave: parcellfun of the parallel package; MATLAB: parfor. Each worker
% runs one start as a call of tarvomin itself, which is on the path of
% every worker (a handle to a function of this file would not reach them).
% Any failure in a worker (an error in fun, or a handle that cannot run
% there) makes the starts run again one after another, which raises a
% genuine error of fun with its own message and identifier.
runs = [];
ran = false;
one_start = struct('RefinementCycles', settings.refinement_cycles, ...
  'SubdomainCycles', settings.subdomain_cycles, 'Resolution', settings.resolution, ...
  'ObjectiveLimit', settings.objective_limit, 'Display', 'off', ...
  'UseVectorized', settings.use_vectorized);
deadline = seconds_now() + settings.max_time - toc(clock);
if exist('OCTAVE_VERSION', 'builtin')
  if ~load_parallel_package()
    notice(settings, ['UseParallel needs the Octave package parallel (pkg install -forge ' ...
      'parallel); the starts run one after another.']);
    return;
  end
  job = @(seed) tarvomin(fun, lb, ub, one_start, 'Seed', seed, ...
    'MaxTime', max(deadline - time(), realmin));
  failed = @(varargin) deal(NaN, NaN, NaN, struct('failed', true));
  workers = min(nproc(), numel(seeds));
  [xs, fvals, flags, outputs] = tarvomin_parcellfun(workers, job, num2cell(seeds), failed);
else
  [xs, fvals, flags, outputs] = deal(cell(1, numel(seeds)));
  parfor k = 1:numel(seeds)
    try
      [xs{k}, fvals{k}, flags{k}, outputs{k}] = tarvomin(fun, lb, ub, one_start, ...
        'Seed', seeds(k), 'MaxTime', max(deadline - seconds_now(), realmin));
    catch
      outputs{k} = struct('failed', true);
    end
  end
end
if any(cellfun(@(o) ~isstruct(o) || isfield(o, 'failed'), outputs))
  notice(settings, ['the starts could not all run in parallel workers; they run one after ' ...
    'another (a handle that calls a subfunction of your file does not reach the workers).']);
  return;
end
runs = struct('seed', num2cell(seeds), 'fval', fvals, 'x', xs, ...
  'funccount', cellfun(@(o) o.funcCount, outputs, 'UniformOutput', false), ...
  'iterations', cellfun(@(o) o.iterations, outputs, 'UniformOutput', false), ...
  'reason', cellfun(@reason_of, flags, 'UniformOutput', false));
ran = true;
end

function yes = load_parallel_package()
yes = exist('parcellfun') == 2; %#ok<EXIST>
if ~yes
  try
    pkg('load', 'parallel');
    yes = exist('parcellfun') == 2; %#ok<EXIST>
  catch
    yes = false;
  end
end
end

function t = seconds_now()
% Wall-clock seconds that workers and the parent agree on.
if exist('OCTAVE_VERSION', 'builtin')
  t = time();
else
  t = now() * 86400;
end
end

function reason = reason_of(flag)
reason = find(exit_flag_of(0:3) == flag) - 1;
end
