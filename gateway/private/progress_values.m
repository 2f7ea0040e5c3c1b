function values = progress_values(funccount, fval, iteration, boxwidth, phase)
% optimValues: phase names the phase running ('search' for the search alone,
% '' before the first evaluation).
if nargin < 5
  phase = 'search';
end
values = struct('funccount', funccount, 'fval', fval, 'iteration', iteration, ...
                'boxwidth', boxwidth, 'phase', phase);
end
