function text = exact_text(value)
% A number as text that tells it apart from every other double: whole
% numbers in full (2^53 + 2 must not read as 9.0072e+15), others in the
% shortest of the usual forms that reads back as the same double.
if isfinite(value) && value == fix(value) && abs(value) < 1e16
  text = sprintf('%.0f', value);
  return;
end
for digits = [6 10 15 17]
  text = sprintf('%.*g', digits, value);
  if str2double(text) == value || isnan(value)
    return;
  end
end
end
