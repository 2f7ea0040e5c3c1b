function text = describe(value)
% What a value is, as a phrase that reads on its own after "not": a short
% char row in quotes, a scalar as its class and value, anything else as an
% article, its size and class. Complex and sparse values say so.
if ischar(value) && isrow(value) && numel(value) <= 40
  text = sprintf('''%s''', value);
  return;
end
kind = class(value);
if issparse(value)
  kind = ['sparse ' kind];
end
if (isnumeric(value) || islogical(value)) && ~isreal(value)
  kind = ['complex ' kind];
end
if (isnumeric(value) || islogical(value)) && isscalar(value) && ~issparse(value)
  text = sprintf('%s %s', kind, scalar_text(value));
  return;
end
shape = strjoin(arrayfun(@(n) sprintf('%d', n), size(value), 'UniformOutput', false), '-by-');
text = sprintf('%s %s %s', article(shape), shape, kind);
end

function text = scalar_text(value)
if isinteger(value)
  text = sprintf('%d', value);
elseif islogical(value)
  text = mat2str(value);
elseif isreal(value)
  text = number_text(value);
else
  sign = '+';
  if imag(value) < 0 || (imag(value) == 0 && 1 / double(imag(value)) < 0)
    sign = '-';
  end
  text = sprintf('%s%s%si', number_text(real(value)), sign, number_text(abs(imag(value))));
end
end

function text = number_text(value)
if isa(value, 'single')
  text = single_text(value);
else
  text = exact_text(value);
end
end

function text = single_text(value)
% The shortest form that reads back as the same single.
text = sprintf('%.9g', value);
for digits = 6:8
  if single(str2double(sprintf('%.*g', digits, value))) == value
    text = sprintf('%.*g', digits, value);
    return;
  end
end
end

function word = article(next)
% "an" before the sound of a vowel: 8, 11, 18, 80..., 11000, ...
if next(1) == '8' || ...
    (any(strncmp(next, {'11', '18'}, 2)) && mod(numel(regexp(next, '^\d+', 'match', 'once')), 3) == 2)
  word = 'an';
else
  word = 'a';
end
end
