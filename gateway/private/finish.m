function finish(settings, callbacks, x, fval, funccount, iterations, boxwidth, message, exitflag)
call_output_functions(callbacks, x, progress_values(funccount, fval, iterations, boxwidth), 'done');
if shows_final_message(settings, exitflag)
  fprintf('tarvomin: %s Best cost %.8g after %d evaluations.\n', message, fval, funccount);
  flush_output();
end
end
