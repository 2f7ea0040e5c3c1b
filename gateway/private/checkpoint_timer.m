function seconds = checkpoint_timer(action)
% 'restart' when a checkpoint is written (or a call resumes from one);
% 'elapsed' gives the seconds since.
persistent started
if strcmp(action, 'restart') || isempty(started)
  started = tic();
end
seconds = toc(started);
end
