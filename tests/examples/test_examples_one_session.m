function test_examples_one_session(examples)
% Examples run one after another in one session, each started the other
% way (cd into its folder, then its name), must each use their own
% objective1: Octave keeps the function of the previous folder unless it
% is looked up again.
back = pwd();
cleanup = onCleanup(@() cd(back));
cd(fullfile(examples, 'penalty'));
example_penalty;
cd(fullfile(examples, 'multistart'));
example_multistart;
assert(strcmp(which('objective1'), fullfile(examples, 'multistart', 'objective1.m')), ...
  'objective1 is %s after the multi-start example', which('objective1'));
assert(best_cost < -100, 'the multi-start example ran with another objective1 (best cost %g)', ...
  best_cost);
end
