function stop = checkpoint_test_hold(x, values, state) %#ok<INUSL>
% An output function that holds its call after the first subdomain cycle,
% the checkpoint's lock taken, until the test driver lets it go: it
% creates the file TARVOMEX_HOLD_MARK, then waits for TARVOMEX_HOLD_GO.
stop = false;
if ~strcmp(state, 'iter') || values.iteration ~= 1
  return;
end
fclose(fopen(getenv('TARVOMEX_HOLD_MARK'), 'w'));
waited = 0;
while ~exist(getenv('TARVOMEX_HOLD_GO'), 'file')
  pause(0.05);
  waited = waited + 0.05;
  if waited > 240
    error('checkpoint_test:hold', 'no go after %g s', waited);
  end
end
end
