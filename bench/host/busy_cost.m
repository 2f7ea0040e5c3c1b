function f = busy_cost(x, n)
% A cost with a fixed amount of work per call: a sum of squares after an
% interpreted loop of n scalar steps whose value is thrown away. Unlike a
% pause or a wait on the clock, it keeps a core busy, so starts that share
% a core slow each other down as real costs do; unlike a long vector
% operation, it allocates nothing, so the time does not hang on how the
% process's allocator happens to hand out large blocks.
s = 0;
for i = 1:n
  s = s + i * x(1);
end
f = sum(x(:) .^ 2) + 0 * s;
end
