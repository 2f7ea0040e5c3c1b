function memory_probe(evaluations, out_file)
% Peak resident memory of this Octave process after one tarvomex call of
% the given number of evaluations of the cheap objective1, N = 10. Run in
% a fresh process for each count, so that the peaks are comparable.
n = 10;
refinement = 50;
[~, ~, made] = tarvomex(-5 * ones(1, n), 5 * ones(1, n), 1e-8 * ones(1, n), refinement, ...
                        evaluations / (2 * refinement), 1, -Inf);
status = fileread('/proc/self/status');
peak_kb = str2double(regexp(status, 'VmHWM:\s*(\d+)', 'tokens', 'once'){1});
memory = struct('evaluations', made, 'peak_kb', peak_kb);
save('-text', out_file, 'memory');
printf('%d evaluations: peak resident %d kB\n', made, peak_kb);
end
