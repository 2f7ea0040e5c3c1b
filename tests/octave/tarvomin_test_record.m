function stop = tarvomin_test_record(x, values, state)
% An output function that keeps every call (in the global
% tarvomin_test_calls) and never stops.
global tarvomin_test_calls
tarvomin_test_calls{end + 1} = struct('x', x, 'values', values, 'state', state);
stop = false;
end
