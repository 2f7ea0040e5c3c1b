function state = finish_phases(action, state, keep)
% The local finish's state at the end of its phases (NLopt's finish and the
% later phases of global search and finish), for the checkpoint:
%   finish_phases('start', saved, keep)  before the finish: the state the
%                                        call resumed from ([] for none) and
%                                        how to keep a new one ([] for no
%                                        checkpoint)
%   finish_phases('saved')    the state to go on from, or []
%   finish_phases('keep', s)  s is where the finish stands now
%   finish_phases('latest')   the state kept last, or the saved one
persistent saved latest keeper
switch action
  case 'start'
    saved = state;
    latest = state;
    keeper = keep;
  case 'saved'
    state = saved;
  case 'keep'
    latest = state;
    if ~isempty(keeper)
      keeper(state);
    end
  case 'latest'
    state = latest;
end
end
