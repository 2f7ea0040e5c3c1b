function test_tarvomin_bad_input_matrix()
% Every way a tarvomin call can be refused or fail, one row each, checked by
% its error identifier and followed in the same session by a correct call
% that must give the reference result. The identifiers come from tarvomin's m-files
% and the gateway's table, so a new one cannot be added without a row here.
tarvomin_test_setup();
have_nlopt = tarvomin_test_have_nlopt();
folder = tempname();
mkdir(folder);
cleanup = onCleanup(@() tarvomex_test_remove_folder(folder));
have_default = tarvomin_test_have_default();
rejected = [rejected_calls(); nlopt_rejected_calls(have_nlopt); checkpoint_rejected_calls(folder); ...
  default_rejected_calls(have_default)];
failing = [failing_calls(); vectorized_failing_calls(); nlopt_failing_calls(have_nlopt)];
direct = [direct_calls(); local_direct_calls(have_nlopt); cmaes_direct_calls(); surrogate_direct_calls(); ...
  batch_direct_calls()];
tarvomex_test_run('tarvomin bad-input matrix', {
  'each rejected call, before fun runs, then a correct call', @() run_rejected(rejected)
  'each failing fun or output function, then a correct call', @() run_failing(failing)
  'tarvomin_mex called directly refuses bad inputs', @() run_direct(direct)
  'a tarvomex search inside fun leaves the outer search as it was', @nested_tarvomex
  'every identifier has a row', @() every_identifier_covered([rejected(:, 1); failing(:, 2); direct(:, 1)], ...
    have_nlopt, have_default)
});
end

function call = with(varargin)
% A valid call of the search alone, whose fun records its points, with
% options added as pairs, which override the struct's.
call = @() tarvomin(@(x) tarvomin_test_log('fun', x), [-1 -1 -1], [1 1 1], ...
  struct('RefinementCycles', 5, 'SubdomainCycles', 3, 'Display', 'off', 'HybridFcn', 'none'), ...
  varargin{:});
end

function call = bounds(lb, ub)
call = @() tarvomin(@(x) tarvomin_test_log('fun', x), lb, ub, 'MaxFunEvals', 30, 'Display', 'off');
end

function call = fun_is(fun)
call = @() tarvomin(fun, [-1 -1 -1], [1 1 1], 'MaxFunEvals', 30, 'Display', 'off');
end

