function test_tarvomex_help()
% help tarvomex must show the help file kept beside the MEX file, and that
% file must not be able to shadow the MEX with code of its own.
tarvomex_test_setup();
tarvomex_test_run('tarvomex help', {
  'help tarvomex prints the help text', @help_text
  'the help file sits beside the MEX and holds only comments', @help_file
});
end

function help_text()
text = evalc('help tarvomex');
expected = {
  'TARVOMEX  Minimise the function objective1 over a box of bounds.', ...
  '[cost, point, evaluations] = tarvomex(lower, upper, resolution, refinement_cycles, subdomain_cycles, seed, target)', ...
  'lower', 'upper', 'resolution', 'refinement_cycles', 'subdomain_cycles', 'seed', 'target', ...
  'N-by-1 double column', 'first element is the cost', '2 x refinement_cycles x subdomain_cycles', ...
  'same seed', 'Example', 'See also'};
missing = expected(cellfun(@(s) isempty(strfind(text, s)), expected));
assert(isempty(missing), 'help tarvomex lacks: %s\n--- it printed:\n%s', strjoin(missing, ' | '), text);
first = get_first_help_sentence('tarvomex');
assert(~isempty(strfind(first, 'objective1')), 'first help sentence is "%s"', first);
end

function help_file()
mex_file = which('tarvomex');
[folder, name, extension] = fileparts(mex_file);
assert(strcmp(extension, '.mex'), 'tarvomex resolves to %s, not the MEX file', mex_file);
help_file = fullfile(folder, [name '.m']);
assert(exist(help_file, 'file') == 2, 'no help file %s beside the MEX', help_file);
lines = strsplit(fileread(help_file), sprintf('\n'));
code = lines(~cellfun(@(s) isempty(regexp(s, '^\s*[^%\s]', 'once')), lines));
assert(isempty(code), 'the help file holds code: %s', strjoin(code, ' | '));
end
