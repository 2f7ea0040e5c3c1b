function write_results(raw_dir, out_md, out_png, peer_workers)
% Turns what one run of bench/run.sh measured (the files in raw_dir) into
% the tables of out_md and the convergence plot out_png.
machine = read_machine(fullfile(raw_dir, 'machine.txt'));
engine = read_engine(fullfile(raw_dir, 'engine.json'));
host = load_one(fullfile(raw_dir, 'host.txt'), 'host');
small = load_one(fullfile(raw_dir, 'memory-small.txt'), 'memory');
large = load_one(fullfile(raw_dir, 'memory-large.txt'), 'memory');
peers = read_peers(raw_dir, peer_workers);
fingerprint = strtrim(fileread(fullfile(raw_dir, 'fingerprint.txt')));

fid = fopen(out_md, 'w');
cleanup = onCleanup(@() fclose(fid));
fprintf(fid, '# tarvomex benchmarks\n\n');
fprintf(fid, 'Written by `bash bench/run.sh` on %s, on %s (%s cores), GNU Octave %s, optim %s, %s. ', ...
        machine.date, machine.cpu, machine.cores, version(), machine.optim, machine.compiler);
fprintf(fid, 'Every figure below comes from that one run; the run took %s.\n\n', machine.elapsed);

write_engine(fid, engine, fingerprint);
write_host(fid, host, engine);
write_memory(fid, small, large);
write_peers(fid, peers, out_png);
plot_convergence(peers, out_png);
end

% ---------------------------------------------------------------- engine

function write_engine(fid, engine, fingerprint)
fprintf(fid, '## 1. Engine time per evaluation\n\n');
fprintf(fid, ['Google Benchmark `engine_bench`: whole seeded runs with a C++ cost function that ', ...
              'costs next to nothing (a shifted sum of squares), refinement_limit 50, ', ...
              'subdomain_limit 20, target never reached, so each run makes 2,000 evaluations; ', ...
              'bounds [-5, 5]. Median of %d repetitions, and the fastest of them.\n\n'], ...
        engine(1).repetitions);
fprintf(fid, '| N | ns per evaluation | ns per variable per evaluation | fastest repetition, ns per variable per evaluation |\n|---:|---:|---:|---:|\n');
for k = 1:numel(engine)
  fprintf(fid, '| %d | %.0f | %.1f | %.1f |\n', engine(k).n, engine(k).ns_per_eval, ...
          engine(k).ns_per_var_eval, engine(k).fastest_ns_per_var_eval);
end
fprintf(fid, ['\nBit-identity check: `engine_fingerprint` prints the exact bits of the best cost and ', ...
              'point of seeded runs (N = 1, 2, 10, 100; several settings, including runs that narrow ', ...
              'and restart, reach a target, or evaluate nothing), a hash of every evaluated point, and ', ...
              'the tables of axes after reinforcement and refinement on awkward input; its output is ', ...
              'compared with `bench/engine_fingerprint.txt`, which the engine produced before any ', ...
              'tuning: %s.\n\n'], fingerprint);
end

% ------------------------------------------------------------------ host

function write_host(fid, host, engine)
fprintf(fid, '## 2. Host overhead in Octave\n\n');
fprintf(fid, ['`objective1` is a sum of squares. For each N, one `tarvomex` call of %d evaluations ', ...
              '(refinement 50, %d subdomains, target -Inf), %d calls of `objective1` from an Octave ', ...
              'loop, and `call_floor`, a MEX of ours that only calls `objective1` %d times through ', ...
              '`mexCallMATLAB` exactly as the bridge does, are timed in turn in a rotating order, ', ...
              '%d times; each ratio is the median of its %d per-repetition ratios.\n\n'], ...
        host.evaluations, host.evaluations / 100, host.evaluations, host.evaluations, ...
        host.repetitions, host.repetitions);
fprintf(fid, ['| N | Octave loop, us per call | call_floor, us per evaluation | tarvomex, us per evaluation ', ...
              '| call_floor / loop | tarvomex / loop | tarvomex / call_floor |\n']);
fprintf(fid, '|---:|---:|---:|---:|---:|---:|---:|\n');
for r = host.rows
  fprintf(fid, '| %d | %.2f | %.2f | %.2f | %.3f | %.3f | %.3f |\n', r.dimension, r.loop_us, ...
          r.floor_us, r.tarvomex_us, r.floor_over_loop, r.tarvomex_over_loop, r.tarvomex_over_floor);
