function f = slurm_test_refusing_cost(x)
% A cost that fails in a task of the job array, as a simulation that
% crashes does.
error('slurmtest:refused', 'the simulation refused the point %s', mat2str(x, 17));
end
