function [options, not_used] = read_options(arguments)
% The options as a struct of the names the caller set, spelled as below: a
% struct, name-value pairs, or a struct followed by pairs that override it.
% not_used names the struct's fields that are other solvers' options
% (other_solver_options), which tarvomin leaves out.
options = struct();
not_used = {};
if isempty(arguments)
  return;
end
names = {};
values = {};
pairs = arguments;
given = arguments{1};
if isstruct(given) && isscalar(given)
  names = fieldnames(given)';
  values = struct2cell(given)';
  pairs = arguments(2:end);
elseif numel(arguments) == 1 && isempty(given) && isnumeric(given)
  return;
elseif numel(arguments) == 1 && ~ischar(given)
  fail('tarvomin:badOptions', ...
    'options must be a struct or name-value pairs, not %s', describe(given));
end
if numel(pairs) == 1 && ischar(pairs{1})
  fail('tarvomin:oddOptions', 'option ''%s'' has no value', pairs{1});
end
if mod(numel(pairs), 2) ~= 0
  fail('tarvomin:oddOptions', ...
    'options given as name-value pairs must come in pairs, but there are %d arguments', ...
    numel(pairs));
end
for i = 1:2:numel(pairs)
  if ~ischar(pairs{i}) || ~isrow(pairs{i})
    fail('tarvomin:badOptions', 'option name %d must be a char row, not %s', (i + 1) / 2, ...
      describe(pairs{i}));
  end
end
% The pairs override the struct's fields; within each, an option set twice
% is refused, since which of the two was meant cannot be told.
[options, not_used] = set_options(options, names, values, 'in the options struct');
from_pairs = struct();
from_pairs = set_options(from_pairs, pairs(1:2:end), pairs(2:2:end), 'in the name-value pairs');
for name = fieldnames(from_pairs)'
  options.(name{1}) = from_pairs.(name{1});
end
end

function [options, not_used] = set_options(options, names, values, where)
% The options of one struct or one list of pairs; [] counts as not set.
% Another solver's option is left out of a struct, which may have been
% made for that solver; given by name to tarvomin it is a mistake.
known = option_names();
given_as = struct();
not_used = {};
for i = 1:numel(names)
  k = find(strcmpi(names{i}, known(:, 1)), 1);
  if isempty(values{i})
    continue;
  end
  if isempty(k)
    elsewhere = any(strcmpi(names{i}, other_solver_options()));
    if elsewhere && strcmp(where, 'in the options struct')
      not_used{end + 1} = names{i}; %#ok<AGROW>
      continue;
    end
    refuse_unknown(names{i}, where, elsewhere);
  end
  option = known{k, 2};
  if isfield(given_as, option)
    fail('tarvomin:duplicateOption', ['option %s is set twice %s, as ''%s'' and as ''%s''; ' ...
      'set it once'], option, where, given_as.(option), names{i});
  end
  given_as.(option) = names{i};
  options.(option) = values{i};
end
end

function refuse_unknown(name, where, elsewhere)
if elsewhere
  fail('tarvomin:unknownOption', ['unknown option ''%s'' %s: tarvomin does not use it (in an ' ...
    'options struct it would be left out with a notice)'], name, where);
end
fail('tarvomin:unknownOption', 'unknown option ''%s'' %s (help tarvomin lists the options)', ...
  name, where);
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
  'Starts',                 'Starts'
  'UseParallel',            'UseParallel'
  'UseVectorized',          'UseVectorized'
  'Workers',                'Workers'
  'HybridFcn',              'HybridFcn'
  'PlotFcn',                'PlotFcn'
  'PlotFcns',               'PlotFcn'
  'InitialPoints',          'InitialPoints'
  'CheckpointFile',         'CheckpointFile'
  'CheckpointInterval',     'CheckpointInterval'
  'FunctionTolerance',      'FunctionTolerance'
  'TolFun',                 'FunctionTolerance'
  'MaxStallEvaluations',    'MaxStallEvaluations'
};
end
