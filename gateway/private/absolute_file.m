function file = absolute_file(file)
% The file name from the current folder, for a worker that may run elsewhere.
if exist('OCTAVE_VERSION', 'builtin')
  file = make_absolute_filename(file);
elseif ~(startsWith(file, filesep) || ~isempty(regexp(file, '^[A-Za-z]:[\\/]', 'once')))
  file = fullfile(pwd, file);
end
end
