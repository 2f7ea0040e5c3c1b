function test_tarvomin_options()
% tarvomin's options: the forms they come in (pairs, plain and optimset
% structs), their names, the budget turned into cycles, the defaults and
% the values reported in output.
tarvomin_test_setup();
tarvomex_test_run('tarvomin options', {
  'pairs, structs and optimset structs set the same search', @option_forms
  'names are matched whatever their case, MaxFunEvals included', @option_names
  'empty values count as not set', @empty_values
  'the budget is spent in whole cycles and never exceeded', @budgets
  'defaults, as reported in output', @defaults
  'Resolution is a scalar or one value per variable, in any shape', @resolutions
  'whole numbers may come as other numeric classes', @numeric_classes
  'words are matched whatever their case, as names are', @word_case
  'seeds 0 to 2^31 - 1 are distinct searches; tarvomex''s s < 0 is s + 2^31', @seed_range
  'Display notify speaks only when the search fell short', @display_notify
  'structs of other solvers: what maps is used, the rest named in one notice', @other_solvers
  'a budget as text: only <number>*numberofvariables, read and never run', @budget_texts
});
end

function result = run_with(varargin)
% The test problem of this file with the given options: the search alone
% unless they name a HybridFcn, Display 'off' unless they set it.
result = tarvomin_test_quiet_search(@tarvomex_test_sphere, [-1 -2 -1], [2 1 3], varargin{:});
end

function result = run_plain(varargin)
% The test problem with exactly the given options.
[x, fval, exitflag, output] = tarvomin(@tarvomex_test_sphere, [-1 -2 -1], [2 1 3], varargin{:});
result = struct('x', x, 'fval', fval, 'exitflag', exitflag, 'output', output);
end

function pairs = chosen()
% The options of the search every form below must repeat.
pairs = {'MaxFunctionEvaluations', 300, 'RefinementCycles', 10, 'Seed', 4, 'Resolution', 1e-4, ...
  'ObjectiveLimit', 0.1, 'Display', 'off'};
end

function expect_same(got, what)
pairs = chosen();
expected = run_with(pairs{:});
out = expected.output;
assert(out.funcCount == 300 && out.refinementCycles == 10 && out.seed == 4 && ...
  isequal(out.resolution, 1e-4 * ones(3, 1)), 'the chosen options were not used: %s', ...
  disp_struct(out));
assert(isequal(got, expected), '%s: cost %.17g at %s after %d evaluations (seed %g); pairs gave %.17g at %s after %d', ...
  what, got.fval, mat2str(got.x, 17), got.output.funcCount, got.output.seed, expected.fval, ...
  mat2str(expected.x, 17), out.funcCount);
end

function text = disp_struct(s)
text = strtrim(evalc('disp(s)'));
end

function option_forms()
pairs = chosen();
plain = struct(pairs{:});
expect_same(run_with(plain), 'a plain struct');
% Octave's optimset knows only its own names; tarvomin's are added to its
% struct as fields.
set = optimset('MaxFunEvals', 300, 'Display', 'off');
set.RefinementCycles = 10;
set.Seed = 4;
set.Resolution = 1e-4;
set.ObjectiveLimit = 0.1;
expect_same(run_with(set), 'an optimset struct');
every = optimset(optimset(), 'MaxFunEvals', 300, 'Display', 'off');
assert(numel(fieldnames(every)) > 5, 'optimset() gave only %d fields', numel(fieldnames(every)));
every.RefinementCycles = 10;
every.Seed = 4;
every.Resolution = 1e-4;
every.ObjectiveLimit = 0.1;
expect_same(run_with(every), 'an optimset struct with every field');
% A struct like the one MATLAB's optimset returns: every standard field,
% most of them empty.
standard = {'Display', 'FunValCheck', 'MaxFunEvals', 'MaxIter', 'OutputFcn', 'PlotFcns', 'TolFun', ...
  'TolX', 'Algorithm', 'DerivativeCheck', 'Diagnostics', 'DiffMaxChange', 'DiffMinChange', ...
  'FinDiffType', 'GradConstr', 'GradObj', 'Hessian', 'HessMult', 'HessPattern', 'Jacobian', ...
  'LargeScale', 'MaxPCGIter', 'PrecondBandWidth', 'TolCon', 'TolPCG', 'TypicalX', 'UseParallel'};
