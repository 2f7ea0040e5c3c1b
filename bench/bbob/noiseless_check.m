function noiseless_check(points_file, out_file)
% Octave's costs at the points of the check (peers.py points), one %.17g a
% line, for peers.py compare to set beside the Python side's. Read with
% sscanf, which rounds %.17g back to the very doubles Python wrote.
in = fopen(points_file, 'r');
out = fopen(out_file, 'w');
if in < 0 || out < 0
  error('tarvomex:benchOutput', 'cannot read %s or write %s', points_file, out_file);
end
selected = [];
line = fgetl(in);
while ischar(line)
  row = sscanf(line, '%f');
  if ~isequal(selected, row(1:3))
    noiseless_mex('select', row(1), row(3), row(2), 0);
    selected = row(1:3);
  end
  fprintf(out, '%.17g\n', noiseless_mex('value', row(4:end)));
  line = fgetl(in);
end
fclose(in);
fclose(out);
end
