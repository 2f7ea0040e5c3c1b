function hybrid = hybrid_option(options)
% [] for none, or the local methods (one, or NLopt's methods in turn), their
% options and their share of the budget.
if ~isfield(options, 'HybridFcn')
  hybrid = default_scheme();
  return;
end
hybrid = [];
value = options.HybridFcn;
if ischar(value) && strcmpi(value, 'none')
  return;
end
if is_method_list(value)
  hybrid = nlopt_list_option(value);
  return;
end
method = value;
method_options = struct();
if iscell(value) && any(numel(value) == [1 2])
  method = value{1};
  if numel(value) == 2
    method_options = value{2};
  end
end
if isa(method, 'function_handle') && isscalar(method)
  method = func2str(method);
elseif ischar(method) && isrow(method)
  % Names are words here, matched whatever their case, as option names are.
  method = lower(method);
end
nlopt_methods = NLOPT_METHODS();
if ~ischar(method) || ~any(strcmp(method, [{'fminsearch'}, nlopt_methods])) || ...
    ~(isstruct(method_options) && isscalar(method_options))
  fail('tarvomin:badHybridFcn', ['option HybridFcn must be [], @fminsearch, ''fminsearch'', ' ...
    '%s, one of them with options in a cell, {@fminsearch, optimset(...)} or ' ...
    '{''bobyqa'', struct(''MaxFunEvals'', n)}, or a list of NLopt''s methods, ' ...
    '{''bobyqa'', ''sbplx''}, not %s'], ...
    strjoin(strcat('''', nlopt_methods, ''''), ', '), describe(value));
end
share = HYBRID_LOCAL_SHARE();
methods = {method};
if ~strcmp(method, 'fminsearch')
  method_options = nlopt_options(method_options);
  require_nlopt(method);
  share = nlopt_setting(method, 2);
end
hybrid = struct('methods', {methods}, 'options', method_options, 'share', share);
end

function yes = is_method_list(value)
% Two or more names in a cell: a list of NLopt's methods, each finish
% running them in turn (a method may come back: it starts again from the
% best point so far).
yes = iscell(value) && numel(value) >= 2 && all(cellfun(@(m) ischar(m) && isrow(m), value(:)'));
end

function hybrid = nlopt_list_option(value)
% A finish of NLopt's methods one after another, each from the best point
% of the one before; the share of the budget and the phases are those of
% the first.
methods = lower(value(:)');
nlopt_methods = NLOPT_METHODS();
given = value(:)';
unknown = given(~ismember(methods, nlopt_methods));
if ~isempty(unknown)
  fail('tarvomin:badHybridFcn', ['a list of methods in HybridFcn takes only NLopt''s methods ' ...
    '%s, not ''%s'''], strjoin(strcat('''', nlopt_methods, ''''), ', '), unknown{1});
end
require_nlopt(strjoin(methods, ', '));
hybrid = struct('methods', {methods}, 'options', struct(), ...
                'share', nlopt_setting(methods{1}, 2));
end

function require_nlopt(method)
if ~tarvomin_mex('local')
  fail('tarvomin:hybridUnavailable', ['HybridFcn ''%s'' needs NLopt, which this build of ' ...
    'tarvomin was made without: install NLopt (Debian and Ubuntu: libnlopt-dev; Fedora: ' ...
    'NLopt-devel; Homebrew: nlopt) and build tarvomin again; see docs/building.md. ' ...
    'HybridFcn @fminsearch needs nothing more.'], method);
end
end

function options = nlopt_options(given)
% The options of an NLopt finish: only MaxFunEvals (or
% MaxFunctionEvaluations), a cap on its evaluations; fields holding [] are
% not set, as in optimset's structs.
options = struct();
names = fieldnames(given);
for i = 1:numel(names)
  value = given.(names{i});
  if isempty(value)
    continue;
  end
  if ~any(strcmpi(names{i}, {'MaxFunEvals', 'MaxFunctionEvaluations'}))
    fail('tarvomin:badHybridFcn', ['the options of an NLopt finish in HybridFcn take only ' ...
      'MaxFunEvals, not %s'], names{i});
  end
  if ~is_real_number(value) || value ~= fix(value) || ~(value >= 1)
    fail('tarvomin:badHybridFcn', ['option MaxFunEvals of the NLopt finish in HybridFcn must ' ...
      'be a whole number of at least 1, not %s'], describe(value));
  end
  options.MaxFunEvals = double(value);
end
end

function share = HYBRID_LOCAL_SHARE()
% The share of the budget that the local finish gets (measured in
% bench/hybrid/: 0.3 solved the most runs at 2,000 and 20,000 evaluations).
share = 0.3;
end
