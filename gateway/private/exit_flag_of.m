function flag = exit_flag_of(reason)
% The exit flag of each reason the search reports: 0 every cycle ran, 1 the
% objective limit was reached, 2 an output function stopped it, 3 the time
% limit passed; and 4, a whole start of the default scheme that the stall
% rule ended (reason_of).
flags = [0, 1, -1, -5, 3];
flag = flags(reason + 1);
end
