function settings = choose_settings(options, lb, ub)
% Checked options with the defaults filled in, and the budget turned into
% cycles.
n = numel(lb);
settings.refinement_cycles = whole_option(options, 'RefinementCycles', 50, 1, intmax('int32'), ...
  'tarvomin:badRefinementCycles');
has_budget = isfield(options, 'MaxFunctionEvaluations') || ~isfield(options, 'SubdomainCycles');
options = budget_per_variable(options, n);
settings.budget = whole_option(options, 'MaxFunctionEvaluations', 20000, 2, flintmax, ...
  'tarvomin:badBudget');
settings.subdomain_cycles = whole_option(options, 'SubdomainCycles', 1, 1, intmax('int32'), ...
  'tarvomin:badSubdomainCycles');
settings.hybrid = hybrid_option(options);
settings.initial_points = initial_points_option(options, lb, ub);
settings.budget_limits = false;
global_budget = settings.budget;
if ~isempty(settings.hybrid)
  % The local finish counts inside the budget: it gets its share, and the
  % global search the rest.
  global_budget = max(2, settings.budget - round(settings.hybrid.share * settings.budget));
end
if has_budget
  [settings.refinement_cycles, cycles] = cycles_of(global_budget, settings.refinement_cycles);
  if ~isfield(options, 'SubdomainCycles') || cycles <= settings.subdomain_cycles
    settings.subdomain_cycles = cycles;
    settings.budget_limits = true;
  end
else
  settings.budget = Inf;
end
settings.resolution = resolution_option(options, lb, ub, n);
% The generator's outputs never depend on the top bit of its 32-bit state,
% so seeds s and s - 2^31 are the same search: 0 to 2^31 - 1 are the
% distinct ones.
settings.seed = whole_option(options, 'Seed', 1, 0, double(intmax('int32')), 'tarvomin:badSeed');
settings.objective_limit = -Inf;
if isfield(options, 'ObjectiveLimit')
  value = options.ObjectiveLimit;
  if ~is_real_number(value) || isnan(value)
    fail('tarvomin:badObjectiveLimit', 'option ObjectiveLimit must be a real number, not %s', ...
      describe(value));
  end
  settings.objective_limit = double(value);
end
settings.display = display_option(options);
settings.outfuns = handles_option(options, 'OutputFcn', 'tarvomin:badOutputFcn');
settings.plotfuns = handles_option(options, 'PlotFcn', 'tarvomin:badPlotFcn');
settings.starts = whole_option(options, 'Starts', 1, 1, ...
  double(intmax('int32')) - settings.seed + 1, 'tarvomin:badStarts');
settings.use_parallel = logical_option(options, 'UseParallel', 'tarvomin:badUseParallel');
settings.use_vectorized = logical_option(options, 'UseVectorized', 'tarvomin:badUseVectorized');
% [] leaves the number of parallel workers to the host.
settings.workers = [];
if isfield(options, 'Workers')
  settings.workers = whole_option(options, 'Workers', [], 1, double(intmax('int32')), ...
    'tarvomin:badWorkers');
end
settings.max_time = Inf;
if isfield(options, 'MaxTime')
  value = options.MaxTime;
  if ~is_real_number(value) || ~(value > 0)
    fail('tarvomin:badMaxTime', 'option MaxTime must be a positive number of seconds, not %s', ...
      describe(value));
  end
  settings.max_time = double(value);
end
[settings.max_stall_evaluations, settings.function_tolerance] = stall_options(options);
settings = known_points_in_budget(settings, has_budget, global_budget);
settings.checkpoint = checkpoint_option(options, settings);
require_default_scheme(settings.hybrid);
end

function options = budget_per_variable(options, n)
% optimset's defaults for other solvers give the budget as text, such as
% '200*numberofvariables': that one form is read, never run as code, and
% any other text refused.
if ~isfield(options, 'MaxFunctionEvaluations') || ~ischar(options.MaxFunctionEvaluations)
  return;
end
text = options.MaxFunctionEvaluations;
factor = regexpi(text, '^\s*(\d+(\.\d*)?(e[+-]?\d+)?)\s*\*\s*numberofvariables\s*$', 'tokens', ...
  'once');
wanted = sprintf(['option MaxFunctionEvaluations must be a whole number from 2 to %d or a text ' ...
  '''<number>*numberofvariables'''], flintmax);
if isempty(factor)
  fail('tarvomin:badBudget', '%s, not %s', wanted, describe(text));
