function text = checkpoint_test_describe(value)
% One line that holds every bit of a value: doubles as the hex of their
% IEEE bits, with their size; structs field by field, recursively; so that
% two results are the same exactly when their descriptions are.
if isstruct(value)
  names = fieldnames(value);
  parts = cell(1, numel(names) * numel(value));
  k = 0;
  for i = 1:numel(value)
    for j = 1:numel(names)
      k = k + 1;
      parts{k} = sprintf('%s=%s', names{j}, checkpoint_test_describe(value(i).(names{j})));
    end
  end
  text = sprintf('{%s}', strjoin(parts, ' '));
elseif iscell(value)
  text = sprintf('(%s)', strjoin(cellfun(@checkpoint_test_describe, value, 'UniformOutput', false), ' '));
elseif ischar(value)
  text = ['"', regexprep(value(:)', '[\n\r]', '\\n'), '"'];
elseif isa(value, 'double') && isreal(value)
  text = sprintf('%s[%s]', mat2str(size(value)), strjoin(cellstr(num2hex(value(:)))', ','));
elseif isa(value, 'function_handle')
  text = func2str(value);
else
  text = sprintf('%s%s%s', class(value), mat2str(size(value)), mat2str(double(value(:)'), 17));
end
end
