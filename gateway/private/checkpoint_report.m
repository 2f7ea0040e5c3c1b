function output = checkpoint_report(output, call, settings)
% output.checkpoint: the file, whether the call resumed from it, and the
% evaluations that the calls before had made and this one did not repeat.
if isempty(settings.checkpoint)
  return;
end
output.checkpoint = struct('file', settings.checkpoint.file, 'resumed', call.resumed, ...
  'resumedFuncCount', call.resumedFuncCount);
end
