function slurm_test_hold(folder, seed)
% The first run of the array task of the given seed waits here, inside its
% Octave, until the test has requeued it: a task of the example lasts a
% fraction of a second, too short to be requeued reliably while it runs.
% It writes folder/held_<seed> once it waits, and gives up with an error
% after a minute. Every other task, and this one once restarted
% (SLURM_RESTART_COUNT >= 1), goes on at once.
task = str2double(getenv('SLURM_ARRAY_TASK_ID'));
restarts = str2double(getenv('SLURM_RESTART_COUNT'));
if task ~= seed || (~isnan(restarts) && restarts >= 1)
  return;
end
marker = fullfile(folder, sprintf('held_%d', seed));
file = fopen(marker, 'w');
fprintf(file, '%s\n', getenv('SLURM_JOB_ID'));
fclose(file);
for wait = 1:600
  pause(0.1);
end
error('slurmtest:notRequeued', 'task %d was not requeued within a minute', seed);
end