matlab_like = cell2struct(cell(numel(standard), 1), standard, 1);
matlab_like.Display = 'off';
matlab_like.MaxFunEvals = 300;
matlab_like.RefinementCycles = 10;
matlab_like.Seed = 4;
matlab_like.Resolution = 1e-4;
matlab_like.ObjectiveLimit = 0.1;
expect_same(run_with(matlab_like), 'a struct with many empty standard fields');
% The search those options set is not the default one.
assert(~isequal(run_with('Display', 'off'), run_with(plain)), 'the options changed nothing');
end

function option_names()
spellings = {
  {'maxfunctionevaluations', 300, 'REFINEMENTCYCLES', 10, 'sEeD', 4, 'resolution', 1e-4, 'objectivelimit', 0.1, 'DISPLAY', 'OFF'}
  {'MaxFunEvals', 300, 'RefinementCycles', 10, 'Seed', 4, 'Resolution', 1e-4, 'ObjectiveLimit', 0.1, 'Display', 'none'}
  {'maxfunevals', 300, 'RefinementCycles', 10, 'Seed', 4, 'Resolution', 1e-4, 'ObjectiveLimit', 0.1, 'Display', 'Off'}
};
for i = 1:numel(spellings)
  expect_same(run_with(spellings{i}{:}), sprintf('names %s', strjoin(spellings{i}(1:2:end), ', ')));
  expect_same(run_with(struct(spellings{i}{:})), sprintf('a struct of %s', strjoin(spellings{i}(1:2:end), ', ')));
end
end

function empty_values()
% [] and other empty values, also under names tarvomin does not know, are
% left out; so is an empty options argument.
pairs = chosen();
expect_same(run_with(pairs{:}, 'OutputFcn', [], 'MaxTime', [], 'TolX', [], 'Seed', zeros(0, 1), ...
  'PlotFcns', {}), 'empty values added');
expect_same(run_with(pairs{:}, 'SubdomainCycles', ''), 'an empty SubdomainCycles');
defaults = run_with('Display', 'off');
assert(isequal(run_with('Display', 'off', 'Seed', []), defaults), 'an empty Seed changed the search');
% An empty HybridFcn is not set either: the default scheme, not the search
% alone (test_tarvomin_defaults.m checks its refusal in a build without it).
if ~tarvomin_test_have_default()
  return;
end
scheme = run_plain('Display', 'off', 'MaxFunEvals', 900);
assert(isequal(run_plain('Display', 'off', 'MaxFunEvals', 900, 'HybridFcn', []), scheme) && ...
  isfield(scheme.output, 'hybrid'), 'HybridFcn [] is not the default scheme');
printed = evalc('plain = run_plain();');
output = evalc('got = run_plain([]);');
assert(isequal(got, plain), 'tarvomin(fun, lb, ub, []) is not tarvomin(fun, lb, ub)');
assert(~isempty(output) && strcmp(output, printed), ...
  'tarvomin(fun, lb, ub, []) printed "%s", but Display defaults to final', output);
end

