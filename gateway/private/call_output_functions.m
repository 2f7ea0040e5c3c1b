function stop = call_output_functions(callbacks, x, values, state)
% Every output and plot function is called; any of them can stop the
% search. Plot functions draw in the current figure.
stop = false;
kinds = {'output', 'plot'};
for kind = kinds
  functions = callbacks.(kind{1});
  for i = 1:numel(functions)
    answer = functions{i}(x, values, state);
    if ~is_real_scalar(answer)
      fail('tarvomin:badOutputFcnResult', '%s function %d (%s) must return true or false, not %s', ...
        kind{1}, i, func2str(functions{i}), describe(answer));
    end
    stop = stop || logical(answer);
  end
end
if ~isempty(callbacks.plot)
  drawnow();
end
end
