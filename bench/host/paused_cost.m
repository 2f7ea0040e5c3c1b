function f = paused_cost(x, seconds)
% A cost that takes about seconds (default 0.01) a call without keeping a
% core busy, as a simulation waited for elsewhere does: a shifted Rastrigin
% function after a pause.
if nargin < 2
  seconds = 0.01;
end
if seconds > 0
  pause(seconds);
end
f = sum((x(:) - 1) .^ 2) + 3 * sum(1 - cos(2 * pi * (x(:) - 1)));
end
