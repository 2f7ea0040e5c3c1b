function yes = is_real_scalar(value)
yes = (isnumeric(value) || islogical(value)) && isscalar(value) && isreal(value);
end
