function f = tarvomin_test_note_process(x, folder)
% The sphere as fun, leaving an empty file named after the process that
% evaluates it in folder: the files tell which processes ran the starts.
file = fullfile(folder, sprintf('%d', getpid()));
if exist(file, 'file') == 0
  fclose(fopen(file, 'w'));
end
f = tarvomex_test_sphere(x);
end
