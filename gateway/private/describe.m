function text = describe(value)
% What a value is, for a message: its size and class.
if ischar(value) && isrow(value) && numel(value) <= 40
  text = sprintf('''%s''', value);
elseif (isnumeric(value) || islogical(value)) && isscalar(value)
  text = sprintf('%s %g', class(value), double(real(value)));
else
  text = sprintf('a %s %s', strjoin(arrayfun(@num2str, size(value), 'UniformOutput', false), '-by-'), ...
    class(value));
end
end
