function [x, fval, exitflag, output] = tarvomin(fun, lb, ub, varargin)
% TARVOMIN  Find the lowest point of a function inside a box of bounds.
%
%   x = tarvomin(fun, lb, ub)
%   x = tarvomin(fun, lb, ub, options)
%   x = tarvomin(fun, lb, ub, 'Name', value, ...)
%   [x, fval, exitflag, output] = tarvomin(...)
%
%   tarvomin is a stochastic global minimiser for costs that have no
%   gradient to offer and may have many local minima. It draws points
%   inside the box from a probability distribution on each variable,
%   concentrates the distributions around the best point found, narrows
%   the box around the best results between subdomain cycles, and starts
%   again from the whole box once every variable has shrunk to its
%   resolution. It runs the same search as tarvomex, with your function in
%   place of objective1.
%
%   Inputs:
%     fun      The cost: a function handle (an anonymous function or a
%              closure over parameters works) or the name of a function.
%              It is called as  f = fun(x)  with x a double array of lb's
%              shape inside the box, and must return a real numeric
%              scalar. NaN and Inf are costs like any other; NaN never
%              counts as an improvement.
%     lb, ub   Lower and upper bounds: real double arrays with the same
%              number of elements N (any shape), finite, lb <= ub.
%     options  A struct (plain, or from optimset) or name-value pairs.
%              Names are matched whatever their case; a field holding []
%              counts as not set.
%
%   Options:
%     MaxFunctionEvaluations  Budget of evaluations, never exceeded
%                    (MaxFunEvals is the same option). Default 20000. It
%                    is spent in whole subdomain cycles of
%                    2 x RefinementCycles evaluations; a budget below one
%                    cycle runs one cycle of floor(budget / 2) refinement
%                    cycles. At least 2.
%     RefinementCycles  Refinement cycles per subdomain cycle; each one
%                    evaluates two points. Default 50.
%     SubdomainCycles  Subdomain cycles. Default from the budget:
%                    floor(budget / (2 x RefinementCycles)). With a budget
%                    too, whichever runs out first ends the search; given
%                    alone, it alone sets the length of the search.
%     Resolution     Width at which a variable counts as converged, in the
%                    variable's own units: a scalar for all or N values,
%                    positive. Default 1e-8 x (ub - lb).
%     Seed           Seed of the search's own generator, a whole number in
%                    the int32 range. Default 1. The same seed, options
%                    and costs give the same result, bit for bit.
%     ObjectiveLimit Stop as soon as the best cost is at or below it.
%                    Default -Inf.
%     Display        'off' (or 'none'), 'final' (default: one line with
%                    why the search stopped and the best cost) or 'iter'
%                    (a line for each of the first 10 subdomain cycles,
%                    then at most two a second, and the last one always).
%     OutputFcn      A function handle or a cell array of them, called as
%                    stop = outfun(x, optimValues, state)  with state
%                    'init' before the first evaluation, 'iter' after each
%                    subdomain cycle and 'done' at the end. x is the best
%                    point so far (NaN at 'init'); optimValues has
%                    funccount, fval (the best cost so far, NaN at
%                    'init'), iteration (subdomain cycles completed) and
%                    boxwidth (the widest variable of the current box as
%                    a fraction of its full range). Return true to stop.
%     MaxTime        Seconds; checked after each subdomain cycle, the
%                    search ends at the first check past it. Default Inf.
%
%   Results:
%     x         The best point found, in lb's shape.
%     fval      Its cost.
%     exitflag   1  the best cost reached ObjectiveLimit
%                0  every subdomain cycle ran, or the budget is spent
%               -1  an output function asked to stop
%               -5  MaxTime passed
%     output    A struct: funcCount (evaluations made), iterations
%               (subdomain cycles completed), algorithm, message (why it
%               stopped), seed, refinementCycles and subdomainCycles (as
%               used), resolution (N values, as used).
%
%   Errors have identifiers tarvomin:<reason> (tarvomin:badFun,
%   tarvomin:badBounds, tarvomin:unknownOption, tarvomin:badBudget,
%   tarvomin:badObjectiveResult, ...) and name the input or option at
%   fault. An error inside fun or an output function reaches you with its
%   own message and identifier. fun must not start another tarvomin search.
%
%   Examples:
%     % A function handle, with a parameter carried by the closure:
%     c = [1; -2];
%     [x, fval] = tarvomin(@(x) sum((x - c) .^ 2), [-5; -5], [5; 5])
%
%     % Options as name-value pairs: a budget, a seed, a target cost:
%     [x, fval, exitflag] = tarvomin(@(x) sum(x .^ 2) + 1, -ones(1, 3), ones(1, 3), ...
%         'MaxFunctionEvaluations', 5000, 'Seed', 7, 'ObjectiveLimit', 1 + 1e-6)
%
%     % Options from optimset, with the progress of every cycle:
%     opts = optimset('Display', 'iter', 'MaxFunEvals', 2000);
%     x = tarvomin(@(x) sum(abs(x)), [-1 -1], [1 1], opts);
%
%     % An output function that stops the search once the cost is below
%     % 1e-3 after at least 5 subdomain cycles (exitflag -1):
%     enough = @(x, values, state) strcmp(state, 'iter') && ...
%         values.iteration >= 5 && values.fval < 1e-3;
%     [x, fval, exitflag] = tarvomin(@(x) sum(x .^ 2), [-1 -1], [1 1], 'OutputFcn', enough)
%     % (examples/example_progress.m records the best cost of every cycle
%     % and plots it.)
%
%     % Resolution per variable, and a time limit of 10 seconds:
%     x = tarvomin(@(x) (x(1) - 1000) ^ 2 + (x(2) - 0.002) ^ 2, [0 0], [5000 0.01], ...
%         'Resolution', [1e-3 1e-9], 'MaxTime', 10);
%
%     % The same search as the seven-input tarvomex call:
%     %   tarvomex(lb(:), ub(:), res(:), R, S, seed, t) with objective1 = f
%     x = tarvomin(@f, lb, ub, 'RefinementCycles', R, 'SubdomainCycles', S, ...
%         'Resolution', res, 'Seed', seed, 'ObjectiveLimit', t);
%
%   See also tarvomex, fminsearch, fminbnd, optimset.

