function f = objective1(x)
% OBJECTIVE1  Cost function of the landscape example.
%   f = objective1(x) is landscape_cost at the point x (a 2-by-1 column).
%   Every point is also appended to the global variable
%   tarvomex_example_landscape, so that the example can draw where the
%   search looked.
global tarvomex_example_landscape
tarvomex_example_landscape(:, end + 1) = x;
f = landscape_cost(x(1), x(2));
end
