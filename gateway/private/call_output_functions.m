function stop = call_output_functions(callbacks, x, values, state)
% Every output and plot function is called; any of them can stop the
% search. Plot functions draw in the current figure.
stop = false;
kinds = {'output', 'plot'};
for kind = kinds
  functions = callbacks.(kind{1});
  for i = 1:numel(functions)
    answer = answer_of(functions{i}, x, values, state);
    if isempty(answer)
      fail('tarvomin:badOutputFcnResult', ...
        '%s function %d (%s) must return true or false, but it returned nothing at ''%s''', ...
        kind{1}, i, func2str(functions{i}), state);
    end
    if ~is_real_scalar(answer{1}) || isnan(answer{1})
      fail('tarvomin:badOutputFcnResult', '%s function %d (%s) must return true or false, not %s', ...
        kind{1}, i, func2str(functions{i}), describe(answer{1}));
    end
    stop = stop || logical(answer{1});
  end
end
if ~isempty(callbacks.plot)
  drawnow();
end
end

function answer = answer_of(f, x, values, state)
% What f returned, in a cell; {} when it returned nothing. Called as a
% statement, a function without a result, or one that leaves its result
% unset, returns nothing instead of failing with the host's own message
% (the result lands in ans).
f(x, values, state);
if exist('ans', 'var') == 1
  answer = {ans}; %#ok<NOANS>
else
  answer = {};
end
end
