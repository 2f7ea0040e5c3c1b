function text = study_replace_once(text, old, new)
% The studies' variants of tarvomin.m: old replaced by new, where old must
% stand exactly once.
at = strfind(text, old);
if numel(at) ~= 1
  error('study:variant', 'tarvomin.m holds "%s" %d times, not once', old, numel(at));
end
text = [text(1:at - 1), new, text(at + numel(old):end)];
end