function rows = rejected_calls()
% Rows of {identifier, message pattern, call}. The pattern names the input
% or the option at fault.
f = @(x) tarvomin_test_log('fun', x);
lb = [-1 -1 -1];
ub = [1 1 1];
rows = {
  'tarvomin:inputCount',          'three inputs',        @() tarvomin()
  'tarvomin:inputCount',          'three inputs',        @() tarvomin(f)
  'tarvomin:inputCount',          'three inputs',        @() tarvomin(f, lb)
  'tarvomin:badFun',              'fun must be',         fun_is(42)
  'tarvomin:badFun',              'fun must be',         fun_is({f})
  'tarvomin:badFun',              'fun must be',         fun_is(['ab'; 'cd'])
  'tarvomin:badFun',              'fun must be',         fun_is(struct('f', f))
  'tarvomin:badFun',              'fun ''''',            fun_is('')
  'tarvomin:badFun',              'tarvomin_no_such_fn', fun_is('tarvomin_no_such_fn')
  'tarvomin:badFun',              'tarvomex_test_sphere.m', fun_is('tarvomex_test_sphere.m')
  'tarvomin:badFun',              'fun @tarvomin_no_such_fn names no function', fun_is(@tarvomin_no_such_fn)
  'tarvomin:badBounds',           '^tarvomin: lb .*single',  bounds(single(lb), ub)
  'tarvomin:badBounds',           '^tarvomin: ub .*not a 1-by-3 complex double$', bounds(lb, ub + 1i)
  'tarvomin:badBounds',           '^tarvomin: lb .*not a 1-by-3 sparse double$', bounds(sparse(lb), ub)
  'tarvomin:badBounds',           '^tarvomin: lb ',      bounds(int32(lb), ub)
  'tarvomin:badBounds',           '^tarvomin: lb ',      bounds(true(1, 3), ub)
  'tarvomin:badBounds',           '^tarvomin: lb .*not ''abc''$', bounds('abc', ub)
  'tarvomin:badBounds',           'not an 8-by-1 int8$', bounds(int8(zeros(8, 1)), ub)
  'tarvomin:badBounds',           'lb must not be empty', bounds([], [])
  'tarvomin:badBounds',           'lb must not be empty', bounds(zeros(0, 3), ub)
  'tarvomin:badBounds',           'lb must be finite.*element 2', bounds([-1 NaN -1], ub)
  'tarvomin:badBounds',           'ub must be finite.*element 3', bounds(lb, [1 1 Inf])
  'tarvomin:badBounds',           'lb must be finite',   bounds([-Inf -1 -1], ub)
  'tarvomin:badBounds',           'range .* element 3',  bounds([-1 -1 -realmax / 8], [1 1 realmax / 8])
  'tarvomin:badBounds',           'range .* element 1',  bounds(-realmax, realmax)
  'tarvomin:boundsMismatch',      '3 and 2',             bounds(lb, [1 1])
  'tarvomin:boundsMismatch',      '1 and 3',             bounds(0, ub)
  'tarvomin:boundsOrder',         'element 2',           bounds([0 2 0], [1 1 1])
  'tarvomin:boundsOrder',         'element 2 has lb = 1.0000000000000011 > ub = 1$', bounds([0 1 + 1e-15], [1 1])
  'tarvomin:badOptions',          'struct or name-value', @() tarvomin(f, lb, ub, {'Seed', 1})
  'tarvomin:badOptions',          'struct or name-value pairs, not double 5$', @() tarvomin(f, lb, ub, 5)
  'tarvomin:badOptions',          'struct or name-value pairs, not a 1-by-2 int32$', @() tarvomin(f, lb, ub, int32([1 2]))
  'tarvomin:badOptions',          'struct or name-value', @() tarvomin(f, lb, ub, struct('Seed', {1, 2}))
  'tarvomin:badOptions',          'option name 1',       @() tarvomin(f, lb, ub, 3, 4)
  'tarvomin:badOptions',          'option name 2',       @() tarvomin(f, lb, ub, 'Seed', 1, {'Display'}, 'off')
  'tarvomin:badOptions',          'option name 1',       @() tarvomin(f, lb, ub, ['ab'; 'cd'], 1)
  'tarvomin:oddOptions',          '''Seed'' has no value', @() tarvomin(f, lb, ub, 'Seed')
  'tarvomin:oddOptions',          'must come in pairs',  with('Seed', 1, 'Display')
  'tarvomin:oddOptions',          '3 arguments',         @() tarvomin(f, lb, ub, struct('Seed', 1), 'Display', 'off', 'Seed')
  'tarvomin:unknownOption',       '''NoSuchOption''',    with('NoSuchOption', 1)
  'tarvomin:unknownOption',       '''Seeds'' in the options struct', @() tarvomin(f, lb, ub, struct('Seeds', 2, 'Display', 'off'))
  'tarvomin:unknownOption',       '''TolX'' in the name-value pairs: tarvomin does not use it', with('TolX', 1e-6)
  'tarvomin:badBudget',           'or a text ''<number>\*numberofvariables'', not ''200\*n''', with('MaxFunEvals', '200*n')
  'tarvomin:unknownOption',       '''MaxIter''',         with('MaxIter', 10)
  'tarvomin:duplicateOption',     'PlotFcn is set twice in the name-value pairs, as ''PlotFcn'' and as ''PlotFcns''', ...
    with('PlotFcn', @tarvominplotbestf, 'PlotFcns', @tarvominplotbestf)
  'tarvomin:duplicateOption',     'Seed is set twice in the name-value pairs, as ''Seed'' and as ''seed''', with('Seed', 2, 'seed', 2)
  'tarvomin:duplicateOption',     'Seed is set twice in the options struct, as ''seed'' and as ''SEED''', ...
    @() tarvomin(f, lb, ub, struct('seed', 2, 'SEED', 3, 'Display', 'off'))
  'tarvomin:duplicateOption',     'MaxFunctionEvaluations is set twice in the options struct', ...
    @() tarvomin(f, lb, ub, struct('MaxFunEvals', 20, 'MaxFunctionEvaluations', 30), 'Display', 'off')
  'tarvomin:duplicateOption',     'set twice in the name-value pairs', ...
    @() tarvomin(f, lb, ub, struct('Seed', 2), 'Display', 'off', 'Seed', 3, 'SEED', 4)
  'tarvomin:badBudget',           'MaxFunctionEvaluations', with('MaxFunEvals', 1)
  'tarvomin:badBudget',           'MaxFunctionEvaluations', with('MaxFunctionEvaluations', 0)
  'tarvomin:badBudget',           'MaxFunctionEvaluations', with('MaxFunEvals', 2.5)
  'tarvomin:badBudget',           'MaxFunctionEvaluations', with('MaxFunEvals', -40)
  'tarvomin:badBudget',           'MaxFunctionEvaluations', with('MaxFunEvals', NaN)
  'tarvomin:badBudget',           'MaxFunctionEvaluations', with('MaxFunEvals', Inf)
  'tarvomin:badBudget',           'MaxFunctionEvaluations', with('MaxFunEvals', 4 * flintmax)
  'tarvomin:badBudget',           'MaxFunctionEvaluations', with('MaxFunEvals', [100 200])
  'tarvomin:badBudget',           'MaxFunctionEvaluations', with('MaxFunEvals', '100')
  'tarvomin:badBudget',           'not complex double 1\+2i$', with('MaxFunEvals', 1 + 2i)
  'tarvomin:badBudget',           'not double 9007199254740994$', with('MaxFunEvals', 2^53 + 2)
  'tarvomin:badBudget',           'not logical true$', with('MaxFunEvals', true)
  'tarvomin:badRefinementCycles', 'RefinementCycles',    with('RefinementCycles', 0)
  'tarvomin:badRefinementCycles', 'RefinementCycles',    with('RefinementCycles', 1.5)
  'tarvomin:badRefinementCycles', 'to 2147483647, not double 2147483648$', with('RefinementCycles', 2^31)
  'tarvomin:badRefinementCycles', 'not logical true$',   with('RefinementCycles', true)
  'tarvomin:badRefinementCycles', 'RefinementCycles',    with('RefinementCycles', {5})
  'tarvomin:badSubdomainCycles',  'SubdomainCycles',     with('SubdomainCycles', 0)
  'tarvomin:badSubdomainCycles',  'SubdomainCycles',     with('SubdomainCycles', -1)
  'tarvomin:badSubdomainCycles',  'SubdomainCycles',     with('SubdomainCycles', 2^31)
  'tarvomin:badSubdomainCycles',  'SubdomainCycles',     with('SubdomainCycles', [1 2])
  'tarvomin:badResolution',       'positive.*value 1',   with('Resolution', 0)
  'tarvomin:badResolution',       'positive.*value 2',   with('Resolution', [1e-3 -1e-3 1e-3])
  'tarvomin:badResolution',       'positive.*value 3',   with('Resolution', [1e-3 1e-3 NaN])
  'tarvomin:badResolution',       'positive.*value 1',   with('Resolution', Inf)
  'tarvomin:badResolution',       '3 real values',       with('Resolution', [1e-3 1e-3])
  'tarvomin:badResolution',       '3 real values',       with('Resolution', 'a')
  'tarvomin:badResolution',       '3 real values.*, not complex double 0.001\+0.001i$', with('Resolution', 1e-3 * (1 + 1i))
  'tarvomin:badResolution',       '3 real values.*, not a 1-by-1 sparse double$', with('Resolution', sparse(1e-3))
  'tarvomin:badResolution',       'value 2 is -1e-300$', with('Resolution', [1 -1e-300 1])
  'tarvomin:badSeed',             'Seed',                with('Seed', 2^31)
  'tarvomin:badSeed',             'Seed',                with('Seed', -2^31 - 1)
  'tarvomin:badSeed',             'from 0 to 2147483647, not double -1$', with('Seed', -1)
  'tarvomin:badSeed',             'from 0 to 2147483647', with('Seed', -2^31)
  'tarvomin:badSeed',             'not logical true$',   with('Seed', true)
  'tarvomin:badSeed',             'Seed',                with('Seed', 1.5)
  'tarvomin:badSeed',             'Seed',                with('Seed', NaN)
  'tarvomin:badSeed',             'Seed',                with('Seed', 'a')
  'tarvomin:badSeed',             'Seed',                with('Seed', [1 2])
  'tarvomin:badObjectiveLimit',   'ObjectiveLimit',      with('ObjectiveLimit', NaN)
  'tarvomin:badObjectiveLimit',   'ObjectiveLimit',      with('ObjectiveLimit', 'low')
  'tarvomin:badObjectiveLimit',   'ObjectiveLimit',      with('ObjectiveLimit', [0 1])
  'tarvomin:badObjectiveLimit',   'not complex double 0\+1i$', with('ObjectiveLimit', 1i)
  'tarvomin:badObjectiveLimit',   'not logical true$',   with('ObjectiveLimit', true)
  'tarvomin:badObjectiveLimit',   'ObjectiveLimit',      with('ObjectiveLimit', {0})
  'tarvomin:badDisplay',          'Display',             with('Display', 'loud')
  'tarvomin:badDisplay',          'Display',             with('Display', 1)
  'tarvomin:badDisplay',          'Display',             with('Display', {'iter'})
  'tarvomin:badOutputFcn',        'OutputFcn',           with('OutputFcn', 1)
  'tarvomin:badOutputFcn',        'OutputFcn',           with('OutputFcn', 'tarvomex_test_sphere')
  'tarvomin:badOutputFcn',        'OutputFcn',           with('OutputFcn', {@(x, v, s) false, 1})
  'tarvomin:badOutputFcn',        'OutputFcn',           with('OutputFcn', struct('f', 1))
  'tarvomin:badMaxTime',          'MaxTime',             with('MaxTime', 0)
  'tarvomin:badMaxTime',          'MaxTime',             with('MaxTime', -1)
  'tarvomin:badMaxTime',          'MaxTime',             with('MaxTime', NaN)
  'tarvomin:badMaxTime',          'MaxTime',             with('MaxTime', '10')
  'tarvomin:badMaxStallEvaluations', 'MaxStallEvaluations', with('MaxStallEvaluations', 0)
  'tarvomin:badMaxStallEvaluations', 'MaxStallEvaluations', with('MaxStallEvaluations', 2.5)
  'tarvomin:badMaxStallEvaluations', 'MaxStallEvaluations', with('MaxStallEvaluations', NaN)
  'tarvomin:badMaxStallEvaluations', 'not logical true$', with('MaxStallEvaluations', true)
  'tarvomin:badFunctionTolerance', 'FunctionTolerance',  with('FunctionTolerance', -1e-6)
  'tarvomin:badFunctionTolerance', 'FunctionTolerance',  with('TolFun', Inf)
  'tarvomin:badFunctionTolerance', 'FunctionTolerance',  with('FunctionTolerance', NaN)
  'tarvomin:badFunctionTolerance', 'FunctionTolerance',  with('TolFun', [1 2])
  'tarvomin:badMaxTime',          'MaxTime',             with('MaxTime', [1 2])
  'tarvomin:badMaxTime',          'not logical true$',   with('MaxTime', true)
  'tarvomin:badInitialPoints',    'InitialPoints .* 3 values per row', with('InitialPoints', [0 0])
  'tarvomin:badInitialPoints',    'InitialPoints .* 3 values per row', with('InitialPoints', zeros(3, 1))
  'tarvomin:badInitialPoints',    'InitialPoints .* 3 values per row', with('InitialPoints', zeros(2, 3, 2))
  'tarvomin:badInitialPoints',    'InitialPoints',       with('InitialPoints', single([0 0 0]))
  'tarvomin:badInitialPoints',    'InitialPoints',       with('InitialPoints', {[0 0 0]})
  'tarvomin:badInitialPoints',    'InitialPoints',       with('InitialPoints', [0 0 1i])
  'tarvomin:badInitialPoints',    'InitialPoints has 3 points', with('InitialPoints', zeros(3, 3), 'MaxFunEvals', 4)
  'tarvomin:initialPointOutside', 'point 2 .* element 3', with('InitialPoints', [0 0 0; 0 0 1.5])
  'tarvomin:initialPointOutside', 'point 1 .* element 1', with('InitialPoints', [NaN 0 0])
  'tarvomin:initialPointOutside', 'point 1 .* element 2', with('InitialPoints', [0 -Inf 0])
  'tarvomin:badStarts',           'Starts',              with('Starts', 0)
  'tarvomin:badStarts',           'Starts',              with('Starts', -2)
  'tarvomin:badStarts',           'Starts',              with('Starts', 1.5)
  'tarvomin:badStarts',           'Starts',              with('Starts', NaN)
  'tarvomin:badStarts',           'Starts',              with('Starts', Inf)
  'tarvomin:badStarts',           'Starts',              with('Starts', [2 3])
  'tarvomin:badStarts',           'Starts',              with('Starts', '2')
  'tarvomin:badStarts',           'Starts',              with('Starts', 2 + 1i)
  'tarvomin:badStarts',           'not logical true$',   with('Starts', true)
  'tarvomin:badStarts',           'Starts',              with('Seed', double(intmax('int32')), 'Starts', 2)
  'tarvomin:badStarts',           'Starts',              with('Seed', double(intmax('int32')) - 2, 'Starts', 4)
  'tarvomin:badStarts',           'Starts',              @() tarvomin(f, lb, ub, struct('Starts', 2, 'Seed', 2^31 - 1), 'Display', 'off')
  'tarvomin:badUseParallel',      'UseParallel',         with('Starts', 2, 'UseParallel', 1)
  'tarvomin:badUseParallel',      'UseParallel',         with('Starts', 2, 'UseParallel', 0)
  'tarvomin:badUseParallel',      'UseParallel',         with('Starts', 2, 'UseParallel', 'true')
  'tarvomin:badUseParallel',      'UseParallel',         with('Starts', 2, 'UseParallel', [true true])
  'tarvomin:badUseParallel',      'UseParallel',         with('Starts', 2, 'UseParallel', {true})
  'tarvomin:badUseParallel',      'UseParallel',         with('UseParallel', int8(1))
  'tarvomin:badUseVectorized',    'UseVectorized',       with('UseVectorized', 1)
  'tarvomin:badUseVectorized',    'UseVectorized',       with('UseVectorized', 'true')
  'tarvomin:badUseVectorized',    'UseVectorized',       with('Starts', 3, 'UseVectorized', [true false])
  'tarvomin:badUseVectorized',    'UseVectorized',       with('UseVectorized', {true})
  'tarvomin:badWorkers',          'Workers.*from 1',     with('Starts', 2, 'UseParallel', true, 'Workers', 0)
  'tarvomin:badWorkers',          'Workers',             with('Starts', 2, 'UseParallel', true, 'Workers', -1)
  'tarvomin:badWorkers',          'Workers',             with('Starts', 2, 'UseParallel', true, 'Workers', 1.5)
  'tarvomin:badWorkers',          'Workers',             with('Starts', 2, 'UseParallel', true, 'Workers', NaN)
  'tarvomin:badWorkers',          'Workers',             with('Starts', 2, 'UseParallel', true, 'Workers', Inf)
  'tarvomin:badWorkers',          'Workers',             with('Starts', 2, 'UseParallel', true, 'Workers', '2')
  'tarvomin:badWorkers',          'Workers',             with('Starts', 2, 'UseParallel', true, 'Workers', [1 2])
  'tarvomin:badWorkers',          'Workers',             with('Starts', 2, 'UseParallel', true, 'Workers', 2 + 1i)
  'tarvomin:badWorkers',          'Workers',             with('Workers', 0)
  'tarvomin:badHybridFcn',        'HybridFcn',           with('HybridFcn', 'fminbnd')
  'tarvomin:badHybridFcn',        'HybridFcn',           with('HybridFcn', @fminbnd)
  'tarvomin:badHybridFcn',        'HybridFcn',           with('HybridFcn', @(f, x0) fminsearch(f, x0))
  'tarvomin:badHybridFcn',        'HybridFcn',           with('HybridFcn', {@fminsearch, 5})
  'tarvomin:badHybridFcn',        'HybridFcn',           with('HybridFcn', {@fminsearch, optimset(), 1})
  'tarvomin:badHybridFcn',        'HybridFcn',           with('HybridFcn', {@fminsearch, struct('TolX', {1, 2})})
  'tarvomin:badHybridFcn',        'HybridFcn',           with('HybridFcn', {optimset(), @fminsearch})
  'tarvomin:badHybridFcn',        'HybridFcn',           with('HybridFcn', {{@fminsearch}})
  'tarvomin:badHybridFcn',        'HybridFcn',           with('HybridFcn', 1)
  'tarvomin:badHybridFcn',        'HybridFcn',           with('HybridFcn', true)
  'tarvomin:badHybridFcn',        'HybridFcn',           with('HybridFcn', struct('method', 'fminsearch'))
  'tarvomin:badPlotFcn',          'PlotFcn',             with('PlotFcn', 'tarvominplotbestf')
  'tarvomin:badPlotFcn',          'PlotFcn',             with('PlotFcn', 1)
  'tarvomin:badPlotFcn',          'PlotFcn',             with('PlotFcn', {@tarvominplotbestf, 'tarvominplotbestf'})
  'tarvomin:badPlotFcn',          'PlotFcn',             with('PlotFcns', struct('f', 1))
  'tarvomin:badPlotFcn',          'PlotFcn',             with('PlotFcn', {@(x, v, s) false; 2})
};
end

