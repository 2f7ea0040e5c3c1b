function yes = is_real_number(value)
% A number option's value: true and false are not numbers here, so that a
% logical given to the wrong option is refused, not read as 1 or 0.
yes = isnumeric(value) && isscalar(value) && isreal(value);
end
