function options = tarvomin_test_alone(options)
% tarvomin's options (a cell: pairs, or a struct and pairs) for the search
% alone: HybridFcn 'none' added unless they name a HybridFcn themselves. An
% options argument of [] stays as it is: the caller means the defaults.
if isequal(options, {[]})
  return;
end
names = {};
first = 1;
if ~isempty(options) && isstruct(options{1})
  names = fieldnames(options{1})';
  first = 2;
end
names = [names, options(first:2:end)];
if any(strcmpi(names(cellfun(@ischar, names)), 'HybridFcn'))
  return;
end
if first == 2
  options{1}.HybridFcn = 'none';
else
  options = [{struct('HybridFcn', 'none')}, options];
end
end