end
fprintf(fid, ['\nThe engine''s own time per evaluation (section 1, a separate process with nothing ', ...
              'between evaluations) as a share of the floor''s time per evaluation, beside the excess ', ...
              'of tarvomex over the floor measured here:\n\n']);
fprintf(fid, '| N | engine, ns per evaluation | share of the floor | measured tarvomex / call_floor - 1 |\n');
fprintf(fid, '|---:|---:|---:|---:|\n');
for r = host.rows
  e = engine([engine.n] == r.dimension);
  if ~isempty(e)
    fprintf(fid, '| %d | %.0f | %.1f%% | %.1f%% |\n', r.dimension, e.ns_per_eval, ...
            100 * e.ns_per_eval / (1000 * r.floor_us), 100 * (r.tarvomex_over_floor - 1));
  end
end
fprintf(fid, '\n');
end

% ---------------------------------------------------------------- memory

function write_memory(fid, small, large)
fprintf(fid, '## 3. Memory\n\n');
fprintf(fid, ['Peak resident memory (VmHWM) of a fresh `octave-cli` process after one `tarvomex` call ', ...
              'of N = 10 with the cheap `objective1`.\n\n']);
fprintf(fid, '| evaluations | peak resident memory |\n|---:|---:|\n');
fprintf(fid, '| %d | %.1f MB |\n| %d | %.1f MB |\n', small.evaluations, small.peak_kb / 1024, ...
        large.evaluations, large.peak_kb / 1024);
fprintf(fid, '\nDifference: %.2f MB.\n\n', (large.peak_kb - small.peak_kb) / 1024);
end

% ----------------------------------------------------------------- peers

function write_peers(fid, peers, out_png)
methods = {'tarvomex', 'fminsearch', 'de_min', 'samin'};
names = {'sphere', 'Rosenbrock', 'Rastrigin', 'Ackley', 'Griewank'};
fprintf(fid, '## 4. tarvomex beside the alternatives in Octave\n\n');
fprintf(fid, [ ...
  'Octave''s `fminsearch` from random starts until the budget is spent, and the global methods ', ...
  'of the `optim` package: `de_min` (defaults, bounds enforced) and `samin` through `nonlin_min` ', ...
  '(10 iterations per temperature, as many temperatures as the budget allows). `tarvomex` runs ', ...
  'with refinement 50, budget / 100 subdomains, resolution 1e-6 of the box width, target -Inf. ', ...
  'Every method calls the same `objective1`, which counts the evaluations and ends the run with ', ...
  'an error once the budget is spent. Boxes: sphere and Rosenbrock [-5, 5], Rastrigin ', ...
  '[-5.12, 5.12], Ackley [-32.768, 32.768], Griewank [-600, 600] in every variable; the ', ...
  'optimum (cost 0) is shifted off the centre by 20 to 60%% of the half-width.\n\n', ...
  '- **error**: median over the seeds of the lowest cost evaluated (the optimum is 0).\n', ...
  '- **success**: runs whose error is at most 1e-4.\n', ...
  '- **evaluations**: median number actually made, counted in `objective1`.\n', ...
  '- **us beyond objective**: median of (run time / evaluations) minus the time per call of ', ...
  'the same `objective1` from an Octave loop in the same process. Below zero means that calling ', ...
  'the objective from C costs less than the Octave loop does.\n\n']);
fprintf(fid, 'The runs were spread over %d Octave processes running side by side.\n\n', peers.workers);
for budget = unique([peers.results.budget])
  in_budget = peers.results([peers.results.budget] == budget);
  seeds = numel(unique([in_budget.seed]));
  fprintf(fid, '### Budget %d evaluations, %d seeds\n\n', budget, seeds);
  fprintf(fid, '| function | D | method | error | success | evaluations | us beyond objective |\n');
  fprintf(fid, '|---|---:|---|---:|---:|---:|---:|\n');
  for kind = 1:5
    for dimension = [2 5 10]
      for m = 1:numel(methods)
        runs = in_budget([in_budget.kind] == kind & [in_budget.dimension] == dimension & ...
                         strcmp({in_budget.method}, methods{m}));
        if isempty(runs), continue; end
        errors = [runs.error];
        beyond = ([runs.seconds] ./ [runs.evaluations] - [runs.objective_seconds]) * 1e6;
        fprintf(fid, '| %s | %d | %s | %.3g | %d/%d | %d | %.1f |\n', names{kind}, dimension, ...
                methods{m}, median(errors), sum(errors <= 1e-4), numel(runs), ...
                round(median([runs.evaluations])), median(beyond));
      end
    end
  end
  fprintf(fid, '\nOver all 15 problems at this budget:\n\n');
  fprintf(fid, '| method | successes | median us beyond objective | median evaluations |\n|---|---:|---:|---:|\n');
  for m = 1:numel(methods)
    runs = in_budget(strcmp({in_budget.method}, methods{m}));
    beyond = ([runs.seconds] ./ [runs.evaluations] - [runs.objective_seconds]) * 1e6;
    fprintf(fid, '| %s | %d/%d | %.1f | %d |\n', methods{m}, sum([runs.error] <= 1e-4), ...
            numel(runs), median(beyond), round(median([runs.evaluations])));
  end
  fprintf(fid, '\n');
