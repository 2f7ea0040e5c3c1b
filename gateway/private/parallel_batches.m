function [fun, settings, pool] = parallel_batches(fun, lb, settings)
% UseParallel with one start: fun becomes a vectorised fun whose rows are
% evaluated on the workers (parallel_rows), so that every batch that a
% vectorised fun gets as one call (a CMA-ES generation, a step of the
% search, a grid of the pass over the variables) is evaluated side by
% side, with the bits of the one-point call, which UseVectorized promises;
% what is sequential (the lead, NLopt's methods) gets one row a call,
% evaluated here. pool keeps Octave's workers alive for the whole call and
% ends them with it (those that tarvomin started). Without the package the
% call runs as without UseParallel, with a notice.
pool = [];
if ~(settings.use_parallel && settings.starts == 1 && ~settings.use_vectorized)
  return;
end
parent = [];
if exist('OCTAVE_VERSION', 'builtin')
  if ~tarvomin_parcellfun('hold')
    notice(settings, ['UseParallel needs the Octave package parallel (pkg install -forge ' ...
      'parallel); the batches run one after another.']);
    return;
  end
  pool = onCleanup(@() tarvomin_parcellfun('release'));
  parent = getpid();
end
one_point = fun;
fun = @(points) parallel_rows(one_point, points, size(lb), settings, parent);
settings.use_vectorized = true;
end
