function text = tarvomin_test_pick(condition, yes, no)
% yes when condition holds, no otherwise: for messages.
if condition
  text = yes;
else
  text = no;
end
end
