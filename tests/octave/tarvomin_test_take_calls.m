function calls = tarvomin_test_take_calls()
% The calls tarvomin_test_record kept, as a struct array, and a fresh start.
global tarvomin_test_calls
calls = [tarvomin_test_calls{:}];
tarvomin_test_calls = {};
end
