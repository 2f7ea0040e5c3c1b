function [x, fval, exitflag, output] = only_point(fun, lb, ub, settings, clock)
% With lb == ub in every variable the box is one point: it is evaluated once,
% whatever the budget, the number of starts or the known points.
x = lb;
fval = cost_of(fun, x);
reason = 0;
if fval <= settings.objective_limit
  reason = 1;
end
exitflag = exit_flag_of(reason);
message = 'lb equals ub in every variable: the one point of the box was evaluated once.';
if reason == 1
  message = [message ' ' stop_message(reason, settings, 1)];
end
output = output_struct(settings, 1, 0, message);
output.starts = [settings.seed, fval, 1, exitflag];
if ~isempty(settings.hybrid)
  [x, fval, output.hybrid] = finish_locally(fun, lb, ub, x, fval, settings, 0, exitflag, clock);
end
end
