function t = seconds_now()
% Wall-clock seconds that parallel workers and the caller agree on.
if exist('OCTAVE_VERSION', 'builtin')
  t = time();
else
  t = now() * 86400;
end
end
