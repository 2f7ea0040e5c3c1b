function save_if_due(call, settings, lb)
% A checkpoint between the steps of the call, at most every
% CheckpointInterval seconds.
if ~isempty(settings.checkpoint) && checkpoint_timer('elapsed') >= settings.checkpoint.interval
  write_checkpoint(call, settings, lb);
end
end
