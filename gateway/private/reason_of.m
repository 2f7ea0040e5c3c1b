function reason = reason_of(flag)
% The reason (exit_flag_of) of an exit flag tarvomin returned. A start that
% found no finite cost (-2) ended as one that spent its budget: the call as
% a whole says so.
reason = find(exit_flag_of(0:4) == flag) - 1;
if flag == -2
  reason = 0;
end
end