if nargin < 3
  fail('tarvomin:inputCount', 'tarvomin needs at least three inputs: fun, lb and ub');
end
fun = read_fun(fun);
check_bounds(lb, ub);
settings = choose_settings(read_options(varargin), lb, ub);

show_iter = strcmp(settings.display, 'iter');
if show_iter
  fprintf('%10s %12s %16s %11s\n', 'cycle', 'f-count', 'best f(x)', 'box width');
  flush_output();
end

outfuns = settings.outfuns;
if call_output_functions(outfuns, NaN(size(lb)), progress_values(0, NaN, 0, 1), 'init')
  x = NaN(size(lb));
  fval = NaN;
  exitflag = -1;
  output = output_struct(settings, 0, 0, 'An output function asked to stop before the first evaluation.');
  finish(settings, outfuns, x, fval, 0, 0, 1, output.message);
  return;
end

progress = [];
if show_iter || ~isempty(outfuns)
  progress = @(state, x, funccount, fval, iteration, boxwidth, show_line) ...
    report_progress(outfuns, state, x, funccount, fval, iteration, boxwidth, show_line);
end
try
  [fval, x, funccount, iterations, reason] = tarvomin_mex(fun, lb, ub, settings.resolution, ...
    settings.refinement_cycles, settings.subdomain_cycles, settings.seed, ...
    settings.objective_limit, settings.max_time, progress, ~isempty(outfuns), show_iter);
catch failure
  raise_as_tarvomin(failure);
end

exit_flags = [0, 1, -1, -5];
exitflag = exit_flags(reason + 1);
output = output_struct(settings, funccount, iterations, stop_message(reason, settings, funccount));
finish(settings, outfuns, x, fval, funccount, iterations, NaN, output.message);
end

function fail(identifier, varargin)
% Octave's own functions begin their messages with their name; MATLAB puts
% "Error using tarvomin" in front by itself.
message = sprintf(varargin{:});
if exist('OCTAVE_VERSION', 'builtin')
  message = ['tarvomin: ' message];
end
error(struct('identifier', identifier, 'message', message));
end

function raise_as_tarvomin(failure)
% The MEX's own errors carry its name, which is tarvomin's business; an
% error of fun or of an output function passes on untouched.
prefix = 'tarvomin_mex: ';
if strncmp(failure.identifier, 'tarvomin:', 9) && strncmp(failure.message, prefix, numel(prefix))
  fail(failure.identifier, '%s', failure.message(numel(prefix) + 1:end));
