function f = objective1(x)
% Cheap cost that keeps nothing, so that any growth seen is tarvomex's own.
f = sum(x .^ 2);
end
