function args = tarvomex_test_base_args()
% A small valid call with three variables and an unreachable target, so it
% always spends its whole budget of 2 x 5 x 3 = 30 evaluations.
args = {[-2 -1 0], [3 2 4], [1e-3 1e-3 1e-3], 5, 3, 7, -Inf};
end
