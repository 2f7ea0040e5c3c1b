function [costs, stop] = evaluate_batch(fun, points, lb, settings, clock)
% fun at each row of points (full points, in lb's order): one call of a
% vectorised fun for all of them, otherwise one point at a time in lb's
% shape, with the time limit checked before each. costs holds one cost per
% point evaluated, which are the first of them; stop says why fewer than all
% were: '' for none, 'time' for the time limit, 'limit' for a cost at or
% below ObjectiveLimit (after which nothing more is evaluated).
count = size(points, 1);
stop = '';
if ~(settings.max_time - toc(clock) > 0)
  costs = zeros(0, 1);
  stop = 'time';
  return;
end
if settings.use_vectorized
  costs = vectorised_costs(fun, points);
  return;
end
costs = NaN(count, 1);
for k = 1:count
  if k > 1 && ~(settings.max_time - toc(clock) > 0)
    costs = costs(1:k - 1);
    stop = 'time';
    return;
  end
  costs(k) = cost_of(fun, reshape(points(k, :), size(lb)));
  if costs(k) <= settings.objective_limit && k < count
    costs = costs(1:k);
    stop = 'limit';
    return;
  end
end
end

function costs = vectorised_costs(fun, points)
% One call with one point per row; as the search checks what it returns.
count = size(points, 1);
costs = fun(points);
if ~(isnumeric(costs) && isreal(costs) && isvector(costs) && numel(costs) == count)
  points_text = 'points';
  if count == 1
    points_text = 'point';
  end
  fail('tarvomin:badObjectiveResult', ['fun returned %s for %d %s; it must return %d real ' ...
    'numeric costs, a column or a row, one per row of its input'], describe_costs(costs), count, ...
    points_text, count);
end
costs = double(costs(:));
end

function text = describe_costs(f)
% As the search's own message says it.
if ~isnumeric(f)
  text = sprintf('a value of class %s', class(f));
elseif isempty(f)
  text = sprintf('an empty %s array', class(f));
elseif ~isreal(f)
  text = sprintf('complex %s values', class(f));
else
  text = sprintf('a %s %s array', strjoin(arrayfun(@num2str, size(f), 'UniformOutput', false), ...
    '-by-'), class(f));
end
end
