function call = end_call(call, settings, lb, x, fval, exitflag, output, message, complete)
% The last checkpoint of the call. A complete call (nothing of it cut short
% by an output function or by MaxTime) keeps its result, which a call
% resumed from it returns at once; any other keeps its latest state, from
% which a resumed call goes on as if it had not stopped.
if isempty(settings.checkpoint)
  return;
end
if complete
  call.phase = 'done';
  call.current = [];
  call.finish = [];
  call.result = struct('x', x, 'fval', fval, 'exitflag', exitflag, 'output', output, ...
    'message', message);
end
write_checkpoint(call, settings, lb);
end
