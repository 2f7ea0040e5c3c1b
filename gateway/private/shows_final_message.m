function shown = shows_final_message(settings, exitflag)
% Display 'notify' speaks only when the search fell short: it did not reach
% the ObjectiveLimit it was given, or, with none given, it was stopped
% (exit flag below 0) instead of spending its budget or cycles.
switch settings.display
  case 'off'
    shown = false;
  case 'notify'
    shown = exitflag < 0 || (exitflag ~= 1 && settings.objective_limit > -Inf);
  otherwise
    shown = true;
end
end
