function flush_output()
% Each line appears as it is made, also when the output is piped.
if exist('OCTAVE_VERSION', 'builtin')
  fflush(stdout);
else
  drawnow('update');
end
end
