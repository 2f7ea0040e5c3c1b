% TARVOMEX  Minimise the function objective1 over a box of bounds.
%
%   [cost, point, evaluations] = tarvomex(lower, upper, resolution, refinement_cycles, subdomain_cycles, seed, target)
%
%   tarvomex is a stochastic global minimiser. It draws points inside the
%   box from a probability distribution on each variable, concentrates the
%   distributions around the best point found, narrows the box around the
%   best results between subdomain cycles and starts again from the whole
%   box once every variable has shrunk to its resolution. The cost of each
%   point comes from a function of yours named objective1.
%
%   To pass the cost as a function handle instead, with options, progress
%   display and output functions, use tarvomin, which runs the same search.
%
%   Inputs (all seven are required):
%     lower              Lower bound of each variable: a real double array.
%                        Its shape fixes the number of variables N: the
%                        number of rows when it has more than one row,
%                        otherwise the number of columns.
%     upper              Upper bound of each variable: a real double array
%                        with at least N values; only the first N are read.
%                        The first N lower and upper bounds must be finite.
%     resolution         Width below which a variable counts as converged:
%                        a real double array with at least N values.
%     refinement_cycles  Refinement cycles per subdomain cycle (scalar).
%     subdomain_cycles   Subdomain cycles of the run (scalar).
%     seed               Seed of the pseudo-random generator (scalar in the
%                        int32 range). The generator's outputs never
%                        depend on the top bit of its state, so the seeds
%                        s and s + 2^31 (or s - 2^31) give the same search:
%                        1 and -2147483647, 0 and -2147483648, -1 and
%                        2147483647. The seeds 0 to 2147483647 are the
%                        distinct searches, and the ones tarvomin takes.
%     target             Cost at which to stop: the search ends as soon as
%                        the best cost is at or below it. Use -Inf to spend
%                        the whole budget.
%   Inputs 4 to 6 are truncated toward zero; values beyond the int32 range
%   in inputs 4 and 5 count as the largest (or smallest) int32. A value of
%   0 or less in input 4 or 5 evaluates nothing.
%
%   Results:
%     cost               Lowest cost found (0 when nothing was evaluated).
%     point              Where it was found: an array the shape of lower,
%                        holding the point in its first N elements (in
%                        column order) and zeros in the rest.
%     evaluations        Number of calls of objective1 that were made.
%
%   The cost function objective1:
%     tarvomex calls a function named objective1, which must be on the path
%     (a file objective1.m, for instance), as  c = objective1(x)  with x an
%     N-by-1 double column inside the box. It must return a real numeric
%     value; its first element is the cost of x. An error inside objective1 ends
%     the search and is raised again by tarvomex with objective1's message
%     and identifier. A result that is empty, complex or not numeric, or no
%     result at all, ends the search with an error as well
%     (tarvomex:badObjectiveResult, tarvomex:objectiveNoResult). objective1 must not
%     call tarvomex itself.
%
%   Evaluation budget:
%     Each refinement cycle evaluates two points, so a call makes at most
%     2 x refinement_cycles x subdomain_cycles evaluations, fewer when the
%     target is reached: the target is tested after every pair of points.
%
%   Reproducibility:
%     The same inputs and the same seed give the same cost, point and
%     evaluation count on every call, provided objective1 returns the same
%     costs. Nothing carries over from one call to the next.
%
%   Errors carry identifiers of the form tarvomex:<reason>, for example
%   tarvomex:notRealDouble, tarvomex:tooFewValues, tarvomex:nonFiniteBound,
%   tarvomex:notScalar, tarvomex:seedRange, tarvomex:badObjectiveResult and
%   tarvomex:nestedCall; each message names the input at fault.
%
%   Example (put this function in a file objective1.m on the path):
%     function f = objective1(x)
%       f = sum((x - [1; -2]) .^ 2);
%     end
%   then
%     [cost, point, evaluations] = tarvomex([-5 -5], [5 5], [1e-6 1e-6], 50, 20, 1, 1e-8)
%   searches the square [-5, 5] x [-5, 5] for the minimum at (1, -2) with at
%   most 2 x 50 x 20 = 2000 evaluations, stopping early at a cost of 1e-8.
%
%   See also tarvomin, fminsearch, fminbnd.
