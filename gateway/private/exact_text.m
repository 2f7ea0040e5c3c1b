function text = exact_text(value)
% The shortest of the usual forms that reads back as the same double.
for digits = [6 10 15 17]
  text = sprintf('%.*g', digits, value);
  if str2double(text) == value
    return;
  end
end
end