end
rethrow(failure);
end

function fun = read_fun(fun)
% A handle, or the name of a function as a char row.
if isa(fun, 'function_handle') && isscalar(fun)
  return;
end
if ischar(fun) && (isrow(fun) || isempty(fun))
  if isempty(fun) || ~is_function_name(fun) || ~names_function(fun)
    fail('tarvomin:badFun', 'fun ''%s'' names no function that can be found', fun);
  end
  fun = str2func(fun);
  return;
end
fail('tarvomin:badFun', 'fun must be a function handle or the name of a function, not a %s', ...
  describe(fun));
end

function yes = is_function_name(name)
% A plain function name, not a file name (with its extension, exist would
% find the file, but no handle can be made of it).
yes = isvarname(name);
end

function found = names_function(name)
% exist's codes of function files, MEX files, built-ins, P-files and
% command-line functions.
found = any(exist(name) == [2 3 5 6 103]); %#ok<EXIST>
end

function check_bounds(lb, ub)
bound = {lb, ub};
names = {'lb', 'ub'};
for i = 1:2
  value = bound{i};
  if ~isa(value, 'double') || ~isreal(value) || issparse(value)
    fail('tarvomin:badBounds', '%s must be a real, full double array, not a %s', names{i}, ...
      describe(value));
  end
  if isempty(value)
    fail('tarvomin:badBounds', '%s must not be empty', names{i});
  end
  bad = find(~isfinite(value(:)), 1);
  if ~isempty(bad)
    fail('tarvomin:badBounds', '%s must be finite, but element %d is %g', names{i}, bad, ...
      value(bad));
  end
end
if numel(lb) ~= numel(ub)
  fail('tarvomin:boundsMismatch', 'lb and ub must have the same number of elements, not %d and %d', ...
    numel(lb), numel(ub));
end
bad = find(lb(:) > ub(:), 1);
if ~isempty(bad)
  fail('tarvomin:boundsOrder', 'lb must not exceed ub, but element %d has lb = %g > ub = %g', ...
    bad, lb(bad), ub(bad));
end
% A range wider than the search can refine would lay its intervals at
% infinity.
bad = find(~(ub(:) - lb(:) <= realmax / 5), 1);
if ~isempty(bad)
  fail('tarvomin:badBounds', 'the range ub - lb of element %d is wider than %g', bad, realmax / 5);
end
end

function options = read_options(arguments)
% The options as a struct of the names the caller set, spelled as below.
options = struct();
if isempty(arguments)
  return;
end
if numel(arguments) == 1
  given = arguments{1};
  if isstruct(given) && isscalar(given)
    names = fieldnames(given);
    values = struct2cell(given);
  elseif isempty(given) && isnumeric(given)
    return;
  elseif ischar(given)
    fail('tarvomin:oddOptions', 'option ''%s'' has no value', given);
  else
    fail('tarvomin:badOptions', ...
      'options must be a struct or name-value pairs, not a %s', describe(given));
  end
else
  if mod(numel(arguments), 2) ~= 0
    fail('tarvomin:oddOptions', ...
      'options given as name-value pairs must come in pairs, but there are %d arguments', ...
      numel(arguments));
  end
  names = arguments(1:2:end);
  values = arguments(2:2:end);
  for i = 1:numel(names)
    if ~ischar(names{i}) || ~isrow(names{i})
      fail('tarvomin:badOptions', 'option name %d must be a char row, not a %s', i, ...
        describe(names{i}));
    end
  end
end
known = option_names();
for i = 1:numel(names)
  k = find(strcmpi(names{i}, known(:, 1)), 1);
  if isempty(values{i})
    continue;
  end
  if isempty(k)
    fail('tarvomin:unknownOption', 'unknown option ''%s''', names{i});
  end
  options.(known{k, 2}) = values{i};
end
end

function known = option_names()
% Every name a caller may use, and the option it sets.
known = {
  'MaxFunctionEvaluations', 'MaxFunctionEvaluations'
  'MaxFunEvals',            'MaxFunctionEvaluations'
  'RefinementCycles',       'RefinementCycles'
  'SubdomainCycles',        'SubdomainCycles'
  'Resolution',             'Resolution'
  'Seed',                   'Seed'
  'ObjectiveLimit',         'ObjectiveLimit'
  'Display',                'Display'
  'OutputFcn',              'OutputFcn'
  'MaxTime',                'MaxTime'
};
end

