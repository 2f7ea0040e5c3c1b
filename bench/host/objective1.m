function f = objective1(x)
% The cheap cost of the host-overhead and memory measurements: a sum of
% squares, so that what is timed around it is as visible as it can be.
f = sum(x .^ 2);
end
