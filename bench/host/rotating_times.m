function times = rotating_times(runs, repetitions)
% Times each of the runs (a cell of handles, each called with the repetition
% number) once per repetition, in an order that rotates from one repetition
% to the next, so that no run always follows the same other one. Row rep of
% the result holds repetition rep's seconds, column k those of runs{k}.
count = numel(runs);
times = zeros(repetitions, count);
for rep = 1:repetitions
  for step = 0:count - 1
    which_one = mod(rep + step, count) + 1;
    tic;
    runs{which_one}(rep);
    times(rep, which_one) = toc;
  end
end
end
