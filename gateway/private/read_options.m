function options = read_options(arguments)
% The options as a struct of the names the caller set, spelled as below: a
% struct, name-value pairs, or a struct followed by pairs that override it.
options = struct();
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
    'options must be a struct or name-value pairs, not a %s', describe(given));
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
    fail('tarvomin:badOptions', 'option name %d must be a char row, not a %s', (i + 1) / 2, ...
      describe(pairs{i}));
  end
end
names = [names, pairs(1:2:end)];
values = [values, pairs(2:2:end)];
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
  'Starts',                 'Starts'
  'UseParallel',            'UseParallel'
  'HybridFcn',              'HybridFcn'
  'PlotFcn',                'PlotFcn'
  'PlotFcns',               'PlotFcn'
  'InitialPoints',          'InitialPoints'
};
end
