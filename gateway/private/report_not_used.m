function report_not_used(settings, not_used)
% Other solvers' options found in the options struct, named once.
if ~isempty(not_used)
  notice(settings, sprintf(['options not used: %s (other solvers'' options; help tarvomin ' ...
    'lists tarvomin''s).'], strjoin(not_used, ', ')));
end
end
