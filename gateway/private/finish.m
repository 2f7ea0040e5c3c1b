function finish(settings, callbacks, x, fval, funccount, iterations, boxwidth, message, exitflag)
% The display's last line of a scheme, the output functions' 'done' and the
% final message.
phase = 'search';
if phase_watch('scheme')
  phase_watch('last', funccount, fval);
  phase = phase_watch('where');
end
call_output_functions(callbacks, x, progress_values(funccount, fval, iterations, boxwidth, phase), ...
  'done');
if shows_final_message(settings, exitflag)
  fprintf('tarvomin: %s Best cost %.8g after %d evaluations.\n', message, fval, funccount);
  flush_output();
end
end
