function call = start_or_resume(settings, lb, ub)
% The call's progress as one record, which its checkpoint keeps: the known
% points' result once evaluated, the default scheme's lead once done, the starts that have ended, the state of
% the start in progress at its latest cycle boundary, the phase (the
% search, the local finish from the search's result, or done), where the
% local finish stood at the end of its latest phase and, once done, the
% result; stall is where the stall rule counted from at the latest of the
% lead's and the search's states (phase_watch). A new one, or the one the checkpoint file holds for
% this problem; a new one is written at once, so that a file that cannot
% be written stops the call before anything is evaluated.
call = struct('problem', [], 'known', [], 'lead', [], 'runs', {no_runs()}, 'current', [], ...
  'phase', 'search', 'finish', [], 'result', [], 'resumed', false, 'resumedFuncCount', 0, ...
  'stall', []);
if isempty(settings.checkpoint)
  return;
end
call.problem = problem_fingerprint(settings, lb, ub);
state = read_checkpoint(settings.checkpoint.file, call.problem);
if isempty(state)
  write_checkpoint(call, settings, lb);
  return;
end
for name = {'known', 'lead', 'runs', 'current', 'phase', 'finish', 'result'}
  call.(name{1}) = state.(name{1});
end
% Where the stall rule counted from at the lead's end or the search's
% latest state (the finish keeps its own); none in an older checkpoint.
if isfield(state, 'stall') && isa(state.stall, 'double') && numel(state.stall) == 2
  call.stall = state.stall;
end
call.resumed = true;
[~, ~, call.resumedFuncCount] = best_so_far(call, lb);
checkpoint_timer('restart');
if ~isstruct(call.result)
  % Written beside the file but not put in its place, so that a folder
  % that can no longer be written stops the call before anything is
  % evaluated, and a file the search cannot go on from stays as it is.
  write_checkpoint(call, settings, lb, 'trial');
end
end
