function stop = checkpoint_test_output(x, values, state)
% An output function that looks and never stops: its presence alone must
% not change what a resumed call returns.
stop = ~(isnumeric(x) && isstruct(values) && ischar(state));
end
