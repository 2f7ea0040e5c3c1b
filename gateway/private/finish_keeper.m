function finish_keeper(call, settings, lb)
% Before the local finish: the state of its phases that the call's state
% holds, and how to keep the next one in the checkpoint (when due).
if isempty(settings.checkpoint)
  finish_phases('start', [], []);
  return;
end
finish_phases('start', call.finish, @(state) save_if_due(setfield(call, 'finish', state), ...
  settings, lb)); %#ok<SFLD>
end
