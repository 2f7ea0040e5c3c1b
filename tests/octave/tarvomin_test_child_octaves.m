function pids = tarvomin_test_child_octaves()
% The live child processes of this Octave session that run Octave too: the
% parallel package's workers.
pids = [];
me = getpid();
name = strtrim(fileread(sprintf('/proc/%d/comm', me)));
names = readdir('/proc');
for k = 1:numel(names)
  pid = str2double(names{k});
  if isnan(pid) || pid == me
    continue;
  end
  file = fopen(sprintf('/proc/%d/stat', pid), 'r');
  if file < 0
    continue;
  end
  stat = fgetl(file);
  fclose(file);
  open_paren = find(stat == '(', 1);
  close_paren = find(stat == ')', 1, 'last');
  if isempty(open_paren) || isempty(close_paren)
    continue;
  end
  fields = strsplit(strtrim(stat(close_paren + 1:end)), ' ');
  if numel(fields) >= 2 && str2double(fields{2}) == me && ~strcmp(fields{1}, 'Z') && ...
     strcmp(stat(open_paren + 1:close_paren - 1), name)
    pids(end + 1) = pid; %#ok<AGROW>
  end
end
pids = sort(pids);
end