function settings = choose_settings(options, lb, ub)
% Checked options with the defaults filled in, and the budget turned into
% cycles.
n = numel(lb);
settings.refinement_cycles = whole_option(options, 'RefinementCycles', 50, 1, intmax('int32'), ...
  'tarvomin:badRefinementCycles');
has_budget = isfield(options, 'MaxFunctionEvaluations') || ~isfield(options, 'SubdomainCycles');
settings.budget = whole_option(options, 'MaxFunctionEvaluations', 20000, 2, flintmax, ...
  'tarvomin:badBudget');
settings.subdomain_cycles = whole_option(options, 'SubdomainCycles', 1, 1, intmax('int32'), ...
  'tarvomin:badSubdomainCycles');
settings.budget_limits = false;
if has_budget
  % Whole subdomain cycles of two evaluations per refinement cycle; a
  % budget below one cycle shortens the cycle.
  cycles = floor(settings.budget / (2 * settings.refinement_cycles));
  if cycles == 0
    settings.refinement_cycles = floor(settings.budget / 2);
    cycles = 1;
  end
  cycles = min(cycles, double(intmax('int32')));
  if ~isfield(options, 'SubdomainCycles') || cycles <= settings.subdomain_cycles
    settings.subdomain_cycles = cycles;
    settings.budget_limits = true;
  end
else
  settings.budget = Inf;
end
settings.resolution = resolution_option(options, lb, ub, n);
settings.seed = whole_option(options, 'Seed', 1, double(intmin('int32')), ...
  double(intmax('int32')), 'tarvomin:badSeed');
settings.objective_limit = -Inf;
if isfield(options, 'ObjectiveLimit')
  value = options.ObjectiveLimit;
  if ~is_real_scalar(value) || isnan(value)
    fail('tarvomin:badObjectiveLimit', 'option ObjectiveLimit must be a real number, not %s', ...
      describe(value));
  end
  settings.objective_limit = double(value);
end
settings.display = display_option(options);
settings.outfuns = outfun_option(options);
settings.max_time = Inf;
if isfield(options, 'MaxTime')
  value = options.MaxTime;
  if ~is_real_scalar(value) || ~(value > 0)
    fail('tarvomin:badMaxTime', 'option MaxTime must be a positive number of seconds, not %s', ...
      describe(value));
  end
  settings.max_time = double(value);
end
end

function value = whole_option(options, name, default, lowest, highest, identifier)
value = default;
if ~isfield(options, name)
  return;
end
value = options.(name);
if ~is_real_scalar(value) || value ~= fix(value) || value < lowest || value > highest
  fail(identifier, 'option %s must be a whole number from %d to %d, not %s', name, lowest, ...
    highest, describe(value));
end
value = double(value);
end

function resolution = resolution_option(options, lb, ub, n)
if ~isfield(options, 'Resolution')
  resolution = 1e-8 * (ub(:) - lb(:));
  return;
end
value = options.Resolution;
if ~isnumeric(value) || ~isreal(value) || issparse(value) || ~any(numel(value) == [1 n])
  if n == 1
    wanted = 'a positive real scalar';
  else
    wanted = sprintf('a real scalar or %d real values, one per variable', n);
  end
  fail('tarvomin:badResolution', 'option Resolution must be %s, not %s', wanted, describe(value));
end
value = double(value(:));
bad = find(~(value > 0 & isfinite(value)), 1);
if ~isempty(bad)
  fail('tarvomin:badResolution', 'option Resolution must be positive and finite, but value %d is %g', ...
    bad, value(bad));
end
resolution = value .* ones(n, 1);
end

function display = display_option(options)
display = 'final';
if ~isfield(options, 'Display')
  return;
end
value = options.Display;
words = {'off', 'none', 'final', 'iter'};
if ~ischar(value) || ~any(strcmpi(value, words))
  fail('tarvomin:badDisplay', 'option Display must be ''off'', ''none'', ''final'' or ''iter'', not %s', ...
    describe(value));
end
display = lower(value);
if strcmp(display, 'none')
  display = 'off';
