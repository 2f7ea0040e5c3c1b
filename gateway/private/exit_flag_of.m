function flag = exit_flag_of(reason)
% The exit flag of each reason the search reports: 0 every cycle ran, 1 the
% objective limit was reached, 2 an output function stopped it, 3 the time
% limit passed.
flags = [0, 1, -1, -5];
flag = flags(reason + 1);
end
