function problem = checkpoint_test_problem(name)
% The calls that the checkpoint tests interrupt and resume, by name: fun,
% lb, ub and the options (name-value pairs, CheckpointFile left out). Each
% checkpoints at every subdomain cycle, so that a kill at a given
% evaluation always finds the same checkpoint, except 'interval', whose
% checkpoints follow the clock. They run the search alone (HybridFcn
% 'none') unless they name a finish.
%   serial        one start, 30 subdomain cycles
%   starts        three starts one after another
%   parallel      three starts in parallel workers
%   parallel_fminsearch  three starts of 6 cycles in parallel workers, then
%                 fminsearch with the rest of the budget
%   fminsearch    20 cycles, then fminsearch with the rest of the budget
%   bobyqa        the same with NLopt's bobyqa
%   bobyqa_sbplx  the same with bobyqa, then sbplx
%   maxtime       serial with a time limit that is never reached
%   output        serial with an output function
%   interval      serial, a checkpoint at most every 20 ms
%   hold          serial, held after its first cycle until the driver lets
%                 it go (checkpoint_test_hold)
problem.fun = @checkpoint_test_cost;
problem.lb = -2 * ones(1, 4);
problem.ub = 3 * ones(1, 4);
base = {'MaxFunEvals', 3000, 'RefinementCycles', 50, 'Seed', 11, 'Display', 'off', ...
        'CheckpointInterval', 0, 'HybridFcn', 'none'};
finish = {'SubdomainCycles', 20};
switch name
  case 'serial',       extra = {};
  case 'starts',       extra = {'Starts', 3, 'MaxFunEvals', 1200};
  case 'parallel',     extra = {'Starts', 3, 'MaxFunEvals', 1200, 'UseParallel', true};
  case 'parallel_fminsearch'
    extra = {'Starts', 3, 'SubdomainCycles', 6, 'UseParallel', true, 'HybridFcn', @fminsearch};
  case 'fminsearch',   extra = [finish, {'HybridFcn', @fminsearch}];
  case 'bobyqa',       extra = [finish, {'HybridFcn', 'bobyqa'}];
  case 'bobyqa_sbplx', extra = [finish, {'HybridFcn', {'bobyqa', 'sbplx'}}];
  case 'maxtime',      extra = {'MaxTime', 1e6};
  case 'output',       extra = {'OutputFcn', @checkpoint_test_output};
  case 'interval',     extra = {'CheckpointInterval', 0.02};
  case 'hold',         extra = {'OutputFcn', @checkpoint_test_hold};
  otherwise
    error('checkpoint_test:problem', 'no checkpoint test problem "%s"', name);
end
problem.options = checkpoint_test_with_pairs(base, extra);
end