end
budget = str2double(factor{1}) * n;
if budget ~= fix(budget) || budget < 2 || budget > flintmax
  fail('tarvomin:badBudget', '%s, not %s (%s for %d variables)', wanted, describe(text), ...
    exact_text(budget), n);
end
options.MaxFunctionEvaluations = budget;
end

function settings = known_points_in_budget(settings, has_budget, global_budget)
% The known points are evaluated once per call. With one start they count
% in the budget: the search runs the cycles it would run without them and
% ends that many evaluations early, so that it makes the same points up to
% there (a cycle fewer made the result worse on most benchmark problems).
% With several starts the budget is each start's, and the known points
% belong to none of them.
settings.search_evaluations = Inf;
known = size(settings.initial_points, 1);
settings.known_in_budget = known > 0 && has_budget && settings.starts == 1;
counted = known * settings.known_in_budget;
if isfield(settings.hybrid, 'lead_share')
  % The default scheme gives the search a sliver of the budget: the known
  % points come out of what its lead and the phases after the search share.
  settings.lead_room = settings.budget - global_budget - counted;
  if settings.known_in_budget && settings.lead_room < 2
    fail('tarvomin:badInitialPoints', ['option InitialPoints has %d points, but the budget must ' ...
      'leave the default scheme''s phases at least 2 of their %d evaluations'], known, ...
      settings.budget - global_budget);
  end
  return;
end
if ~settings.known_in_budget
  return;
end
if known > global_budget - 2
  fail('tarvomin:badInitialPoints', ['option InitialPoints has %d points, but the budget must ' ...
    'leave the search at least 2 of its %d evaluations'], known, global_budget);
end
settings.search_evaluations = global_budget - known;
end

function [evaluations, tolerance] = stall_options(options)
% The stall rule: off (Inf) unless MaxStallEvaluations is given.
evaluations = whole_option(options, 'MaxStallEvaluations', Inf, 1, Inf, ...
  'tarvomin:badMaxStallEvaluations');
tolerance = 1e-6;
if isfield(options, 'FunctionTolerance')
  tolerance = options.FunctionTolerance;
  if ~is_real_number(tolerance) || ~(tolerance >= 0) || ~isfinite(tolerance)
    fail('tarvomin:badFunctionTolerance', ...
      'option FunctionTolerance must be a finite real number, 0 or above, not %s', describe(tolerance));
  end
  tolerance = double(tolerance);
end
end

function value = logical_option(options, name, identifier)
value = false;
if ~isfield(options, name)
  return;
end
value = options.(name);
if ~islogical(value) || ~isscalar(value)
  fail(identifier, 'option %s must be true or false, not %s', name, describe(value));
end
end

function value = whole_option(options, name, default, lowest, highest, identifier)
value = default;
if ~isfield(options, name)
  return;
end
value = options.(name);
if ~is_real_number(value) || value ~= fix(value) || value < lowest || value > highest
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
  fail('tarvomin:badResolution', 'option Resolution must be positive and finite, but value %d is %s', ...
    bad, exact_text(value(bad)));
end
resolution = value .* ones(n, 1);
end

function display = display_option(options)
display = 'final';
if ~isfield(options, 'Display')
  return;
end
value = options.Display;
words = {'off', 'none', 'final', 'notify', 'iter'};
% Other solvers' '-detailed' words say more of the same: here they are the
% plain word.
plain = value;
if ischar(value) && any(strcmpi(value, strcat(words(3:end), '-detailed')))
  plain = value(1:end - numel('-detailed'));
end
if ~ischar(value) || ~any(strcmpi(plain, words))
  fail('tarvomin:badDisplay', ['option Display must be ''off'', ''none'', ''final'', ''notify'' ' ...
    'or ''iter'', not %s'], describe(value));
end
display = lower(plain);
if strcmp(display, 'none')
  display = 'off';
end
end

function handles = handles_option(options, name, identifier)
% A function handle or a cell array of them.
handles = {};
if ~isfield(options, name)
  return;
end
value = options.(name);
if isa(value, 'function_handle') && isscalar(value)
  handles = {value};
  return;
end
if iscell(value) && all(cellfun(@(f) isa(f, 'function_handle') && isscalar(f), value(:)'))
  handles = value(:)';
  return;
end
fail(identifier, 'option %s must be a function handle or a cell array of them, not %s', name, ...
  describe(value));
end
