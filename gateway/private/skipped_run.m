function run = skipped_run(seed, lb, reason)
% A start that never ran: a known point had reached ObjectiveLimit
% (reason 1), an output function had stopped the search (2), or the time
% limit had passed (3).
run = struct('seed', seed, 'fval', NaN, 'x', NaN(size(lb)), 'funccount', 0, ...
             'iterations', 0, 'reason', reason);
end
