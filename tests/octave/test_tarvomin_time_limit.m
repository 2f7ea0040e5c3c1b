function test_tarvomin_time_limit()
% MaxTime holds for the whole call and after every evaluation: in the global
% search (also mid-cycle), in fminsearch's finish and in NLopt's. The costs
% here sleep, and each limit allows a small fraction of the evaluations the
% budget would run, so the checks hold with wide margins on a busy machine.
tarvomin_test_setup();
cases = {
  'the search stops after the evaluation that passes the limit, mid-cycle', @search_stops_mid_cycle
  'every local finish stops at the limit with exit flag -5', @finishes_stop
};
if tarvomin_test_have_default()
  cases(end + 1, :) = {'the limit passing in the default scheme''s lead ends the call there', @lead_stops};
end
tarvomex_test_run('tarvomin time limit', cases);
end

function search_stops_mid_cycle()
% 50 ms a call and half a second: about ten evaluations, far fewer than
% the 100 of one subdomain cycle, which ended the search before.
tarvomin_test_log('start', @(x) sum((x - 0.3) .^ 2));
slow = @(x) sleep_then(0.05, @() tarvomin_test_log('fun', x));
[x, fval, exitflag, output] = tarvomin(slow, [-1 -1], [1 1], 'MaxTime', 0.5, 'Display', 'off', ...
  'HybridFcn', 'none');
costs = [tarvomin_test_log().fun_costs{:}];
assert(exitflag == -5 && output.funcCount == numel(costs) && output.funcCount < 40 && ...
  output.iterations == 0, 'exit flag %d after %d evaluations (fun ran %d times) in %d cycles', ...
  exitflag, output.funcCount, numel(costs), output.iterations);
assert(fval == min(costs) && sum((x - 0.3) .^ 2) == fval, ...
  'fval %.17g at %s; the lowest cost evaluated was %.17g', fval, mat2str(x, 17), min(costs));
assert(~isempty(regexp(output.message, '^The time limit of 0.5 seconds passed\.$', 'once')), ...
  'message "%s"', output.message);
end

function finishes_stop()
% The global search's evaluations are fast; the finish's sleep 50 ms, so the
% limit passes early in the finish, which has 1,000 or more evaluations of
% budget. (Should the machine be so busy that the limit passes in the global
% search, the exit flag and the message still say so.)
methods = {@fminsearch, 'fminsearch'};
if tarvomin_test_have_nlopt()
  methods = [methods; {'bobyqa', 'bobyqa'; 'sbplx', 'sbplx'}];
end
for i = 1:size(methods, 1)
  [method, name] = methods{i, :};
  budget = 4000;
  fast = global_share(method, budget);
  counter('reset');
  cost = @(x) slow_after(fast, x);
  [x, fval, exitflag, output] = tarvomin(cost, -ones(1, 3), ones(1, 3), 'MaxFunEvals', budget, ...
    'HybridFcn', method, 'MaxTime', 1.5, 'Display', 'off');
  hybrid = output.hybrid;
  assert(exitflag == -5 && hybrid.funcCount < 100 && output.funcCount == counter('count'), ...
    '%s: exit flag %d, the finish made %d evaluations, %d in all (fun ran %d times)', name, ...
    exitflag, hybrid.funcCount, output.funcCount, counter('count'));
  assert(~isempty(strfind(hybrid.message, 'time limit of 1.5 seconds')), '%s: message "%s"', name, ...
    hybrid.message);
  assert(sum((x - 0.3) .^ 2) == fval, '%s: fval %.17g is not the cost at x', name, fval);
end
end

function lead_stops()
% 50 ms a call and half a second, in a lead of at least 300 evaluations:
% the limit passes in the lead, whose last evaluation is the call's last.
% The search evaluated one point more.
tarvomin_test_log('start', @(x) sum((x - 0.3) .^ 2));
phase_log();
slow = @(x) sleep_then(0.05, @() tarvomin_test_log('fun', x));
[x, fval, exitflag, output] = tarvomin(@(x) noting_phase(slow, x), [-1 -1], [1 1], 'MaxTime', 0.5, ...
  'Display', 'off');
calls = phase_log();
assert(exitflag == -5 && output.funcCount == numel(calls) && numel(calls) < 300 && ...
  all(strcmp(calls, 'lead')), 'exit flag %d after %d evaluations, by %s', exitflag, ...
  output.funcCount, strjoin(unique(calls), ', '));
assert(fval == min([tarvomin_test_log().fun_costs{:}]) && sum((x - 0.3) .^ 2) == fval, ...
  'fval %.17g at %s', fval, mat2str(x, 17));
assert(~isempty(strfind(output.message, 'time limit of 0.5 seconds passed')) && ...
  strcmp(output.hybrid.message, 'Not run: the time limit had passed.'), 'messages "%s" and "%s"', ...
  output.message, output.hybrid.message);
end

function f = noting_phase(cost, x)
% cost(x), with the phase that asked for it noted (phase_log).
phase_log(tarvomin_test_phase());
f = cost(x);
end

function calls = phase_log(phase)
% The phases noted since the last read: phase_log(p) notes p, phase_log()
% returns them all and forgets them.
persistent noted
if nargin == 1
  noted{end + 1} = phase;
  return;
end
calls = noted;
noted = {};
end

function share = global_share(method, budget)
% The global search's part of the budget before the finish's share.
if ischar(method) && strcmp(method, 'bobyqa')
  share = budget - round(0.5 * budget);
else
  share = budget - round(0.3 * budget);
end
end

function f = slow_after(fast, x)
% Fast for the first `fast` calls, then 50 ms a call.
if counter('add') > fast
  pause(0.05);
end
f = sum((x - 0.3) .^ 2);
end

function n = counter(what)
persistent count
if isempty(count) || strcmp(what, 'reset')
  count = 0;
end
if strcmp(what, 'add')
  count = count + 1;
end
n = count;
end

function f = sleep_then(seconds, cost)
pause(seconds);
f = cost();
end
