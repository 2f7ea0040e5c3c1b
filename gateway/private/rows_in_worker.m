function result = rows_in_worker(fun, rows, shape, parent)
% One worker's share of a batch (parallel_rows): fun at each row, in lb's
% shape as a one-point call gets it, checked as the search checks a cost.
% An error comes back as data, so that the session can raise it as fun
% raised it.
result = struct('costs', zeros(size(rows, 1), 1), 'error', []);
try
  for k = 1:size(rows, 1)
    end_if_orphaned(parent);
    result.costs(k) = cost_of(fun, reshape(rows(k, :), shape));
  end
catch failure
  result.costs = [];
  result.error = struct('message', failure.message, 'identifier', failure.identifier, ...
    'stack', failure.stack);
end
end