function budgets()
% Rows of {options, evaluations, refinement cycles used, subdomain cycles
% used, message pattern}.
rows = {
  {'MaxFunEvals', 1000},                          1000, 50, 10,   'budget of 1000 evaluations is spent\.$'
  {'MaxFunEvals', 1001},                          1000, 50, 10,   'budget of 1001 .* as far as whole subdomain cycles go'
  {'MaxFunEvals', 1099},                          1000, 50, 10,   'as far as whole subdomain cycles go'
  {'MaxFunEvals', 99},                            98,   49, 1,    'budget of 99 .* as far as whole'
  {'MaxFunEvals', 37},                            36,   18, 1,    'budget of 37'
  {'MaxFunEvals', 2},                             2,    1,  1,    'budget of 2 evaluations is spent\.$'
  {'MaxFunEvals', 3},                             2,    1,  1,    'budget of 3'
  {'MaxFunEvals', 1000, 'SubdomainCycles', 5},    500,  50, 5,    '^All 5 subdomain cycles ran\.$'
  {'MaxFunEvals', 1000, 'SubdomainCycles', 10},   1000, 50, 10,   'budget of 1000 evaluations is spent\.$'
  {'MaxFunEvals', 1000, 'SubdomainCycles', 20},   1000, 50, 10,   'budget of 1000 evaluations is spent\.$'
  {'MaxFunEvals', 37, 'SubdomainCycles', 3},      36,   18, 1,    'budget of 37'
  {'SubdomainCycles', 7, 'RefinementCycles', 10}, 140,  10, 7,    '^All 7 subdomain cycles ran\.$'
  {'MaxFunEvals', 10000, 'RefinementCycles', 1},  10000, 1, 5000, 'budget of 10000 evaluations is spent\.$'
  {'MaxFunEvals', 500, 'RefinementCycles', 300},  500, 250, 1,    'budget of 500 evaluations is spent\.$'
};
for i = 1:size(rows, 1)
  [options, evaluations, refinement, subdomain, pattern] = rows{i, :};
  what = strjoin(cellfun(@num2str, options, 'UniformOutput', false), ' ');
  tarvomin_test_log('start', @tarvomex_test_sphere);
  [~, ~, exitflag, output] = tarvomin(@(x) tarvomin_test_log('fun', x), [-1 -2 -1], [2 1 3], ...
    'Display', 'off', 'HybridFcn', 'none', options{:});
  calls = numel(tarvomin_test_log().fun);
  assert(calls == output.funcCount, '%s: fun ran %d times, funcCount is %d', what, calls, output.funcCount);
  assert(calls == evaluations && output.refinementCycles == refinement && ...
    output.subdomainCycles == subdomain && output.iterations == subdomain, ...
    '%s: %d evaluations in %d of %d cycles of %d refinement cycles; expected %d in %d of %d', what, ...
    calls, output.iterations, output.subdomainCycles, output.refinementCycles, evaluations, ...
    subdomain, refinement);
  assert(exitflag == 0 && ~isempty(regexp(output.message, pattern, 'once')), ...
    '%s: exit flag %d, message "%s" does not match /%s/', what, exitflag, output.message, pattern);
end
end

function defaults()
% The search alone's defaults (the default scheme's are in
% test_tarvomin_defaults.m).
lb = [-1 -2 -1];
ub = [2 1 3];
got = run_with('Display', 'off');
out = got.output;
fields = {'funcCount', 'iterations', 'algorithm', 'message', 'seed', 'refinementCycles', ...
  'subdomainCycles', 'resolution', 'starts'};
assert(isequal(fieldnames(out)', fields), 'output has the fields %s', strjoin(fieldnames(out)', ', '));
assert(out.funcCount == 20000 && out.iterations == 200 && out.refinementCycles == 50 && ...
  out.subdomainCycles == 200 && out.seed == 1 && got.exitflag == 0, ...
  'defaults: %s', disp_struct(out));