end
end

function outfuns = outfun_option(options)
outfuns = {};
if ~isfield(options, 'OutputFcn')
  return;
end
value = options.OutputFcn;
if isa(value, 'function_handle') && isscalar(value)
  outfuns = {value};
  return;
end
if iscell(value) && all(cellfun(@(f) isa(f, 'function_handle') && isscalar(f), value(:)'))
  outfuns = value(:)';
  return;
end
fail('tarvomin:badOutputFcn', ...
  'option OutputFcn must be a function handle or a cell array of them, not %s', describe(value));
end

function yes = is_real_scalar(value)
yes = (isnumeric(value) || islogical(value)) && isscalar(value) && isreal(value);
end

function text = describe(value)
% What a value is, for a message: its size and class.
if ischar(value) && isrow(value) && numel(value) <= 40
  text = sprintf('''%s''', value);
elseif (isnumeric(value) || islogical(value)) && isscalar(value)
  text = sprintf('%s %g', class(value), double(real(value)));
else
  text = sprintf('a %s %s', strjoin(arrayfun(@num2str, size(value), 'UniformOutput', false), '-by-'), ...
    class(value));
end
end

function values = progress_values(funccount, fval, iteration, boxwidth)
values = struct('funccount', funccount, 'fval', fval, 'iteration', iteration, ...
                'boxwidth', boxwidth);
end

function stop = call_output_functions(outfuns, x, values, state)
% Every output function is called; any of them can stop the search.
stop = false;
for i = 1:numel(outfuns)
  answer = outfuns{i}(x, values, state);
  if ~is_real_scalar(answer)
    fail('tarvomin:badOutputFcnResult', ...
      'output function %d (%s) must return true or false, not %s', i, func2str(outfuns{i}), ...
      describe(answer));
  end
  stop = stop || logical(answer);
end
end

function stop = report_progress(outfuns, state, x, funccount, fval, iteration, boxwidth, show_line)
% Called by the search after each subdomain cycle ('iter'), and once more
% at the end ('last') when the display has not shown the last cycle yet.
if show_line
  fprintf('%10d %12d %16.8g %11.3g\n', iteration, funccount, fval, boxwidth);
  flush_output();
end
stop = false;
if strcmp(state, 'iter')
  stop = call_output_functions(outfuns, x, progress_values(funccount, fval, iteration, boxwidth), ...
    'iter');
end
end

function finish(settings, outfuns, x, fval, funccount, iterations, boxwidth, message)
call_output_functions(outfuns, x, progress_values(funccount, fval, iterations, boxwidth), 'done');
if ~strcmp(settings.display, 'off')
  fprintf('tarvomin: %s Best cost %.8g after %d evaluations.\n', message, fval, funccount);
  flush_output();
end
end

function message = stop_message(reason, settings, funccount)
switch reason
  case 0
    if settings.budget_limits && funccount == settings.budget
      message = sprintf('The budget of %d evaluations is spent.', settings.budget);
    elseif settings.budget_limits
      message = sprintf(['The budget of %d evaluations is spent as far as whole subdomain ' ...
        'cycles go.'], settings.budget);
    else
      message = sprintf('All %d subdomain cycles ran.', settings.subdomain_cycles);
    end
  case 1
    message = sprintf('The best cost reached the objective limit %s.', ...
      exact_text(settings.objective_limit));
  case 2
    message = 'An output function asked to stop.';
  otherwise
    message = sprintf('The time limit of %g seconds passed.', settings.max_time);
end
end

function text = exact_text(value)
% The shortest of the usual forms that reads back as the same double.
for digits = [6 10 15 17]
  text = sprintf('%.*g', digits, value);
  if str2double(text) == value
    return;
  end
end
end

function output = output_struct(settings, funccount, iterations, message)
output = struct('funcCount', funccount, 'iterations', iterations, ...
  'algorithm', 'tarvomex stochastic subdomain search', 'message', message, ...
  'seed', settings.seed, 'refinementCycles', settings.refinement_cycles, ...
  'subdomainCycles', settings.subdomain_cycles, 'resolution', settings.resolution);
end

function flush_output()
% Each line appears as it is made, also when the output is piped.
if exist('OCTAVE_VERSION', 'builtin')
  fflush(stdout);
else
  drawnow('update');
end
end
