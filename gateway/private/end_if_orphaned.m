function end_if_orphaned(parent)
% In a parallel worker, before each cost: a worker whose session has died
% (killed with SIGKILL, say) ends here instead of running its job on for no
% one. Its parent is then no longer the session that started it. parent []
% (MATLAB's workers, or the session itself) checks nothing.
if ~isempty(parent) && getppid() ~= parent
  kill(getpid(), 9);
end
end
