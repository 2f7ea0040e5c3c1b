function grid = SWEEP_GRID()
% The pass over the variables' grids: a coarse grid of points across each
% variable's range, then a grid finer by the factor finer around each of the
% kept lowest coarse points, out to its neighbours; evaluations is what a
% variable costs at most.
grid = struct('points', 101, 'finer', 10, 'kept', 3);
grid.evaluations = grid.points + 2 * grid.finer * grid.kept;
end