function rows = nlopt_rejected_calls(have_nlopt)
% The NLopt finish's options with NLopt; without it, its methods at all.
if have_nlopt
  rows = {
    'tarvomin:badHybridFcn', 'HybridFcn',            with('HybridFcn', 'cobyla')
    'tarvomin:badHybridFcn', 'HybridFcn',            with('HybridFcn', {'bobyqa', 5})
    'tarvomin:badHybridFcn', 'HybridFcn',            with('HybridFcn', {'sbplx', struct(), 1})
    'tarvomin:badHybridFcn', 'only MaxFunEvals, not TolX', with('HybridFcn', {'bobyqa', optimset('TolX', 1e-6)})
    'tarvomin:badHybridFcn', 'MaxFunEvals .* at least 1', with('HybridFcn', {'bobyqa', struct('MaxFunEvals', 0)})
    'tarvomin:badHybridFcn', 'MaxFunEvals .* at least 1', with('HybridFcn', {'sbplx', struct('MaxFunEvals', 2.5)})
    'tarvomin:badHybridFcn', 'MaxFunEvals .* at least 1', with('HybridFcn', {'bobyqa', struct('MaxFunEvals', '9')})
    'tarvomin:badHybridFcn', 'MaxFunEvals .* at least 1', with('HybridFcn', {'bobyqa', struct('MaxFunEvals', NaN)})
    'tarvomin:badHybridFcn', 'only NLopt''s methods .* not ''cobyla''', with('HybridFcn', {'bobyqa', 'cobyla'})
    'tarvomin:badHybridFcn', 'only NLopt''s methods .* not ''fminsearch''', with('HybridFcn', {'sbplx', 'bobyqa', 'fminsearch'})
    'tarvomin:badHybridFcn', 'HybridFcn',            with('HybridFcn', {'bobyqa', 'sbplx', 3})
  };
