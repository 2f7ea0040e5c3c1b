function call_in_loop(f, x, count)
% Calls the handle f at x count times from an Octave loop: the time of a
% cheap cost called from m-code, which the host benches take off or compare
% against.
for k = 1:count
  f(x);
end
end