end
[~, png_name, png_ext] = fileparts(out_png);
fprintf(fid, '![Best cost against evaluations](%s%s)\n\n', png_name, png_ext);
fprintf(fid, ['Convergence: best cost so far against evaluations in 10 dimensions at the 20,000 budget, ', ...
              'median over the seeds (costs below 1e-12 drawn at 1e-12).\n']);
end

function plot_convergence(peers, out_png)
methods = {'tarvomex', 'fminsearch', 'de_min', 'samin'};
names = {'sphere', 'Rosenbrock', 'Rastrigin', 'Ackley', 'Griewank'};
styles = {'-', '--', '-.', ':'};
warning('off', 'all');  % gnuplot's notices about itself and Ghostscript
graphics_toolkit('gnuplot');
figure_handle = figure('visible', 'off', 'position', [0 0 1500 900]);
budget = max([peers.results.budget]);
for kind = 1:5
  subplot(2, 3, kind);
  for m = 1:numel(methods)
    runs = peers.results([peers.results.budget] == budget & [peers.results.kind] == kind & ...
                         [peers.results.dimension] == 10 & strcmp({peers.results.method}, methods{m}));
    if isempty(runs), continue; end
    curve = median(vertcat(runs.best_at), 1);
    loglog(runs(1).checkpoints, max(curve, 1e-12), styles{m}, 'linewidth', 2);
    hold on;
  end
  hold off;
  grid on;
  title(sprintf('%s, D = 10', names{kind}));
  xlabel('evaluations');
  ylabel('best cost');
  if kind == 1
    legend(methods, 'location', 'southwest', 'interpreter', 'none');
  end
end
print(figure_handle, out_png, '-dpngcairo', '-r90');
close(figure_handle);
end

% ---------------------------------------------------------------- inputs

function value = load_one(file, name)
data = load(file);
value = data.(name);
end

function machine = read_machine(file)
machine = struct();
lines = strsplit(strtrim(fileread(file)), "\n");
for k = 1:numel(lines)
  parts = regexp(lines{k}, '^(\w+)=(.*)$', 'tokens', 'once');
  if ~isempty(parts)
    machine.(parts{1}) = strtrim(parts{2});
  end
end
end

% Per N, the median and the fastest of the repetitions.
function engine = read_engine(file)
data = jsondecode(fileread(file));
benchmarks = data.benchmarks;
if ~iscell(benchmarks)
  benchmarks = num2cell(benchmarks);
end
% The repetitions themselves, not the aggregates the benchmark adds.
is_run = cellfun(@(b) strcmp(b.run_type, 'iteration'), benchmarks);
runs = [benchmarks{is_run}];
n_of = @(b) sscanf(regexp(b.name, 'N:(\d+)', 'tokens', 'once'){1}, '%d');
ns = arrayfun(n_of, runs);
engine = struct('n', {}, 'ns_per_eval', {}, 'ns_per_var_eval', {}, 'fastest_ns_per_var_eval', {}, ...
                'repetitions', {});
for n = unique(ns)
  these = runs(ns == n);
  engine(end + 1) = struct('n', n, 'ns_per_eval', median([these.ns_per_eval]), ...
    'ns_per_var_eval', median([these.ns_per_var_eval]), ...
    'fastest_ns_per_var_eval', min([these.ns_per_var_eval]), 'repetitions', numel(these));
end
end

function peers = read_peers(raw_dir, workers)
results = [];
for w = 1:workers
  data = load(fullfile(raw_dir, sprintf('peers-%d.txt', w)));
  results = [results, data.results];
end
peers = struct('results', {results}, 'workers', workers);
end
