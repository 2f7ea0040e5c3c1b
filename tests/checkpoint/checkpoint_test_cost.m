function f = checkpoint_test_cost(x)
% A cost with many local minima that can end its own process: at the call
% numbered checkpoint_test_kill_at it sends SIGKILL to its process group,
% the Octave session and all its workers, as a machine going down would.
% Calls are counted per process; with checkpoint_test_kill_in 'finish'
% only the calls made by a local finish count. A parallel worker, which
% has none of the session's globals, takes both from the environment
% (TARVOMEX_KILL_AT, TARVOMEX_KILL_IN) at its first call.
global checkpoint_test_calls checkpoint_test_kill_at checkpoint_test_kill_in
if isempty(checkpoint_test_calls)
  checkpoint_test_calls = 0;
  checkpoint_test_kill_at = str2double(getenv('TARVOMEX_KILL_AT'));
  checkpoint_test_kill_in = getenv('TARVOMEX_KILL_IN');
end
if ~strcmp(checkpoint_test_kill_in, 'finish') || in_local_finish()
  checkpoint_test_calls = checkpoint_test_calls + 1;
end
if ~isempty(checkpoint_test_kill_at) && checkpoint_test_calls == checkpoint_test_kill_at
  kill(0, 9);
  pause(60);   % the signal is on its way
end
d = x - 0.7;
f = sum(d .^ 2) + 2 * sum(1 - cos(5 * d));
end

function yes = in_local_finish()
stack = dbstack();
yes = any(strncmp({stack.name}, 'finish_with_', numel('finish_with_')));
end
