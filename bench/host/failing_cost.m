function f = failing_cost(x, n_steps, token, limit)
% busy_cost until its call number limit in this process since the token
% changed, then an error. A file of its own: the parallel workers must find
% it.
persistent seen count
if ~isequal(seen, token)
  seen = token;
  count = 0;
end
count = count + 1;
if count >= limit
  error('bench:failed', 'failed at call %d', count);
end
f = busy_cost(x, n_steps);
end
