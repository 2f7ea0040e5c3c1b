function test_example_progress(examples, root)
% examples/example_progress.m must print a line per cycle while it runs,
% record one best cost per subdomain cycle through its output function,
% never a rising one, and draw them headless into the folder it is given;
% docs/images/progress.png must be the picture it draws.
output_folder = tempname();
mkdir(output_folder);
cleanup = onCleanup(@() tarvomex_test_remove_folder(output_folder));
addpath(examples);
unpath = onCleanup(@() rmpath(examples));
text = evalc('[costs, evaluations, output, picture] = example_progress(output_folder);');

assert(numel(costs) == output.iterations && numel(evaluations) == output.iterations, ...
  '%d costs and %d evaluation counts recorded for %d subdomain cycles', numel(costs), ...
  numel(evaluations), output.iterations);
assert(output.iterations > 10, 'only %d subdomain cycles: the plot shows nothing', ...
  output.iterations);
assert(all(diff(costs) <= 0), 'the recorded best cost rises after cycle %d', ...
  find(diff(costs) > 0, 1));
assert(costs(1) > 100 * costs(end), 'the best cost fell only from %g to %g', costs(1), costs(end));
assert(all(diff(evaluations) > 0) && evaluations(end) == output.funcCount, ...
  'the evaluation counts %s do not rise to the %d evaluations made', mat2str(evaluations), ...
  output.funcCount);

% Display 'iter': the table's header, a line for the first cycle and one
% for the last, which shows the last recorded cost.
lines = strsplit(text, sprintf('\n'));
header = find(~cellfun(@isempty, regexp(lines, '^\s+cycle\s+f-count\s+best f\(x\)')), 1);
assert(~isempty(header), 'Display ''iter'' printed no table:\n%s', text);
first = sscanf(lines{header + 1}, '%f')';
assert(numel(first) == 4 && first(1) == 1 && first(2) == evaluations(1), ...
  'the first line of the table is "%s"', lines{header + 1});
rows = regexp(text, '\n\s+(\d+)\s+(\d+)\s+(\S+)\s+(\S+)(?=\n)', 'tokens');
last = str2double(rows{end});
assert(last(1) == output.iterations && last(2) == output.funcCount && ...
  abs(last(3) - costs(end)) <= 1e-7 * abs(costs(end)), ...
  'the last line of the table is "%s", the last recorded cycle %d at cost %.8g', ...
  strjoin(rows{end}, ' '), output.iterations, costs(end));

assert(strcmp(picture, fullfile(output_folder, 'progress.png')), ...
  'the picture went to %s, not into the folder given', picture);
drawn = tarvomex_test_read_bytes(picture);
assert(numel(drawn) > 1000 && isequal(drawn(1:8)', uint8([137 80 78 71 13 10 26 10])), ...
  'the example did not write a PNG file');
committed = fullfile(root, 'docs', 'images', 'progress.png');
assert(isequal(drawn, tarvomex_test_read_bytes(committed)), ['%s is not the picture the example ' ...
  'draws: in the project root, addpath(''examples''), example_progress(''docs/images'') and ' ...
  'commit the result'], committed);
end
