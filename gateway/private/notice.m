function notice(settings, text)
if ~strcmp(settings.display, 'off')
  fprintf('tarvomin: %s\n', text);
  flush_output();
end
end
