function reason = reason_of(flag)
% The reason (exit_flag_of) of an exit flag tarvomin returned.
reason = find(exit_flag_of(0:3) == flag) - 1;
end