else
  rows = {
    'tarvomin:hybridUnavailable', 'HybridFcn ''bobyqa'' needs NLopt', with('HybridFcn', 'bobyqa')
    'tarvomin:hybridUnavailable', 'HybridFcn ''sbplx'' needs NLopt', with('HybridFcn', {'sbplx', struct('MaxFunEvals', 10)})
    'tarvomin:hybridUnavailable', 'HybridFcn ''bobyqa, sbplx'' needs NLopt', with('HybridFcn', {'bobyqa', 'sbplx'})
  };
end
end

function rows = default_rejected_calls(have_default)
% A build without NLopt refuses the default scheme, naming the setting
% that runs without it, before any evaluation.
rows = cell(0, 3);
if ~have_default
  f = @(x) tarvomin_test_log('fun', x);
  rows = {
    'tarvomin:defaultUnavailable', 'needs NLopt.*HybridFcn ''none''', ...
      @() tarvomin(f, [-1 -1 -1], [1 1 1], 'MaxFunEvals', 30, 'Display', 'off')
    'tarvomin:defaultUnavailable', 'HybridFcn ''none''', ...
      @() tarvomin(f, [-1 -1 -1], [1 1 1], 'MaxFunEvals', 30, 'Display', 'off', 'HybridFcn', [])
  };
end
end

function rows = nlopt_failing_calls(have_nlopt)
% Failures of fun in the NLopt finish, which begins after the 30
% evaluations of the global search.
rows = cell(0, 6);
if ~have_nlopt
  return;
end
for method = {'bobyqa', 'sbplx'}
  rows = [rows; {
    sprintf('fun errors in the %s finish', method{1}), 'my:finish', '^in the finish$', ...
      @(x) fail_at(x, 35, 'my:finish', 'in the finish'), {'HybridFcn', method{1}}, 35
    sprintf('fun returns [] in the %s finish', method{1}), 'tarvomin:badObjectiveResult', 'empty double', ...
      @(x) bad_at(x, 33, []), {'HybridFcn', method{1}}, 33
    sprintf('fun starts tarvomin in the %s finish', method{1}), 'tarvomin:nestedCall', ...
      '^tarvomin: cannot start a search', @(x) nested_at(x, 32), {'HybridFcn', method{1}}, 32
  }]; %#ok<AGROW>
end
end

function f = nested_at(x, call)
f = tarvomex_test_sphere(x);
if numel(tarvomin_test_log().fun) >= call
  f = nested_tarvomin(x);
end
end

function rows = local_direct_calls(have_nlopt)
% tarvomin_mex's local form reached directly with one thing wrong.
v = {'local', @tarvomex_test_sphere, [-2 -1 0], [3 2 4], [0 0 0], 5, 'bobyqa', [1 1 1], 50, ...
     [0 0 0], -Inf, Inf, [], 50};
with = @(k, value) [v(1:k - 1), {value}, v(k + 1:end)];
p = 'tarvomin:privateInputs';
rows = [finish_head_rows(v); {
  p, 1, with(6, '5')
  p, 1, with(7, 'newuoa')
  p, 1, with(7, 3)
  p, 1, with(8, [1 -1 1])
  p, 1, with(9, 0)
  p, 1, with(10, [0 -1 0])
  p, 1, with(11, NaN)
  p, 1, with(12, 0)
  p, 1, with(13, 3)
  p, 1, with(14, 0)
  p, 1, with(14, 2.5)
}];
end

