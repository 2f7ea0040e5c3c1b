function peers_problems_file(out_file, large_seeds)
% Writes the comparison's budgets and problems, as bench_problem and
% peers_plan define them, for the methods that run outside Octave: their
% boxes and shifts, and the cost objective1 gives at a fixed set of points
% of each, so that the other language's functions can be checked against
% these before they are used. One record a line, numbers with 17 digits:
%
%   budget <evaluations> <seeds>
%   problem <kind> <dimension> <name>
%   lower|upper|shift <one value per variable>
%   point <cost> <one value per variable>
%
% The points of each problem: the optimum, the optimum moved by 1e-7 and
% by 1e-3 of the box width (costs near 0, where only rounding tells two
% versions apart), the two corners of the box, and eight points drawn
% uniformly in it.
plan = peers_plan(large_seeds);
fid = fopen(out_file, 'w');
if fid < 0, error('bench:file', 'cannot write %s', out_file); end
cleanup = onCleanup(@() fclose(fid));
for b = 1:numel(plan.budgets)
  fprintf(fid, 'budget %d %d\n', plan.budgets(b), plan.seeds(b));
end
rand('state', 20261224);
for kind = plan.kinds
  for dimension = plan.dimensions
    p = bench_problem(kind, dimension, 1);
    fprintf(fid, 'problem %d %d %s\n', kind, dimension, p.name);
    fprintf(fid, 'lower%s\n', sprintf(' %.17g', p.lower));
    fprintf(fid, 'upper%s\n', sprintf(' %.17g', p.upper));
    fprintf(fid, 'shift%s\n', sprintf(' %.17g', p.shift));
    width = p.upper - p.lower;
    away = (-1) .^ (0:dimension - 1)';
    points = [p.shift, p.shift + 1e-7 * width .* away, p.shift - 1e-3 * width .* away, ...
              p.lower, p.upper, p.lower + rand(dimension, 8) .* width];
    for k = 1:columns(points)
      x = min(max(points(:, k), p.lower), p.upper);
      bench_problem(kind, dimension, 1);
      fprintf(fid, 'point %.17g%s\n', objective1(x), sprintf(' %.17g', x));
    end
  end
end
end