assert(isequal(out.resolution, 1e-8 * (ub(:) - lb(:))), 'default resolution %s', ...
  mat2str(out.resolution', 17));
assert(ischar(out.algorithm) && isrow(out.algorithm) && ischar(out.message) && isrow(out.message), ...
  'algorithm and message must be char rows');
assert(strcmp(out.message, 'The budget of 20000 evaluations is spent.'), 'message "%s"', out.message);
spelled_out = run_with('MaxFunctionEvaluations', 20000, 'RefinementCycles', 50, 'Seed', 1, ...
  'Resolution', 1e-8 * (ub - lb), 'ObjectiveLimit', -Inf, 'MaxTime', Inf, 'Display', 'off', ...
  'OutputFcn', {});
assert(isequal(spelled_out, got), 'the defaults spelled out gave cost %.17g at %s, the defaults %.17g at %s', ...
  spelled_out.fval, mat2str(spelled_out.x, 17), got.fval, mat2str(got.x, 17));
end

function resolutions()
% One value for all, or N values in a row, a column or lb's shape: the
% same search, with the values used reported as a column.
lb = [-1 -2 -1; 0 0 0];
ub = [2 1 3; 1 2 3];
values = [1e-3 2e-3 3e-3 4e-3 5e-3 6e-3];
forms = {
  1e-3,                 1e-3 * ones(6, 1)
  1e-3 * ones(1, 6),    1e-3 * ones(6, 1)
  values,               values(:)
  values(:),            values(:)
  reshape(values, 2, 3), values(:)
};
results = cell(size(forms, 1), 1);
for i = 1:size(forms, 1)
  [x, fval, ~, output] = tarvomin(@tarvomex_test_sphere, lb, ub, 'Resolution', forms{i, 1}, ...
    'MaxFunEvals', 600, 'RefinementCycles', 3, 'Display', 'off', 'HybridFcn', 'none');
  assert(isequal(output.resolution, forms{i, 2}), 'Resolution %s is reported as %s', ...
    mat2str(forms{i, 1}), mat2str(output.resolution));
  results{i} = {x, fval, output.funcCount};
end
assert(isequal(results{1}, results{2}) && isequal(results{3}, results{4}, results{5}), ...
  'the same resolutions in other shapes gave other searches');
end

function numeric_classes()
pairs = chosen();
expect_same(run_with(struct(pairs{:}), 'MaxFunctionEvaluations', single(300), 'RefinementCycles', ...
  int16(10), 'Seed', int32(4), 'ObjectiveLimit', single(0.1)), 'single and integer values');
last = double(intmax('int32'));
largest = run_with('Seed', last, 'MaxFunEvals', 200, 'Display', 'off');
assert(isequal(run_with('Seed', intmax('int32'), 'MaxFunEvals', 200, 'Display', 'off'), largest) && ...
  largest.output.seed == last, 'seed intmax(''int32'') is not seed %d', last);
end

function word_case()
% Display's words and HybridFcn's method names, like option names.
pairs = chosen();
expect_same(run_with(struct(pairs{:}), 'Display', 'OFF'), 'Display ''OFF''');
if ~tarvomin_test_have_nlopt()
  return;
end
% Rows of {HybridFcn as spelled, the same in lower case}.
forms = {
  'BOBYQA',                                 'bobyqa'
  {'BobyQA', struct('MaxFunEvals', 50)},    {'bobyqa', struct('MaxFunEvals', 50)}
  {'BOBYQA', 'Sbplx'},                      {'bobyqa', 'sbplx'}
};
for i = 1:size(forms, 1)
  got = run_with(struct(pairs{:}), 'HybridFcn', forms{i, 1});
  expected = run_with(struct(pairs{:}), 'HybridFcn', forms{i, 2});
  assert(isequal(got, expected), 'HybridFcn row %d is not its lower-case form: cost %.17g, %.17g', ...
    i, got.fval, expected.fval);
end
% A list may name a method again: each runs from the best point so far.
again = run_with(struct(pairs{:}), 'HybridFcn', {'Bobyqa', 'sbplx', 'bobyqa'});
assert(strcmp(again.output.hybrid.method, 'bobyqa, sbplx, bobyqa') && ...
  again.output.hybrid.funcCount > 0, 'the list of three ran as %s with %d evaluations', ...
  again.output.hybrid.method, again.output.hybrid.funcCount);
end

function seed_range()
% The generator's outputs do not depend on the top bit of its state, so
% tarvomex's seeds s and s - 2^31 are one search; tarvomin takes each
% search once, and a negative tarvomex seed s under the name s + 2^31.
args = {[-1; -2; -1], [2; 1; 3], 1e-6 * ones(3, 1), 10, 3};
tarvomin_search = @(seed) run_with('RefinementCycles', 10, 'SubdomainCycles', 3, ...
  'Resolution', 1e-6, 'Seed', seed, 'Display', 'off');
pairs = [1, -2147483647; 0, -2^31; 2^31 - 1, -1; 2^31 - 4, -4];
for i = 1:size(pairs, 1)
  [seed, negative] = deal(pairs(i, 1), pairs(i, 2));
  [c, p, e] = tarvomex(args{:}, seed, -Inf);
  [c2, p2, e2] = tarvomex(args{:}, negative, -Inf);
  assert(isequal({c, p, e}, {c2, p2, e2}), 'tarvomex seeds %d and %d are not the same search', ...
    seed, negative);
  got = tarvomin_search(seed);
  assert(isequal({got.fval, got.x}, {c, p'}), 'tarvomin seed %d is not tarvomex seed %d', seed, ...
    negative);
end
ends = {tarvomin_search(0), tarvomin_search(1), tarvomin_search(2^31 - 1), tarvomin_search(2^30)};
for i = 1:numel(ends)
  for j = i + 1:numel(ends)
    assert(~isequal(ends{i}.x, ends{j}.x), 'seeds %d and %d gave the same search', ...
      ends{i}.output.seed, ends{j}.output.seed);
  end
end
end

function display_notify()
% Rows of {options, whether the final line is printed}: notify prints what
% final prints, only when a given ObjectiveLimit was not reached, or, with
% none given, when the search was stopped.
stop_at_2 = @(x, values, state) strcmp(state, 'iter') && values.iteration == 2;
rows = {
  {},                                          false
  {'ObjectiveLimit', 1},                       false
  {'ObjectiveLimit', -1},                      true
  {'OutputFcn', stop_at_2},                    true
  {'OutputFcn', stop_at_2, 'ObjectiveLimit', -1}, true
  {'SubdomainCycles', 2},                      false
};
for i = 1:size(rows, 1)
  [options, shown] = rows{i, :};
  final = printed_by(options, 'final');
  notify = printed_by(options, 'notify');
  what = strjoin(cellfun(@disp_value, options, 'UniformOutput', false), ', ');
  assert(~isempty(final), '{%s}: Display final printed nothing', what);
  if shown
    assert(strcmp(notify, final), '{%s}: notify printed "%s", final "%s"', what, notify, final);
  else
    assert(isempty(notify), '{%s}: notify printed "%s"', what, notify);
  end
end
end

function text = printed_by(options, display)
text = evalc(['tarvomin(@tarvomex_test_sphere, [-1 -2 -1], [2 1 3], ''MaxFunEvals'', 400, ' ...
  '''Display'', display, ''HybridFcn'', ''none'', options{:});']);
end

function text = disp_value(value)
if ischar(value)
  text = value;
elseif isa(value, 'function_handle')
  text = func2str(value);
else
  text = mat2str(value);
end
end

function other_solvers()
% Rows of {options struct, the same search in tarvomin's names, the notice
% expected ('' for none)}. The test problem has 3 variables. TolFun is
% tarvomin's own (FunctionTolerance, the stall rule's, off without
% MaxStallEvaluations): used, not named.
matlab_fminsearch = struct('Display', 'notify', 'MaxFunEvals', '200*numberofvariables', ...
  'MaxIter', '200*numberofvariables', 'TolFun', 1e-4, 'TolX', 1e-4, 'FunValCheck', 'off', ...
  'OutputFcn', [], 'PlotFcns', []);
octave_fminsearch = optimset(optimset('fminsearch'), 'MaxFunEvals', 300);
newer_names = struct('MaxFunctionEvaluations', 400, 'MaxIterations', 50, 'StepTolerance', 1e-6, ...
  'OptimalityTolerance', 1e-6, 'Display', 'final-detailed');
unused = 'tarvomin: options not used: %s (other solvers'' options; help tarvomin lists tarvomin''s).';
rows = {
  matlab_fminsearch, {'MaxFunEvals', 600, 'Display', 'notify'}, sprintf(unused, 'MaxIter, TolX, FunValCheck')
  octave_fminsearch, {'MaxFunEvals', 300, 'Display', 'notify'}, sprintf(unused, 'FunValCheck, TolX')
  optimset('TolX', 1e-8, 'MaxFunEvals', 500), {'MaxFunEvals', 500, 'Display', 'final'}, sprintf(unused, 'TolX')
  setfield(optimset('TolX', 1e-8, 'MaxFunEvals', 500), 'Display', 'off'), {'MaxFunEvals', 500, 'Display', 'off'}, ''
  newer_names, {'MaxFunEvals', 400, 'Display', 'final'}, sprintf(unused, 'MaxIterations, StepTolerance, OptimalityTolerance')
  struct('MaxFunEvals', 300, 'TolX', [], 'Jacobian', 'off', 'LargeScale', 'on', 'Display', 'iter'), ...
    {'MaxFunEvals', 300, 'Display', 'iter'}, sprintf(unused, 'Jacobian, LargeScale')
};
for i = 1:size(rows, 1)
  [given, same, expected] = rows{i, :};
  given.HybridFcn = 'none';
  printed = evalc('got = run_plain(given);');
  reference = evalc('wanted = run_plain(same{:}, ''HybridFcn'', ''none'');');
  assert(isequal(got, wanted), 'row %d: the struct gave cost %.17g after %d evaluations, {%s} %.17g after %d', ...
    i, got.fval, got.output.funcCount, strjoin(cellfun(@disp_value, same, 'UniformOutput', false), ', '), ...
    wanted.fval, wanted.output.funcCount);
  lines = strsplit(strtrim(printed), "\n");
  if isempty(expected)
    assert(strcmp(printed, reference), 'row %d printed "%s", the same search in tarvomin''s names "%s"', ...
      i, printed, reference);
    continue;
  end
  % The notice comes once, first; the rest is what the search prints itself.
  assert(strcmp(lines{1}, expected), 'row %d: the first line is "%s", not "%s"', i, lines{1}, expected);
  assert(numel(regexp(printed, 'not used')) == 1, 'row %d: "not used" more than once in "%s"', i, printed);
  assert(strcmp(strtrim(strjoin(lines(2:end), "\n")), strtrim(reference)), ...
    'row %d printed "%s" after the notice, the same search in tarvomin''s names "%s"', i, ...
    strjoin(lines(2:end), "\n"), reference);
end
end

function budget_texts()
% Rows of {MaxFunEvals, evaluations made, or the refusal's pattern}. A text
% that would run if it were evaluated must be refused as text.
rows = {
  '200*numberofvariables',         600
  ' 100 * NumberOfVariables ',     300
  '1e2*numberofvariables',         300
  '3.0E2*numberofvariables',       900
  '2.5*numberofvariables',         'not ''2.5\*numberofvariables'' \(7.5 for 3 variables\)'
  'numberofvariables',             'not ''numberofvariables'''
  '200*numberofvariables+1',       'not ''200\*numberofvariables\+1'''
  'error(''evaluated'')',          'not ''error\(''evaluated''\)'''
  '0*numberofvariables',           'not ''0\*numberofvariables'' \(0 for 3 variables\)'
};
for i = 1:size(rows, 1)
  [text, expected] = rows{i, :};
  if isnumeric(expected)
    got = run_with(struct('MaxFunEvals', text));
    assert(got.output.funcCount == expected, '''%s'' made %d evaluations, not %d', text, ...
      got.output.funcCount, expected);
    assert(isequal(got, run_with('MaxFunEvals', expected)), '''%s'' is not a budget of %d', text, expected);
    continue;
  end
  try
    run_with('MaxFunEvals', text);
    error('test:notRefused', '''%s'' was taken as a budget', text);
  catch failure
    assert(strcmp(failure.identifier, 'tarvomin:badBudget') && ...
      ~isempty(regexp(failure.message, ['<number>\*numberofvariables'', ' expected '$'], 'once')), ...
      '''%s'': %s (%s)', text, failure.message, failure.identifier);
  end
end
end
