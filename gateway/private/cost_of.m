function f = cost_of(fun, x)
% fun's cost at x, called from m-code, with the search's check of what fun
% returned; an error inside fun reaches the caller as fun raised it.
f = fun(x);
if ~(isnumeric(f) && isreal(f) && isscalar(f))
  fail('tarvomin:badObjectiveResult', 'fun returned %s; it must return a real numeric scalar, the cost', ...
    describe_result(f));
end
f = double(f);
end

function text = describe_result(f)
% As the search's own message says it, for a cost it cannot use.
if ~isnumeric(f)
  text = sprintf('a value of class %s', class(f));
elseif isempty(f)
  text = sprintf('an empty %s array', class(f));
elseif ~isreal(f)
  text = sprintf('a complex %s value', class(f));
else
  text = sprintf('a %s %s array', strjoin(arrayfun(@num2str, size(f), 'UniformOutput', false), ...
    '-by-'), class(f));
end
end