function rows = cmaes_direct_calls()
% tarvomin_mex's CMA-ES form reached directly with one thing wrong in its
% settings (a damaged state is the gateway tests' and the checkpoint
% tests' business).
v = {'cmaes', 'start', [-2 -1 0], [3 2 4], [0 0 0], 0.1, 0.2, 1e-10, 1, false, 1};
with = @(k, value) [v(1:k - 1), {value}, v(k + 1:end)];
p = 'tarvomin:privateInputs';
rows = {
  p, 1, {'cmaes', 'jump', 1}
  p, 1, v(1:end - 1)
  p, 2, v
  p, 1, {'cmaes', 'ask'}
  p, 1, {'cmaes', 'run', 1, @tarvomex_test_sphere}
  p, 1, with(3, {-2, -1, 0})
  p, 1, with(4, [3 2])
  p, 1, with(4, [3 2 0])
  p, 1, with(5, [0 0 5])
  p, 1, with(6, 0)
  p, 1, with(7, 1.5)
  p, 1, with(8, NaN)
  p, 1, with(9, -1)
  p, 1, with(9, 0.5)
  p, 1, with(10, 'no')
  p, 1, with(11, -1)
};
% The run form, unwatched (13 inputs) or with a progress function and its
% interval (15): its inputs are read before its state, so any column will
% do for one.
state = zeros(305, 1);
r = {'cmaes', 'run', state, @tarvomex_test_sphere, [-2 -1 0], [3 2 4], [0 0 0], 3, 100, -Inf, Inf, ...
     false, Inf, [], 50};
with_run = @(k, value) [r(1:k - 1), {value}, r(k + 1:end)];
rows = [rows; {
  p, 1, r(1:14)
  p, 1, [r, {1}]
  p, 1, with_run(14, 3)
  p, 1, with_run(15, 0)
  p, 1, with_run(15, 0.5)
}];
end

function rows = surrogate_direct_calls()
% tarvomin_mex's surrogate form reached directly with one thing wrong in its
% settings or its batch size (a damaged state is the gateway tests'
% business).
v = {'surrogate', 'start', [-2 -1 0], [3 -1 4], 20, 0, 1};
with = @(k, value) [v(1:k - 1), {value}, v(k + 1:end)];
% The batch size and the run's other inputs are read before the state.
state = 1;
run = {'surrogate', 'run', state, @tarvomex_test_sphere, [-2 -1 0], [3 -1 4], [0 -1 0], Inf, 10, -Inf, Inf, ...
       false, Inf, 2};
p = 'tarvomin:privateInputs';
rows = {
  p, 1, {'surrogate', 'jump', 1}
  p, 1, v(1:end - 1)
  p, 2, v
  p, 1, {'surrogate', 'ask', state}
  p, 1, with(3, {-2, -1, 0})
  p, 1, with(4, [3 2])
  p, 1, with(4, [3 -2 4])
  p, 1, with(4, [3 -1 Inf])
  p, 1, with(5, 20.5)
  p, 1, with(6, -1)
  p, 1, with(7, -1)
  p, 2, {'surrogate', 'ask', state, 0}
  p, 2, {'surrogate', 'ask', state, 1.5}
  p, 5, [run(1:end - 1), {0}]
  p, 5, [run(1:3), {'tarvomex_test_sphere'}, run(5:end)]
};
end

function rows = batch_direct_calls()
% tarvomin_mex's batch form reached directly with one thing wrong.
v = {'batch', @tarvomex_test_sphere, [0 0 0], [1 2 3; 4 5 6], -Inf, Inf, false};
with = @(k, value) [v(1:k - 1), {value}, v(k + 1:end)];
p = 'tarvomin:privateInputs';
rows = {
  p, 1, v(1:end - 1)
  p, 3, v
  p, 1, with(2, 'tarvomex_test_sphere')
  p, 1, with(3, [])
  p, 1, with(4, [1 2; 3 4])
  p, 1, with(4, zeros(0, 3))
  p, 1, with(4, single([1 2 3]))
  p, 1, with(5, NaN)
  p, 1, with(6, 0)
  p, 1, with(7, 'yes')
};
end

function rows = finish_head_rows(v)
% What both finish forms refuse in the head they share (fun, lb, ub and the
% start), given a good call v: the form's name alone, an input too few, too
% many results, fun by name, ub below lb, a start outside the box.
with = @(k, value) [v(1:k - 1), {value}, v(k + 1:end)];
p = 'tarvomin:privateInputs';
rows = {
  p, 2, v(1)
  p, 1, v(1:end - 1)
  p, 6, v
  p, 1, with(2, 'tarvomex_test_sphere')
  p, 1, with(4, [3 2 -2])
  p, 1, with(5, [0 0 5])
};
end

function run_rejected(rows)
each_row(rows, @check_rejected);
end

function check_rejected(i, identifier, pattern, call)
what = sprintf('row %d (%s, /%s/)', i, identifier, pattern);
tarvomin_test_log('start', @tarvomex_test_sphere);
err = tarvomin_test_expect_failure(what, call, identifier, pattern);
% What the message says of a value reads as a phrase of its own.
assert(isempty(regexp(err.message, '\<an? an?\>|\<an? ''', 'once')), '%s: message "%s"', what, ...
  err.message);
calls = numel(tarvomin_test_log().fun);
assert(calls == 0, '%s: fun ran %d times before the refusal', what, calls);
end

function each_row(rows, check)
% Checks every row, also after one has failed, and fails with all of them.
failures = {};
for i = 1:size(rows, 1)
  try
    check(i, rows{i, :});
  catch failure
    failures{end + 1} = failure.message; %#ok<AGROW>
  end
end
if ~isempty(failures)
  error('%d of %d rows failed:\n%s', numel(failures), size(rows, 1), strjoin(failures, "\n"));
end
end

function f = fail_at(x, call, varargin)
% The sphere, until fun's call number `call`, which raises error(varargin{:}).
if numel(tarvomin_test_log().fun) >= call
  error(varargin{:});
end
f = tarvomex_test_sphere(x);
end

function f = bad_at(x, call, value)
% The sphere, until fun's call number `call`, which returns value.
f = tarvomex_test_sphere(x);
if numel(tarvomin_test_log().fun) >= call
  f = value;
end
end

function varargout = no_value(varargin)
% Returns nothing, whatever number of results is asked for.
end

function no_outputs(x) %#ok<INUSD>
end

function no_result(x, values, state) %#ok<INUSD>
% An output or plot function written without a result.
end

function f = nested_tarvomin(x)
f = tarvomin(@tarvomex_test_sphere, x, x + 1, 'MaxFunEvals', 10, 'Display', 'off');
end

function stop = nested_in_output_function(x, values, state) %#ok<INUSL>
stop = false;
if strcmp(state, 'iter')
  nested_tarvomin(zeros(1, 3));
end
end

function stop = fail_in_state(x, values, state, failing_state, varargin) %#ok<INUSL>
if strcmp(state, failing_state) && (~strcmp(state, 'iter') || values.iteration == 2)
  error(varargin{:});
end
stop = false;
end

function stop = answer_in_state(x, values, state, answering_state, answer) %#ok<INUSL>
stop = false;
if strcmp(state, answering_state)
  stop = answer;
end
end

function options = out(state, varargin)
% An output function that raises error(varargin{:}) in the given state.
options = {'OutputFcn', @(x, v, s) fail_in_state(x, v, s, state, varargin{:})};
end

function stop = unset_in_state(x, values, state, unset_state) %#ok<INUSL>
% Sets its result in every state but one, as an output function with a
% missing branch does.
if ~strcmp(state, unset_state)
  stop = false;
end
end

function options = unset(state)
options = {'OutputFcn', @(x, v, s) unset_in_state(x, v, s, state)};
end

function options = answer(state, value)
% An output function that returns value in the given state.
options = {'OutputFcn', @(x, v, s) answer_in_state(x, v, s, state, value)};
end

function rows = failing_calls()
% Rows of {what, identifier, message pattern, cost, options, evaluations
% before the failure}. fun records its points and returns cost(x); a cost
% of 'direct' makes the options' first value fun itself, whose error must
% reach the caller exactly as fun raises it when called directly. The
% identifier '' means none; '*' leaves it unchecked. Each search has 3
% cycles of 10 evaluations.
rows = {
  'fun errors with its own identifier', 'my:own:id', '^failed at call 3$', ...
    @(x) fail_at(x, 3, 'my:own:id', 'failed at call %d', 3), {}, 3
  'fun errors without identifier', '', '^no identifier given$', ...
    @(x) fail_at(x, 1, 'no identifier given'), {}, 1
  'fun errors in the last evaluation', 'last:one', '^the last$', ...
    @(x) fail_at(x, 30, 'last:one', 'the last'), {}, 30
  'fun takes no input', '*', 'called with too many inputs', 'direct', {@() 1}, []
  'fun has no output', '*', 'too many outputs', 'direct', {@no_outputs}, []
  'fun returns nothing', 'tarvomin:objectiveNoResult', '^tarvomin: fun returned no value$', ...
    'direct', {@no_value}, []
  'fun returns []', 'tarvomin:badObjectiveResult', 'empty double', @(x) [], {}, 1
  'fun returns a 0-by-3 array', 'tarvomin:badObjectiveResult', 'empty double', @(x) zeros(0, 3), {}, 1
  'fun returns an empty int8', 'tarvomin:badObjectiveResult', 'empty int8', @(x) int8([]), {}, 1
  'fun returns a row of two', 'tarvomin:badObjectiveResult', '1-by-2 double', @(x) [1 2], {}, 1
  'fun returns the point', 'tarvomin:badObjectiveResult', '1-by-3 double', @(x) x, {}, 1
  'fun returns a complex value', 'tarvomin:badObjectiveResult', 'complex', @(x) 1 + 2i, {}, 1
  'fun returns a complex 0i', 'tarvomin:badObjectiveResult', 'complex', @(x) complex(1, 0), {}, 1
  'fun returns text', 'tarvomin:badObjectiveResult', 'class char', @(x) 'abc', {}, 1
  'fun returns a cell', 'tarvomin:badObjectiveResult', 'class cell', @(x) {tarvomex_test_sphere(x)}, {}, 1
  'fun returns a struct', 'tarvomin:badObjectiveResult', 'class struct', @(x) struct('f', 1), {}, 1
  'fun returns a logical', 'tarvomin:badObjectiveResult', 'class logical', @(x) true, {}, 1
  'fun returns a handle', 'tarvomin:badObjectiveResult', 'class function_handle', @(x) @sin, {}, 1
  'fun returns [] at call 12', 'tarvomin:badObjectiveResult', 'empty double', @(x) bad_at(x, 12, []), {}, 12
  'fun starts tarvomin', 'tarvomin:nestedCall', '^tarvomin: cannot start a search', @nested_tarvomin, {}, 1
  'an output function starts tarvomin', 'tarvomin:nestedCall', '^tarvomin: cannot start a search', ...
    @tarvomex_test_sphere, {'OutputFcn', @nested_in_output_function}, 10
  'an output function errors at init', 'out:init', '^at init$', @tarvomex_test_sphere, out('init', 'out:init', 'at init'), 0
  'an output function errors at a cycle', 'out:iter', '^at cycle 2$', @tarvomex_test_sphere, ...
    out('iter', 'out:iter', 'at cycle %d', 2), 20
  'an output function errors at done', 'out:done', '^at done$', @tarvomex_test_sphere, out('done', 'out:done', 'at done'), 30
  'an output function errors without identifier', '', '^plain$', @tarvomex_test_sphere, out('iter', 'plain'), 20
  'a second output function errors', 'out:second', '^second$', @tarvomex_test_sphere, ...
    {'OutputFcn', {@(x, v, s) false, @(x, v, s) fail_in_state(x, v, s, 'iter', 'out:second', 'second')}}, 20
  'an output function returns a row at init', 'tarvomin:badOutputFcnResult', 'output function 1 .* 1-by-2 logical', ...
    @tarvomex_test_sphere, answer('init', [true false]), 0
  'an output function returns text at a cycle', 'tarvomin:badOutputFcnResult', 'output function 1 .* ''yes''', ...
    @tarvomex_test_sphere, answer('iter', 'yes'), 10
  'an output function returns a cell at done', 'tarvomin:badOutputFcnResult', 'a 1-by-1 cell', ...
    @tarvomex_test_sphere, answer('done', {true}), 30
  'an output function returns a complex value', 'tarvomin:badOutputFcnResult', 'must return true or false', ...
    @tarvomex_test_sphere, answer('iter', 1i), 10
  'the second output function returns []', 'tarvomin:badOutputFcnResult', 'output function 2 .* 0-by-0 double', ...
    @tarvomex_test_sphere, {'OutputFcn', {@(x, v, s) false, @(x, v, s) answer_in_state(x, v, s, 'iter', [])}}, 10
  'an output function returns nothing', 'tarvomin:badOutputFcnResult', ...
    'output function 1 \(.*no_value\) .* returned nothing at ''init''', @tarvomex_test_sphere, {'OutputFcn', @no_value}, 0
  'an output function has no result', 'tarvomin:badOutputFcnResult', ...
    'output function 1 \(.*no_result\) .* returned nothing at ''init''', @tarvomex_test_sphere, {'OutputFcn', @no_result}, 0
  'an output function leaves its result unset at a cycle', 'tarvomin:badOutputFcnResult', ...
    'output function 1 .* returned nothing at ''iter''', @tarvomex_test_sphere, unset('iter'), 10
  'an output function leaves its result unset at done', 'tarvomin:badOutputFcnResult', ...
    'output function 1 .* returned nothing at ''done''', @tarvomex_test_sphere, unset('done'), 30
  'a plot function returns nothing', 'tarvomin:badOutputFcnResult', ...
    'plot function 1 \(.*no_result\) .* returned nothing at ''init''', @tarvomex_test_sphere, {'PlotFcn', @no_result}, 0
  'an output function returns NaN at init', 'tarvomin:badOutputFcnResult', 'output function 1 .* double NaN', ...
    @tarvomex_test_sphere, answer('init', NaN), 0
  'an output function returns NaN at a cycle', 'tarvomin:badOutputFcnResult', 'output function 1 .* double NaN', ...
    @tarvomex_test_sphere, answer('iter', NaN), 10
  'an output function returns NaN at done', 'tarvomin:badOutputFcnResult', 'output function 1 .* double NaN', ...
    @tarvomex_test_sphere, answer('done', NaN), 30
  'a plot function returns a single NaN', 'tarvomin:badOutputFcnResult', 'plot function 1 .* single NaN', ...
    @tarvomex_test_sphere, {'PlotFcn', @(x, v, s) answer_in_state(x, v, s, 'iter', single(NaN))}, 10
};
end

function rows = vectorized_failing_calls()
% A vectorised fun that fails, in the rows of failing_calls: its
% evaluations count the calls of fun, 2 points each with one start and 6
% with three.
v = {'UseVectorized', true};
v3 = {'UseVectorized', true, 'Starts', 3};
rows = {
  'vectorised fun errors at call 4', 'my:rows', '^rows failed$', ...
    @(X) rows_fail_at(X, 4, 'my:rows', 'rows failed'), v3, 4
  'vectorised fun returns one cost for two points', 'tarvomin:badObjectiveResult', ...
    'returned a 1-by-1 double array for 2 points; it must return 2 ', @(X) 1, v, 1
  'vectorised fun returns a cost too many', 'tarvomin:badObjectiveResult', ...
    '3-by-1 double array for 2 points', @(X) [tarvomin_test_rows_sphere(X); 1], v, 1
  'vectorised fun returns a matrix', 'tarvomin:badObjectiveResult', '6-by-3 double array for 6 points', ...
    @(X) X, v3, 1
  'vectorised fun returns costs as a 1-by-1-by-2 array', 'tarvomin:badObjectiveResult', ...
    '1-by-1-by-2 double array for 2 points', @(X) reshape(tarvomin_test_rows_sphere(X), 1, 1, 2), v, 1
  'vectorised fun returns [] at call 5', 'tarvomin:badObjectiveResult', 'empty double array for 6 points', ...
    @(X) rows_bad_at(X, 5, []), v3, 5
  'vectorised fun returns complex costs', 'tarvomin:badObjectiveResult', '2-by-1 complex double', ...
    @(X) tarvomin_test_rows_sphere(X) + 1i, v, 1
  'vectorised fun returns a logical column', 'tarvomin:badObjectiveResult', 'class logical', ...
    @(X) true(size(X, 1), 1), v, 1
  'vectorised fun returns a cell', 'tarvomin:badObjectiveResult', 'class cell', ...
    @(X) num2cell(tarvomin_test_rows_sphere(X)), v, 1
  'vectorised fun returns text', 'tarvomin:badObjectiveResult', 'class char', @(X) 'ab', v, 1
  'vectorised fun returns nothing', 'tarvomin:objectiveNoResult', '^tarvomin: fun returned no value$', ...
    'direct', {@no_value, 'UseVectorized', true}, []
  'vectorised fun starts tarvomin', 'tarvomin:nestedCall', '^tarvomin: cannot start a search', ...
    @(X) nested_tarvomin(X(1, :)) * ones(size(X, 1), 1), v3, 1
  'vectorised fun returns two costs in the local finish', 'tarvomin:badObjectiveResult', ...
    '1-by-2 double', @(X) rows_bad_at(X, 16, [1 2]), {'UseVectorized', true, 'HybridFcn', @fminsearch}, 16
};
end

function f = rows_fail_at(X, call, varargin)
if numel(tarvomin_test_log().fun) >= call
  error(varargin{:});
end
f = tarvomin_test_rows_sphere(X);
end

function f = rows_bad_at(X, call, value)
f = tarvomin_test_rows_sphere(X);
if numel(tarvomin_test_log().fun) >= call
  f = value;
end
end

function run_failing(rows)
each_row(rows, @check_failing);
end

function check_failing(i, what, identifier, pattern, cost, options, evaluations)
what = sprintf('row %d (%s)', i, what);
tarvomin_test_log('start', cost);
box = {[-1 -1 -1], [1 1 1]};
search = {'RefinementCycles', 5, 'SubdomainCycles', 3, 'Display', 'off'};
if ischar(cost)
  fun = options{1};
  options = tarvomin_test_alone([search, options(2:end)]);
  call = @() tarvomin(fun, box{:}, options{:});
else
  options = tarvomin_test_alone([search, options]);
  call = @() tarvomin(@(x) tarvomin_test_log('fun', x), box{:}, options{:});
end
err = tarvomin_test_expect_failure(what, call, '', pattern);
if ~strcmp(identifier, '*')
  assert(strcmp(err.identifier, identifier), '%s: identifier "%s", expected "%s" (message "%s")', ...
    what, err.identifier, identifier, err.message);
end
if ischar(cost)
  % What fun raises by itself, with the same message and identifier.
  try
    value = fun(zeros(1, 3)); %#ok<NASGU>
    own = [];
  catch own
  end
  if ~isempty(own) && ~strncmp(identifier, 'tarvomin:', 9)
    assert(strcmp(err.message, own.message) && strcmp(err.identifier, own.identifier), ...
      '%s: the error reached the caller as [%s] "%s", fun raises [%s] "%s"', what, ...
      err.identifier, err.message, own.identifier, own.message);
  end
else
  calls = numel(tarvomin_test_log().fun);
  assert(calls == evaluations, '%s: fun ran %d times, expected %d', what, calls, evaluations);
end
end

function v = direct_inputs()
% tarvomin_mex's inputs for the reference search, as tarvomin passes them.
v = {@tarvomex_test_sphere, [-2 -1 0], [3 2 4], 1e-3 * ones(3, 1), 5, 3, 7, -Inf, Inf, [], false, false, Inf};
end

function rows = checkpoint_rejected_calls(folder)
% The checkpoint options, and checkpoint files that are refused before fun
% runs: one of another problem, one that is no checkpoint, one that cannot
% be written.
f = @(x) tarvomin_test_log('fun', x);
lb = [-1 -1 -1];
ub = [1 1 1];
other = fullfile(folder, 'other.mat');
tarvomin(@tarvomex_test_sphere, lb, ub, 'MaxFunEvals', 30, 'Display', 'off', 'CheckpointFile', other, ...
  'HybridFcn', 'none');
text = fullfile(folder, 'text.mat');
handle = fopen(text, 'w');
fprintf(handle, 'not a checkpoint\n');
fclose(handle);
checkpoint = @(file, varargin) @() tarvomin(f, lb, ub, struct('MaxFunEvals', 30, 'Display', 'off', ...
  'HybridFcn', 'none'), 'CheckpointFile', file, varargin{:});
rows = {
  'tarvomin:badCheckpointFile',     'CheckpointFile must be a file name, a char row, not double 5$', with('CheckpointFile', 5)
  'tarvomin:badCheckpointFile',     'CheckpointFile must be a file name', with('CheckpointFile', ['ab'; 'cd'])
  'tarvomin:badCheckpointFile',     'CheckpointFile must be a file name', with('CheckpointFile', {'a.mat'})
  'tarvomin:badCheckpointFile',     'CheckpointFile must be a file name', with('CheckpointFile', ['a' char(0)])
  'tarvomin:badCheckpointInterval', 'CheckpointInterval must be a number of seconds, 0 or more, not double -1$', with('CheckpointInterval', -1)
  'tarvomin:badCheckpointInterval', 'CheckpointInterval must be', with('CheckpointInterval', NaN)
  'tarvomin:badCheckpointInterval', 'CheckpointInterval must be', with('CheckpointInterval', true)
  'tarvomin:badCheckpointInterval', 'CheckpointInterval must be', with('CheckpointInterval', [1 2])
  'tarvomin:badCheckpointInterval', 'CheckpointInterval must be', with('CheckpointInterval', '10')
  'tarvomin:checkpointVectorized',  'CheckpointFile cannot be used with UseVectorized', ...
    with('CheckpointFile', fullfile(folder, 'v.mat'), 'UseVectorized', true)
  'tarvomin:checkpointMismatch',    'was written for MaxFunctionEvaluations 30, not 40', ...
    checkpoint(other, 'MaxFunEvals', 40)
  'tarvomin:checkpointMismatch',    'was written for Seed 1, not 2', checkpoint(other, 'Seed', 2)
  'tarvomin:badCheckpoint',         'text.mat'' cannot be read as a MAT-file', checkpoint(text)
  'tarvomin:checkpointUnwritable',  'cannot write the checkpoint file .*no folder.*No such file or directory$', ...
    checkpoint(fullfile(folder, 'no folder', 'c.mat'))
  'tarvomin:checkpointInUse',       'held.mat'' is in use by process 1 on .*held.mat.lock', ...
    checkpoint(held_by_init(folder))
};
end

function file = held_by_init(folder)
% A checkpoint file whose lock names a process of this host that is always
% there: the first process, init.
file = fullfile(folder, 'held.mat');
handle = fopen([file '.lock'], 'w');
fprintf(handle, '%s 1\n', gethostname());
fclose(handle);
end

function rows = direct_calls()
% Rows of {identifier, number of results, inputs}: tarvomin_mex reached
% directly, with one thing wrong in a valid list of inputs.
v = direct_inputs();
with = @(k, value) [v(1:k - 1), {value}, v(k + 1:end)];
p = 'tarvomin:privateInputs';
% A resumable search from a (malformed) saved state.
r = {0, 0, [], 1:10, [0 0 0 0], []};
resumable = @(k, value) [r(1:k - 1), {value}, r(k + 1:end)];
rows = {
  p, 1, {}
  p, 1, v(1:12)
  p, 1, [v, {1}]
  p, 6, v
  p, 1, with(1, 'tarvomex_test_sphere')
  p, 1, with(1, {@tarvomex_test_sphere})
  p, 1, with(1, [])
  p, 1, with(2, [])
  p, 1, with(2, single([-2 -1 0]))
  p, 1, with(2, {-2, -1, 0})
  p, 1, with(3, [3 2])
  p, 1, with(3, [3 2 4] + 1i)
  p, 1, with(4, sparse(1e-3 * ones(3, 1)))
  p, 1, with(4, 1e-3)
  p, 1, with(4, int32([1 1 1]))
  p, 1, with(3, [3 2 -2])
  p, 1, with(3, [3 2 Inf])
  p, 1, with(2, [NaN -1 0])
  p, 1, [{v{1}, [-2 -1 -realmax], [3 2 realmax]}, v(4:end)]
  p, 1, with(5, 0)
  p, 1, with(5, 2.5)
  p, 1, with(5, 2^31)
  p, 1, with(5, [5 5])
  p, 1, with(6, NaN)
  p, 1, with(6, -3)
  p, 1, with(7, 2^31)
  p, 1, with(7, -2^31 - 1)
  p, 1, with(7, 0.5)
  p, 1, with(7, 'a')
  p, 1, with(8, [0 0])
  p, 1, with(8, {0})
  p, 1, with(9, 0)
  p, 1, with(9, -Inf)
  p, 1, with(9, NaN)
  p, 1, with(10, 3)
  p, 1, with(10, {@(varargin) false})
  p, 1, with(10, 'tarvomex_test_sphere')
  p, 1, with(11, [true true])
  p, 1, with(11, {})
  p, 1, with(12, 'ab')
  p, 1, with(12, struct())
  p, 1, with(13, 0)
  p, 1, with(13, 2.5)
  p, 1, with(13, NaN)
  % The starts-in-step form: one seed per start.
  p, 1, [{'vectorized'}, v(1:12)]
  p, 6, [{'vectorized'}, v]
  p, 1, [{'vectorized'}, with(7, [])]
  p, 1, [{'vectorized'}, with(7, [1 2.5])]
  p, 1, [{'vectorized'}, with(7, [1 2^31])]
  p, 1, [{'vectorized'}, with(7, int32([1 2]))]
  p, 1, [{'vectorized'}, with(7, [1 NaN])]
  p, 1, [{'vectorized'}, with(1, 'tarvomex_test_sphere')]
  p, 1, [{'vectorized'}, with(13, 0)]
  % The resumable form: the search's inputs, then the interval, when the
  % first checkpoint is due, the writer and the state to go on from.
  p, 1, [{'resumable'}, v]
  p, 9, [{'resumable'}, v, r]
  p, 1, [{'resumable'}, v, resumable(1, -1)]
  p, 1, [{'resumable'}, v, resumable(2, NaN)]
  p, 1, [{'resumable'}, v, resumable(3, 'writer')]
  p, 1, [{'resumable'}, v, resumable(4, 256)]
  p, 1, [{'resumable'}, v, resumable(4, [1 2.5])]
  p, 1, [{'resumable'}, v, resumable(4, uint8([1 2]))]
  p, 1, [{'resumable'}, with(13, 0), r]
  % The commit form: the written file and the checkpoint it replaces.
  p, 1, {'commit', 'a.part'}
  p, 1, {'commit', 'a.part', 5}
  p, 1, {'commit', ['ab'; 'cd'], 'a'}
  p, 1, {'commit', 'a.part', 'a', 'b'}
  % The lock forms: the lock file and the checkpoint it keeps; the lock file.
  p, 0, {'lock', 'a.lock'}
  p, 1, {'lock', 'a.lock', 'a'}
  p, 0, {'lock', 'a.lock', 5}
  p, 0, {'lock', ['ab'; 'cd'], 'a'}
  p, 0, {'unlock'}
  p, 1, {'unlock', 'a.lock'}
  p, 0, {'unlock', 5}
};
end

function run_direct(rows)
% Private functions are found only from their parent folder's functions:
% a copy of the MEX in a folder of its own is a public function.
global tarvomin_test_reference
source = fullfile(fileparts(which('tarvomin')), 'private', ['tarvomin_mex.' mexext()]);
folder = tempname();
mkdir(folder);
cleanup = onCleanup(@() drop_copy(folder));
[copied, message] = copyfile(source, folder);
assert(copied, 'cannot copy %s to %s: %s', source, folder, message);
addpath(folder);
assert(exist('tarvomin_mex') == 3, 'the copy of tarvomin_mex is not found: %s', which('tarvomin_mex'));
for i = 1:size(rows, 1)
  [identifier, results, inputs] = rows{i, :};
  what = sprintf('row %d (%d inputs, %d results)', i, numel(inputs), results);
  err = tarvomin_test_expect_failure(what, @() call_direct(results, inputs), identifier, ...
    '^tarvomin_mex: tarvomin_mex is tarvomin''s own: call tarvomin instead');
  assert(~isempty(strfind(err.message, '(input')) || ~isempty(regexp(err.message, 'it (takes|gives)', 'once')), ...
    '%s: the message names no input: %s', what, err.message);
end
% Valid inputs run the reference search, and progress handles that give
% no usable answer, or fail, end cleanly.
v = direct_inputs();
[fval, x, funccount, iterations, reason] = tarvomin_mex(v{:});
ref = tarvomin_test_reference;
assert(isequal({fval, x, funccount, iterations, reason}, {ref.fval, ref.x, ref.output.funcCount, ...
  ref.output.iterations, 0}), 'called directly: cost %.17g at %s, %d evaluations, %d cycles, reason %d', ...
  fval, mat2str(x, 17), funccount, iterations, reason);
for progress = {@no_value, @(varargin) {1}, @(varargin) 'yes', @(varargin) [1 1]}
  v(10:12) = {progress{1}, true, true};
  [fval, x] = tarvomin_mex(v{:});
  assert(isequal({fval, x}, {ref.fval, ref.x}), 'progress %s changed the search', func2str(progress{1}));
end
for progress = {@(varargin) error('progress:id', 'progress failed'), @() false, @sin}
  v(10:12) = {progress{1}, true, false};
  tarvomin_test_expect_failure(sprintf('progress %s', func2str(progress{1})), ...
    @() tarvomin_mex(v{:}), '', '');
end
end

function call_direct(results, inputs)
out = cell(1, results);
[out{:}] = tarvomin_mex(inputs{:});
end

function drop_copy(folder)
clear('tarvomin_mex');
tarvomex_test_remove_folder(folder);
end

function f = cost_with_tarvomex(x)
% The sphere, after a whole tarvomex search of its own; each inner result
% is kept to compare with the same search run alone.
global tarvomin_test_inner
[c, p, e] = tarvomex([-1 -1], [1 1], [1e-3 1e-3], 2, 3, 11, -Inf);
tarvomin_test_inner{end + 1} = {c, p, e};
f = tarvomex_test_sphere(x);
end

function stop = output_with_tarvomex(x, values, state) %#ok<INUSD>
cost_with_tarvomex(0);
stop = false;
end

function nested_tarvomex()
global tarvomin_test_inner
tarvomin_test_log('start', @tarvomex_test_sphere);
[c, p, e] = tarvomex([-1 -1], [1 1], [1e-3 1e-3], 2, 3, 11, -Inf);
alone = {c, p, e};
options = {[-2 -1 0], [3 2 4], 'RefinementCycles', 5, 'SubdomainCycles', 4, 'Seed', 3, 'Display', 'off', ...
  'HybridFcn', 'none'};
[x, fval, exitflag, output] = tarvomin(@tarvomex_test_sphere, options{:});
expected = {x, fval, exitflag, output};
runs = {
  'inside fun',                @cost_with_tarvomex, {}, 40
  'inside an output function', @tarvomex_test_sphere, {'OutputFcn', @output_with_tarvomex}, 6
};
for i = 1:size(runs, 1)
  [what, fun, extra, inner_runs] = runs{i, :};
  tarvomin_test_inner = {};
  [x, fval, exitflag, output] = tarvomin(fun, options{:}, extra{:});
  assert(isequal({x, fval, exitflag, output}, expected), ...
    '%s: cost %.17g at %s after %d evaluations; without the inner searches %.17g at %s after %d', ...
    what, fval, mat2str(x, 17), output.funcCount, expected{2}, mat2str(expected{1}, 17), ...
    expected{4}.funcCount);
  assert(numel(tarvomin_test_inner) == inner_runs, '%s: %d inner searches ran, expected %d', what, ...
    numel(tarvomin_test_inner), inner_runs);
  differ = find(~cellfun(@(r) isequal(r, alone), tarvomin_test_inner), 1);
  if ~isempty(differ)
    error('%s: inner search %d gave cost %.17g, run alone %.17g', what, differ, ...
      tarvomin_test_inner{differ}{1}, alone{1});
  end
end
tarvomin_test_expect_recovery('the searches with inner tarvomex searches');
end

function every_identifier_covered(covered, have_nlopt, have_default)
% Two cannot arise in this host: the objectiveFailed and outputFcnFailed
% wrappers are the MATLAB build's; hybridUnavailable arises only without
% NLopt, and defaultUnavailable only without NLopt.
unreachable = {'tarvomin:objectiveFailed', 'tarvomin:outputFcnFailed'};
if have_nlopt
  unreachable{end + 1} = 'tarvomin:hybridUnavailable';
end
if have_default
  unreachable{end + 1} = 'tarvomin:defaultUnavailable';
end
here = fileparts(mfilename('fullpath'));
gateway = fullfile(here, '..', '..', 'gateway');
private_files = dir(fullfile(gateway, 'private', '*.m'));
sources = [{fullfile(gateway, 'error_ids.h'), fullfile(gateway, 'tarvomin.m')}, ...
           strcat(fullfile(gateway, 'private', filesep()), {private_files.name})];
identifiers = {};
for i = 1:numel(sources)
  assert(exist(sources{i}, 'file') == 2, 'no %s', sources{i});
  identifiers = [identifiers, regexp(fileread(sources{i}), 'tarvomin:[a-zA-Z]+', 'match')]; %#ok<AGROW>
end
identifiers = unique(identifiers);
assert(numel(identifiers) >= 20, 'only %d identifiers read from %s', numel(identifiers), ...
  strjoin(sources, ', '));
missing = setdiff(identifiers, [covered(:)', unreachable]);
assert(isempty(missing), 'identifiers without a row: %s', strjoin(missing, ', '));
end
