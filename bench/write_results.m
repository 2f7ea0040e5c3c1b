function write_results(raw_dir, out_md, out_png, peer_workers, sections)
% Turns what one run of bench/run.sh measured (the files in raw_dir) into
% the tables of out_md and the convergence plot out_png. sections names the
% sections that the run measured, of 'engine', 'host', 'memory', 'peers',
% 'handle', 'starts', 'vectorized', 'checkpoint' and 'scheme'; all of them (the default) write out_md anew. A run of some of
% them replaces only those sections of the existing out_md, each saying
% when and where it was measured, and leaves every other figure as it was.
all_sections = {'engine', 'host', 'memory', 'peers', 'handle', 'starts', 'vectorized', 'checkpoint', ...
                'scheme'};
if nargin < 5, sections = all_sections; end
machine = read_machine(fullfile(raw_dir, 'machine.txt'));
whole = all(ismember(all_sections, sections));
engine = [];
if any(ismember({'engine', 'host', 'handle', 'vectorized'}, sections))
  engine = read_engine(raw_dir, 'cmake');
end

texts = struct();
for k = 1:numel(all_sections)
  name = all_sections{k};
  if ~ismember(name, sections), continue; end
  [fid, tmp] = open_temporary();
  if ~whole
    fprintf(fid, ['Measured by `%s` on %s, on %s (%s cores), GNU Octave %s, %s, ', ...
                  'separately from the run named at the top of this page.\n\n'], ...
            machine.command, machine.date, machine.cpu, machine.cores, version(), machine.compiler);
  end
  switch name
    case 'engine'
      write_engine(fid, engine, read_engine(raw_dir, 'package'), raw_dir);
    case 'host'
      write_host(fid, [load_one(fullfile(raw_dir, 'host-cmake.txt'), 'host'), ...
                       load_one(fullfile(raw_dir, 'host-package.txt'), 'host')], engine);
    case 'memory'
      write_memory(fid, load_one(fullfile(raw_dir, 'memory-small.txt'), 'memory'), ...
                   load_one(fullfile(raw_dir, 'memory-large.txt'), 'memory'));
    case 'peers'
      peers = read_peers(raw_dir, peer_workers);
      write_peers(fid, peers, out_png);
      plot_convergence(peers, out_png);
    case 'handle'
      write_handle(fid, load_one(fullfile(raw_dir, 'handle.txt'), 'handle'), engine, ...
                   load_one(fullfile(raw_dir, 'memory-tarvomin-small.txt'), 'memory'), ...
                   load_one(fullfile(raw_dir, 'memory-tarvomin-large.txt'), 'memory'));
    case 'starts'
      write_starts(fid, load_one(fullfile(raw_dir, 'starts.txt'), 'starts'));
    case 'vectorized'
      write_vectorized(fid, load_one(fullfile(raw_dir, 'vectorized.txt'), 'vectorized'), ...
                       read_scipy_vectorized(fullfile(raw_dir, 'vectorized-scipy.txt')), engine);
    case 'checkpoint'
      write_checkpoint(fid, load_one(fullfile(raw_dir, 'checkpoint.txt'), 'checkpoint'));
    case 'scheme'
      write_scheme(fid, load_one(fullfile(raw_dir, 'scheme-by-n.txt'), 'scheme_by_n'), ...
                   load_one(fullfile(raw_dir, 'vectorized-scheme.txt'), 'vectorized_scheme'));
  end
  fclose(fid);
  texts.(name) = fileread(tmp);
  delete(tmp);
end

if whole
  header = sprintf(['# tarvomex benchmarks\n\n', ...
    'Written by `bash bench/run.sh` on %s, on %s (%s cores), GNU Octave %s, optim %s, %s. ', ...
    'Every figure below comes from that one run; the run took %s.\n\n'], ...
    machine.date, machine.cpu, machine.cores, version(), machine.optim, machine.compiler, ...
    machine.elapsed);
  % Sections that other commands write (bench/bbob/run.sh's summary) stay.
  others = {};
  if exist(out_md, 'file')
    [~, ~, others] = split_sections(fileread(out_md), all_sections);
  end
  if ~isempty(others)
    header = strrep(header, 'Every figure below comes from that one run;', ...
      'Every figure below comes from that one run, except in the sections that name their own;');
  end
else
  [header, old, others] = split_sections(fileread(out_md), all_sections);
  % The page no longer comes from one run alone.
  header = strrep(header, 'Every figure below comes from that one run;', ...
    'Every figure below comes from that one run, except in the sections that name their own;');
  for k = 1:numel(all_sections)
    name = all_sections{k};
    if ~isfield(texts, name) && isfield(old, name), texts.(name) = old.(name); end
  end
end
fid = fopen(out_md, 'w');
cleanup = onCleanup(@() fclose(fid));
fputs(fid, header);
% Section 7 is written by another command (bench/bbob/run.sh) and kept
% among the others; the sections numbered after it follow them.
after_others = {'vectorized', 'checkpoint', 'scheme'};
write_known(fid, texts, setdiff(all_sections, after_others, 'stable'));
for k = 1:numel(others)
  fputs(fid, others{k});
end
write_known(fid, texts, after_others);
end

function write_known(fid, texts, names)
for k = 1:numel(names)
  name = names{k};
  if isfield(texts, name)
    fputs(fid, sprintf('## %s\n\n', section_title(name)));
    fputs(fid, texts.(name));
  end
end
end

function title = section_title(name)
switch name
  case 'engine', title = '1. Engine time per evaluation';
  case 'host',   title = '2. Host overhead in Octave';
  case 'memory', title = '3. Memory';
  case 'peers',  title = '4. tarvomex and tarvomin beside the alternatives';
  case 'handle', title = '5. Handle path in Octave: tarvomin';
  case 'starts', title = '6. Starts in Octave: one after another and side by side';
  case 'vectorized', title = '8. Vectorised costs in Octave: UseVectorized';
  case 'checkpoint', title = '9. Checkpoints in Octave: CheckpointFile';
  case 'scheme', title = '10. The default scheme in Octave: time beyond the cost';
end
end

% The text before the first section, the body of each known section (after
% its heading line and the blank line below it), and any other sections,
% heading included, in their order.
function [header, known, others] = split_sections(text, names)
known = struct();
others = {};
starts = regexp(text, '^## ', 'start', 'lineanchors');
if isempty(starts)
  header = text;
  return;
end
header = text(1:starts(1) - 1);
bounds = [starts, numel(text) + 1];
for k = 1:numel(starts)
  part = text(bounds(k):bounds(k + 1) - 1);
  newline_at = find(part == "\n", 1);
  heading = part(4:newline_at - 1);
  body = regexprep(part(newline_at + 1:end), '^\n', '', 'once');
  match = '';
  for j = 1:numel(names)
    if strcmp(heading, section_title(names{j})), match = names{j}; end
  end
  % The headings this section had before tarvomin, then a Python peer,
  % joined the comparison.
  if any(strcmp(heading, {'4. tarvomex beside the alternatives in Octave', ...
                          '4. tarvomex and tarvomin beside the alternatives in Octave'}))
    match = 'peers';
  end
  if isempty(match)
    others{end + 1} = part; %#ok<AGROW>
  else
    known.(match) = body;
  end
end
end

function [fid, name] = open_temporary()
name = [tempname(), '.md'];
fid = fopen(name, 'w');
end

% ---------------------------------------------------------------- engine

function write_engine(fid, engine, engine_package, raw_dir)
fprintf(fid, ['Google Benchmark `engine_bench`: whole seeded runs with a C++ cost function that ', ...
              'costs next to nothing (a shifted sum of squares), refinement_limit 50, ', ...
              'subdomain_limit 20, target never reached, so each run makes 2,000 evaluations; ', ...
              'bounds [-5, 5]. Two builds of the same engine: the CMake Release build (`%s`) and ', ...
              'the engine compiled with the flags of the Octave package that `pkg install` builds ', ...
              '(`%s`: Octave''s own flags, then the package''s). Each is run %d times, the two in ', ...
              'turn; median of the repetitions, and the fastest of them.\n\n'], ...
        strtrim(fileread(fullfile(raw_dir, 'flags-cmake.txt'))), ...
        strtrim(fileread(fullfile(raw_dir, 'flags-package.txt'))), engine(1).repetitions);
fprintf(fid, ['| N | CMake: ns per evaluation | CMake: ns per variable per evaluation | CMake: fastest ', ...
              '| package: ns per evaluation | package: ns per variable per evaluation | package: fastest |\n', ...
              '|---:|---:|---:|---:|---:|---:|---:|\n']);
for k = 1:numel(engine)
  p = engine_package([engine_package.n] == engine(k).n);
  fprintf(fid, '| %d | %.0f | %.1f | %.1f | %.0f | %.1f | %.1f |\n', engine(k).n, engine(k).ns_per_eval, ...
          engine(k).ns_per_var_eval, engine(k).fastest_ns_per_var_eval, p.ns_per_eval, ...
          p.ns_per_var_eval, p.fastest_ns_per_var_eval);
end
fprintf(fid, ['\nBit-identity check: `engine_fingerprint` prints the exact bits of the best cost and ', ...
              'point of seeded runs (N = 1, 2, 10, 100; several settings, including runs that narrow ', ...
              'and restart, reach a target, or evaluate nothing), a hash of every evaluated point, and ', ...
              'the tables of axes after reinforcement and refinement on awkward input; its output is ', ...
              'compared with `bench/engine_fingerprint.txt`, which the engine produced before any ', ...
              'tuning. CMake build: %s. Package flags: %s.\n\n'], ...
        strtrim(fileread(fullfile(raw_dir, 'fingerprint-cmake.txt'))), ...
        strtrim(fileread(fullfile(raw_dir, 'fingerprint-package.txt'))));
end

% ------------------------------------------------------------------ host

function write_host(fid, hosts, engine)
host = hosts(1);
fprintf(fid, ['`objective1` is a sum of squares. For each N, one `tarvomex` call of %d evaluations ', ...
              '(refinement 50, %d subdomains, target -Inf), %d calls of `objective1` from an Octave ', ...
              'loop, and `call_floor`, a MEX of ours that only calls `objective1` %d times through ', ...
              '`mexCallMATLAB` exactly as the bridge does, are timed in turn in a rotating order, ', ...
              '%d times; each ratio is the median of its %d per-repetition ratios. Measured for two ', ...
              'builds of tarvomex, each in an Octave process of its own: the CMake build, and the ', ...
              'Octave package installed with `pkg install` (the MEX a user of the package gets).\n\n'], ...
        host.evaluations, host.evaluations / 100, host.evaluations, host.evaluations, ...
        host.repetitions, host.repetitions);
fprintf(fid, ['| N | tarvomex build | Octave loop, us per call | call_floor, us per evaluation | tarvomex, us per evaluation ', ...
              '| call_floor / loop | tarvomex / loop | tarvomex / call_floor |\n']);
fprintf(fid, '|---:|---|---:|---:|---:|---:|---:|---:|\n');
for r = 1:numel(host.rows)
  for h = hosts
    row = h.rows(r);
    fprintf(fid, '| %d | %s | %.2f | %.2f | %.2f | %.3f | %.3f | %.3f |\n', row.dimension, h.build, ...
            row.loop_us, row.floor_us, row.tarvomex_us, row.floor_over_loop, row.tarvomex_over_loop, ...
            row.tarvomex_over_floor);
  end
end
fprintf(fid, ['\nThe engine''s own time per evaluation (section 1, CMake build, a separate process with ', ...
              'nothing between evaluations) as a share of the floor''s time per evaluation, beside the ', ...
              'excess of the package''s tarvomex over the floor measured here:\n\n']);
fprintf(fid, '| N | engine, ns per evaluation | share of the floor | measured tarvomex / call_floor - 1 |\n');
fprintf(fid, '|---:|---:|---:|---:|\n');
package = hosts(end);
for r = package.rows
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
fprintf(fid, ['Peak resident memory (VmHWM) of a fresh `octave-cli` process after one `tarvomex` call ', ...
              'of N = 10 with the cheap `objective1`.\n\n']);
fprintf(fid, '| evaluations | peak resident memory |\n|---:|---:|\n');
fprintf(fid, '| %d | %.1f MB |\n| %d | %.1f MB |\n', small.evaluations, small.peak_kb / 1024, ...
        large.evaluations, large.peak_kb / 1024);
fprintf(fid, '\nDifference: %.2f MB.\n\n', (large.peak_kb - small.peak_kb) / 1024);
end

% ---------------------------------------------------------------- handle

function write_handle(fid, handle, engine, small, large)
fprintf(fid, ['`tarvomin` calls the caller''s function handle through `mexCallMATLAB(..., "feval")` ', ...
              'for every evaluation. The handle is the cheap `f = @(x) sum(x .^ 2)`, the bounds ', ...
              '[-5, 5] as 1-by-N rows. For each N, one call `tarvomin(f, lb, ub, ''Display'', ''off'', ', ...
              '''MaxFunctionEvaluations'', %d, ''RefinementCycles'', %d, ''Resolution'', ', ...
              '1e-8 * (ub - lb), ''Seed'', r, ''HybridFcn'', ''none'')` (the search alone), `handle_floor`, a MEX of ours that only calls f ', ...
              '%d times through feval exactly as tarvomin''s bridge does (one reused input of lb''s ', ...
              'shape, each result read and destroyed), and %d calls `f(x)` from an Octave loop are ', ...
              'timed in turn in a rotating order, %d times in one Octave process; each ratio is the ', ...
              'median of its %d per-repetition ratios.\n\n'], ...
        handle.evaluations, handle.refinement, handle.evaluations, handle.evaluations, ...
        handle.repetitions, handle.repetitions);
fprintf(fid, ['| N | Octave loop, us per call | handle_floor, us per evaluation | tarvomin, us per evaluation ', ...
              '| handle_floor / loop | tarvomin / loop | tarvomin / handle_floor |\n']);
fprintf(fid, '|---:|---:|---:|---:|---:|---:|---:|\n');
for r = handle.rows
  fprintf(fid, '| %d | %.2f | %.2f | %.2f | %.3f | %.3f | %.3f |\n', r.dimension, r.loop_us, ...
          r.floor_us, r.tarvomin_us, r.floor_over_loop, r.tarvomin_over_loop, r.tarvomin_over_floor);
end
fprintf(fid, ['\nWhat tarvomin adds to the floor: the engine''s own time per evaluation (`engine_bench` ', ...
              'in the same run, a separate process with nothing between evaluations) and the fixed ', ...
              'cost of one call (tarvomin.m reading the options, the search''s set-up: a call of %d ', ...
              'evaluations against %d calls of `handle_floor`, median of %d), each as a share of the ', ...
              'floor''s time for the %d evaluations, beside the excess measured above:\n\n'], ...
        handle.short, handle.short, handle.repetitions, handle.evaluations);
fprintf(fid, ['| N | engine, ns per evaluation | share of the floor | fixed cost per call, us ', ...
              '| share of the floor | measured tarvomin / handle_floor - 1 |\n']);
fprintf(fid, '|---:|---:|---:|---:|---:|---:|\n');
for r = handle.rows
  floor_ns = 1000 * r.floor_us;
  e = [];
  if ~isempty(engine), e = engine([engine.n] == r.dimension); end
  if isempty(e)
    engine_text = {'-', '-'};
  else
    engine_text = {sprintf('%.0f', e.ns_per_eval), sprintf('%.1f%%', 100 * e.ns_per_eval / floor_ns)};
  end
  fprintf(fid, '| %d | %s | %s | %.0f | %.1f%% | %.1f%% |\n', r.dimension, engine_text{:}, ...
          r.fixed_us, 100 * r.fixed_us / (r.floor_us * handle.evaluations), ...
          100 * (r.tarvomin_over_floor - 1));
end
if isfield(handle.rows, 'default_us')
  fprintf(fid, ['\nTime beyond the cost per evaluation: a call''s time per evaluation minus the Octave ', ...
                'loop''s time per call of the same cost, for the search alone (`''HybridFcn'', ''none''`, ', ...
                'as above) and for tarvomin''s default scheme (only `MaxFunctionEvaluations` %d set, ', ...
                'seed 1, per evaluation it made), timed in the same rotation:\n\n'], handle.evaluations);
  fprintf(fid, ['| N | search alone, us per evaluation beyond the cost | default scheme, us per ', ...
                'evaluation beyond the cost | default scheme / loop | its evaluations |\n']);
  fprintf(fid, '|---:|---:|---:|---:|---:|\n');
  for r = handle.rows
    fprintf(fid, '| %d | %.2f | %.2f | %.3f | %d |\n', r.dimension, r.tarvomin_us - r.loop_us, ...
            r.default_us - r.loop_us, r.default_over_loop, r.default_evaluations);
  end
end
fprintf(fid, ['\nPeak resident memory (VmHWM) of a fresh `octave-cli` process after one `tarvomin` call ', ...
              'of N = 10 with the same handle:\n\n']);
fprintf(fid, '| evaluations | peak resident memory |\n|---:|---:|\n');
fprintf(fid, '| %d | %.1f MB |\n| %d | %.1f MB |\n', small.evaluations, small.peak_kb / 1024, ...
        large.evaluations, large.peak_kb / 1024);
fprintf(fid, '\nDifference: %.2f MB.\n\n', (large.peak_kb - small.peak_kb) / 1024);
end

% ---------------------------------------------------------------- starts

function write_starts(fid, starts)
fprintf(fid, ['`bench/host/starts_timing.m`: wall time of one call `tarvomin(fun, lb, ub, ', ...
              '''MaxFunctionEvaluations'', B, ''Display'', ''off'', ''Starts'', k, ''UseParallel'', p)` ', ...
              'with N = %d and bounds [-5, 5], B evaluations per start. The cheap cost is ', ...
              '`@(x) sum(x .^ 2)` (%.1f us per call from an Octave loop, B = %d); the busy cost ', ...
              '(`busy_cost.m`) adds an interpreted loop of %d scalar steps whose value is thrown ', ...
              'away, %.2f ms of work per call ', ...
              '(B = %d), so that starts sharing a core slow each other down. Parallel runs use ', ...
              'parcellfun with min(nproc, k) workers (nproc = %d here), or with the workers held ', ...
              'to 2 or to 1 by a stand-in for nproc. Every call is timed once per repetition in an ', ...
              'order shuffled anew for each repetition, %d repetitions, in one Octave process whose ', ...
              'parcellfun workers had already started; the tables give the medians. The first ', ...
              'parallel call of the process (cheap cost, k = 8) also started the workers and took ', ...
              '%.2f s. Every mode gave the same x, fval and output.starts for each k: %s.\n\n'], ...
        starts.variables, 1000 * starts.cheap_ms, starts.cheap_budget, starts.busy_steps, ...
        starts.busy_ms, starts.busy_budget, starts.cores, starts.repetitions, starts.first_call, ...
        yes_no(starts.identical));
modes = {'serial', 'parallel', 'parallel, 2 workers', 'parallel, 1 worker'};
heads = {'serial', 'parallel, min(nproc, k) workers', 'parallel, 2 workers', 'parallel, 1 worker'};
for cost = {'cheap', 'busy'}
  mine = starts.rows(strcmp({starts.rows.cost}, cost{1}));
  at = @(mode, k) mine(strcmp({mine.mode}, mode) & [mine.k] == k).seconds;
  one = at('serial', 1);
  fprintf(fid, '**%s cost**, seconds per call (in brackets: serial time / this time)\n\n', cost{1});
  fprintf(fid, '| Starts k | %s | serial / k = 1 serial |\n', strjoin(heads, ' | '));
  fprintf(fid, '|---:|---:|---:|---:|---:|---:|\n');
  for k = starts.ks
    serial = at('serial', k);
    fprintf(fid, '| %d | %.3f |', k, serial);
    for m = 2:numel(modes)
      seconds = at(modes{m}, k);
      fprintf(fid, ' %.3f (%.2fx) |', seconds, serial / seconds);
    end
    fprintf(fid, ' %.2f |\n', serial / one);
  end
  fprintf(fid, '\n');
end
end

function write_vectorized(fid, v, scipy, engine)
rows = v.rows;
fprintf(fid, ['`bench/host/vectorized_timing.m`: the cheap cost `@(X) sum((X - c) .^ 2, 2)` ', ...
              '(c = linspace(-1, 1, N), bounds [-5, 5]) in one call `tarvomin(cost, lb, ub, ', ...
              '''UseVectorized'', true, ''Starts'', k, ''MaxFunEvals'', B, ''Display'', ''off'')` ', ...
              'with B = %d / k evaluations per start (rounded to whole hundreds), against the ', ...
              'one-point-per-call floor: `handle_floor` calling the same cost %d times through feval ', ...
              'with one 1-by-N point, as the bridge calls a fun of one point (section 5). Every ', ...
              'configuration is timed once per repetition in an order shuffled anew for each ', ...
              'repetition, %d repetitions in one Octave process; a ratio is the median of the ', ...
              'per-repetition ratios of time per evaluation. "Beyond the cost" subtracts the time ', ...
              'the cost itself takes on batches of the same number of rows from an Octave loop ', ...
              '(median of as many loops). With UseVectorized the starts gave the output.starts of ', ...
              'the same calls with one point per call, bit for bit: %s.\n\n'], ...
        v.total, v.floor_calls, v.repetitions, yes_no(v.identical));
fprintf(fid, ['| N | floor, us per evaluation | one point per call / floor | Starts 1 | Starts 4 | ', ...
              'Starts 16 | Starts 64 |\n|---:|---:|---:|---:|---:|---:|---:|\n']);
for n = unique([rows.n])
  mine = rows([rows.n] == n);
  floor_row = mine(strcmp({mine.what}, 'floor'));
  one = mine(strcmp({mine.what}, 'one point per call'));
  fprintf(fid, '| %d | %.2f | %.3f |', n, 1e6 * floor_row.seconds / floor_row.evaluations, ...
          one.floor_ratio);
  for k = [1 4 16 64]
    fprintf(fid, ' %.3f |', mine(strcmp({mine.what}, 'UseVectorized') & [mine.k] == k).floor_ratio);
  end
  fprintf(fid, '\n');
end
fprintf(fid, ['\nTime per evaluation beyond the cost, us, at the same batch sizes: tarvomin''s ', ...
              'batch is 2 rows per start; Octave''s ga (package ga %s, `gaoptimset(''Vectorized'', ', ...
              '''on'', ''PopulationSize'', P)`, about 2000 evaluations) evaluates P rows a call; ', ...
              'SciPy %s''s `differential_evolution(vectorized=True, updating=''deferred'', ', ...
              'polish=False)` (`bench/peers/de_vectorized_timing.py`, 20000 evaluations, medians of ', ...
              '%d) evaluates a population of popsize x N points a call, the smallest at least P, ', ...
              'with the cost written for columns in NumPy and its own time from a Python loop ', ...
              'subtracted likewise:\n\n'], ga_version(), scipy.version, scipy.repetitions);
fprintf(fid, ['| N | rows a call | tarvomin, Starts k | tarvomin | ga | differential_evolution ', ...
              '(its points a call) |\n|---:|---:|---:|---:|---:|---:|\n']);
for n = unique([rows.n])
  mine = rows([rows.n] == n);
  for k = [1 4 16 64]
    t = mine(strcmp({mine.what}, 'UseVectorized') & [mine.k] == k);
    g = mine(strcmp({mine.what}, 'ga') & [mine.batch] == t.batch);
    d = scipy.rows([scipy.rows.n] == n & [scipy.rows.population] == t.batch);
    ga_text = '';
    if ~isempty(g), ga_text = sprintf('%.2f', beyond(g)); end
    de_text = '';
    if ~isempty(d), de_text = sprintf('%.2f (%d)', d.us_per_eval - d.cost_us_per_eval, d.points); end
    fprintf(fid, '| %d | %d | %d | %.2f | %s | %s |\n', n, t.batch, k, beyond(t), ga_text, de_text);
  end
end
fprintf(fid, ['\nA figure near 0 is within the noise of the two measurements it is the difference ', ...
              'of (it can come out below 0). Where the time goes at N = 100: the engine''s own time ', ...
              'per evaluation is %.2f us in this run (section 1), %.0f%% of the floor; the cost ', ...
              'itself on 2 rows takes %.2f us per evaluation from an Octave loop, against %.2f us ', ...
              'for one row through feval (the floor), so that with one start the search and the ', ...
              'cost on two rows together exceed the floor. With 16 starts the cost''s share falls ', ...
              'to %.2f us and the engine''s stays: it is most of what is left. With 64 starts the ', ...
              'state of all of them (100 axes of 60 doubles each per start, about 3 MB) no longer ', ...
              'fits in a core''s 1 MB second-level cache, and the cost''s temporaries on a 128-by-100 ', ...
              'matrix push it further out between two batches of one start.\n\n'], ...
        engine_us(engine, 100), 100 * engine_us(engine, 100) / floor_us(rows, 100), ...
        cost_us(rows, 100, 1), floor_us(rows, 100), cost_us(rows, 100, 16));
end

function write_checkpoint(fid, c)
rows = c.rows;
fprintf(fid, ['`bench/host/checkpoint_timing.m`: one call `tarvomin(cost, lb, ub, ''MaxFunEvals'', %d, ', ...
              '''RefinementCycles'', %d, ''Display'', ''off'')` with the cheap cost ', ...
              '`@(x) sum((x - c) .^ 2)` (c = linspace(-1, 1, N), bounds [-5, 5]), without ', ...
              '`CheckpointFile`, and with a checkpoint file at `CheckpointInterval` 10 (the default) ', ...
              'and 0 (after every subdomain cycle, here every %d evaluations), each on no file at ', ...
              'its start. The three are timed once per repetition in an order that rotates between ', ...
              'repetitions, %d repetitions in one Octave process; times are medians, a ratio is ', ...
              'the median of the per-repetition ratios to the call without a checkpoint. The ', ...
              'checkpointed calls returned what the call without one returns, bit for bit: %s.\n\n'], ...
        c.evaluations, c.refinement, 2 * c.refinement, c.repetitions, yes_no(c.identical));
fprintf(fid, ['| N | no checkpoint, us per evaluation | interval 10, us per evaluation | ', ...
              'interval 10 / none | interval 0, us per evaluation | interval 0 / none | ', ...
              'interval 0: ms more per subdomain cycle | file, bytes |\n', ...
              '|---:|---:|---:|---:|---:|---:|---:|---:|\n']);
for n = unique([rows.n])
  mine = rows([rows.n] == n);
  none = mine(isnan([mine.interval]));
  ten = mine([mine.interval] == 10);
  zero = mine([mine.interval] == 0);
  fprintf(fid, '| %d | %.2f | %.2f | %.3f | %.2f | %.3f | %.2f | %d |\n', n, none.us_per_eval, ...
          ten.us_per_eval, ten.ratio, zero.us_per_eval, zero.ratio, ...
          1e3 * (zero.seconds - none.seconds) / c.cycles, zero.file_bytes);
end
fprintf(fid, ['\nInterval 10 writes a checkpoint at the start and at the end of these calls, ', ...
              'each shorter than 10 s; interval 0 one at each of the %d subdomain cycles besides ', ...
              '(each written in full, read back, flushed to disk and renamed over the old one). ', ...
              'A checkpoint file also runs the search in its resumable form, which hands its state ', ...
              'out at the cycle boundaries whether or not a checkpoint is then written.\n\n'], c.cycles);
end

% ---------------------------------------------------------------- scheme

function write_scheme(fid, by_n, v)
rows = by_n.rows;
fprintf(fid, ['`bench/host/scheme_time_by_n.m`: the cheap cost `f = @(x) sum(x .^ 2)` on the box ', ...
              '[-5, 5]^N (its minimum at the center, where the scheme''s lead search starts), ', ...
              '100 x N evaluations a call. For each N, one call of tarvomin''s default scheme ', ...
              '`tarvomin(f, lb, ub, ''MaxFunctionEvaluations'', 100 * N, ''Display'', ''off'')`, ', ...
              'one of the search alone (the same with `''HybridFcn'', ''none''`) and 100 x N calls ', ...
              '`f(x)` from an Octave loop are timed in turn in a rotating order, in one Octave ', ...
              'process; "beyond the cost" is a call''s time per evaluation it made minus the loop''s ', ...
              'time per call, and the ratio is the median of the per-repetition ratios of the two. ', ...
              'Each N''s repetitions stop early once they have taken %d s. The targets are a ratio ', ...
              'of at most 3 at N = 10 and 100, 10 at N = 300 and 20 at N = 1000.\n\n'], ...
        round(by_n.seconds / numel(rows)));
fprintf(fid, ['| N | repetitions | Octave loop, us per call | search alone, us per evaluation ', ...
              'beyond the cost | default scheme, us per evaluation beyond the cost | default / ', ...
              'search alone | default''s evaluations | default, s per call | phases run: ', ...
              '`output.hybrid.method` (its evaluations) |\n|---:|---:|---:|---:|---:|---:|---:|---:|---|\n']);
for r = rows
  fprintf(fid, '| %d | %d | %.2f | %.2f | %.2f | %.2f | %d | %.3f | %s (%d) |\n', r.dimension, ...
          r.repetitions, r.loop_us, r.search_us, r.default_us, r.ratio, r.evaluations, ...
          r.default_seconds, r.methods, r.hybrid_evaluations);
end
fprintf(fid, ['\n`bench/host/vectorized_scheme.m`: the default scheme with N = %d, ', ...
              '`''MaxFunctionEvaluations'', %d` and the cheap cost `@(X) sum((X - c) .^ 2, 2)` ', ...
              '(c = linspace(-1, 1, N), bounds [-5, 5]), with `''UseVectorized'', true` and ', ...
              'without it (one point a call). The calls of the cost and the rows they carry are ', ...
              'counted in an untimed call of each; the two calls are then timed in turn in a ', ...
              'rotating order, %d repetitions in one Octave process, and the ratio is the median ', ...
              'of the per-repetition ratios of time per evaluation. Both returned the same x and ', ...
              'fval: %s. The targets are at most one call per 4 evaluations and a ratio of at ', ...
              'most 0.6.\n\n'], v.n, v.budget, v.repetitions, yes_no(v.identical));
fprintf(fid, ['| fun | evaluations | calls of fun | calls per evaluation | rows a call | s per call ', ...
              '| time per evaluation / one point a call |\n|---|---:|---:|---:|---:|---:|---:|\n']);
fprintf(fid, '| UseVectorized | %d | %d | %.4f | %.1f | %.3f | %.3f |\n', v.evaluations_vectorized, ...
        v.calls_vectorized, v.calls_vectorized / v.evaluations_vectorized, ...
        v.rows_vectorized / v.calls_vectorized, v.seconds_vectorized, v.ratio);
fprintf(fid, '| one point a call | %d | %d | %.4f | %.1f | %.3f | 1 |\n\n', v.evaluations_one, ...
        v.calls_one, v.calls_one / v.evaluations_one, v.rows_one / v.calls_one, v.seconds_one);
end

function us = beyond(row)
us = 1e6 * (row.seconds - row.cost_seconds) / row.evaluations;
end

function us = floor_us(rows, n)
r = rows([rows.n] == n & strcmp({rows.what}, 'floor'));
us = 1e6 * r.seconds / r.evaluations;
end

function us = cost_us(rows, n, k)
r = rows([rows.n] == n & strcmp({rows.what}, 'UseVectorized') & [rows.k] == k);
us = 1e6 * r.cost_seconds / r.evaluations;
end

function us = engine_us(engine, n)
us = NaN;
if isempty(engine), return; end
at = find([engine.n] == n, 1);
if ~isempty(at), us = engine(at).ns_per_eval / 1000; end
end

function text = ga_version()
text = 'unknown';
[~, info] = pkg('list', 'ga');
if ~isempty(info), text = info{1}.version; end
end

function scipy = read_scipy_vectorized(file)
lines = strsplit(strtrim(fileread(file)), "\n");
scipy = struct('version', '', 'repetitions', 0, 'rows', struct('n', {}, 'population', {}, ...
  'points', {}, 'evaluations', {}, 'us_per_eval', {}, 'cost_us_per_eval', {}));
for k = 1:numel(lines)
  fields = regexp(lines{k}, '(\w+)=(\S+)', 'tokens');
  if numel(fields) == 1
    value = fields{1}{2};
    if strcmp(fields{1}{1}, 'repetitions'), value = str2double(value); end
    scipy.(fields{1}{1}) = value;
  elseif ~isempty(fields)
    row = struct();
    for f = 1:numel(fields), row.(fields{f}{1}) = str2double(fields{f}{2}); end
    scipy.rows(end + 1) = row;
  end
end
scipy.version = scipy.scipy;
end

function text = yes_no(value)
text = 'no';
if value, text = 'yes'; end
end

% ----------------------------------------------------------------- peers

function write_peers(fid, peers, out_png)
methods = peers_methods();
names = bench_problem();
boxes = cell(1, numel(names));
for kind = 1:numel(names)
  p = bench_problem(kind, 1, 1);
  boxes{kind} = sprintf('%s [%g, %g]', names{kind}, p.lower, p.upper);
end
check = peers.check;
fprintf(fid, [ ...
  'Every method calls the same cost, which counts the evaluations and ends the run once the ', ...
  'budget is spent: `objective1` in Octave, its copy in Python for SciPy. Boxes: %s in every ', ...
  'variable; the optimum (cost 0) is shifted off the centre by 20 to 60%% of the half-width. ', ...
  'Schwefel is the sum over the variables of 418.9828872724338 - z sin(sqrt|z|) with ', ...
  'z = x - shift + 420.9687462275036; where the shift carries z past +-500 (there the plain ', ...
  'function would drop below its optimum), z is mirrored back into [-500, 500] and costs ', ...
  '(|z| - 500)^2 / 1e4 more, so that x = shift is the only point of cost 0 (see ', ...
  '`bench/peers/bench_problem.m`). `tarvomin` calls `objective1` through a function ', ...
  'handle.\n\n'], strjoin(boxes, ', '));
for m = 1:numel(methods)
  fprintf(fid, '- **%s**: %s.\n', methods(m).name, methods(m).about);
end
fprintf(fid, [ ...
  '\n**dual_annealing** is SciPy %s''s `scipy.optimize.dual_annealing` (Debian python3-scipy, ', ...
  'Python %s, NumPy %s) with `maxfun` the budget, `maxiter` the budget too so that `maxfun` ', ...
  'ends the run, `seed` the run''s seed, defaults otherwise. Its cost, in ', ...
  '`bench/peers/dual_annealing_runs.py`, is `objective1`''s test functions written again in ', ...
  'Python, on the budgets, boxes and shifts that Octave writes for it; it counts the ', ...
  'evaluations and refuses any past the budget (the local search that dual_annealing starts ', ...
  'from its best points can overshoot `maxfun`), so that its error is the lowest cost among ', ...
  'its first budget evaluations, as for every other method. Before the runs the benchmark ', ...
  'evaluated every test function in Octave and in Python at the same %s points (%d per ', ...
  'function and dimension: the optimum, two points near it, the two corners of the box and ', ...
  'eight random points) and would have stopped on a difference above %s (relative, or ', ...
  'absolute near 0): the check passed, %s of the %s costs identical bit for bit, the largest ', ...
  'difference %s relative and %s absolute.\n\n'], ...
  check.scipy, check.python, check.numpy, check.points, ...
  str2double(check.points) / str2double(check.problems), check.tolerance, check.identical, ...
  check.points, check.largest_relative, check.largest_absolute);
fprintf(fid, [ ...
  '- **error**: median over the seeds of the lowest cost evaluated (the optimum is 0).\n', ...
  '- **success**: runs whose error is at most 1e-4.\n', ...
  '- **evaluations**: median number actually made, counted in the cost.\n', ...
  '- **us beyond objective**: median of (run time / evaluations) minus the time per call of ', ...
  'the same cost from a loop in the same process: an Octave loop of `objective1` for the ', ...
  'Octave methods; for dual_annealing a Python loop of its Python cost, so that its figure is ', ...
  'SciPy''s own time in Python, comparable with the others only in size. Below zero means ', ...
  'that calling the objective from C costs less than the Octave loop does.\n\n']);
fprintf(fid, ['The runs were spread over %d Python processes running side by side (%s s), then ', ...
              'over %d Octave processes; the section''s runs, the check included, took %s.\n\n'], ...
        peers.workers, peers.time.python_seconds, peers.workers, minutes(str2double(peers.time.seconds)));
budgets = unique([peers.results.budget]);
kinds = unique([peers.results.kind]);
dimensions = unique([peers.results.dimension]);
fprintf(fid, '### Successes at a glance\n\n');
fprintf(fid, ['Runs whose error is at most 1e-4, of all runs of the %d functions in %s variables, ', ...
              'and per function; the most of each column in bold.\n\n'], numel(kinds), ...
        strjoin(arrayfun(@num2str, dimensions, 'UniformOutput', false), ', '));
for budget = budgets
  in_budget = peers.results([peers.results.budget] == budget);
  fprintf(fid, '**Budget %d evaluations, %d seeds**\n\n', budget, numel(unique([in_budget.seed])));
  fprintf(fid, '| method | all |%s\n|---|---:|%s\n', sprintf(' %s |', names{kinds}), ...
          repmat('---:|', 1, numel(kinds)));
  counts = zeros(numel(methods), 1 + numel(kinds));
  totals = zeros(numel(methods), 1 + numel(kinds));
  for m = 1:numel(methods)
    mine = in_budget(strcmp({in_budget.method}, methods(m).name));
    success = [mine.error] <= 1e-4;
    counts(m, 1) = sum(success);
    totals(m, 1) = numel(mine);
    for k = 1:numel(kinds)
      counts(m, k + 1) = sum(success([mine.kind] == kinds(k)));
      totals(m, k + 1) = sum([mine.kind] == kinds(k));
    end
  end
  for m = 1:numel(methods)
    if totals(m, 1) == 0, continue; end
    cells = arrayfun(@(c, t) sprintf('%d / %d', c, t), counts(m, :), totals(m, :), 'UniformOutput', false);
    best = counts(m, :) == max(counts, [], 1) & counts(m, :) > 0;
    cells(best) = strcat('**', cells(best), '**');
    fprintf(fid, '| %s | %s |\n', methods(m).name, strjoin(cells, ' | '));
  end
  fprintf(fid, '\n');
end
for budget = budgets
  in_budget = peers.results([peers.results.budget] == budget);
  seeds = numel(unique([in_budget.seed]));
  fprintf(fid, '### Budget %d evaluations, %d seeds\n\n', budget, seeds);
  for kind = kinds
    fprintf(fid, '#### %s, budget %d\n\n', names{kind}, budget);
    fprintf(fid, '| D | method | error | success | evaluations | us beyond objective |\n');
    fprintf(fid, '|---:|---|---:|---:|---:|---:|\n');
    for dimension = dimensions
      for m = 1:numel(methods)
        runs = in_budget([in_budget.kind] == kind & [in_budget.dimension] == dimension & ...
                         strcmp({in_budget.method}, methods(m).name));
        if isempty(runs), continue; end
        errors = [runs.error];
        fprintf(fid, '| %d | %s | %.3g | %d/%d | %d | %.1f |\n', dimension, methods(m).name, ...
                median(errors), sum(errors <= 1e-4), numel(runs), ...
                round(median([runs.evaluations])), median(beyond_us(runs)));
      end
    end
    fprintf(fid, '\n');
  end
  fprintf(fid, 'Over all %d problems at this budget:\n\n', numel(kinds) * numel(dimensions));
  fprintf(fid, '| method | successes | median us beyond objective | median evaluations |\n|---|---:|---:|---:|\n');
  for m = 1:numel(methods)
    runs = in_budget(strcmp({in_budget.method}, methods(m).name));
    if isempty(runs), continue; end
    fprintf(fid, '| %s | %d/%d | %.1f | %d |\n', methods(m).name, sum([runs.error] <= 1e-4), ...
            numel(runs), median(beyond_us(runs)), round(median([runs.evaluations])));
  end
  fprintf(fid, '\n');
end
[~, png_name, png_ext] = fileparts(out_png);
fprintf(fid, '![Best cost against evaluations](%s%s)\n\n', png_name, png_ext);
fprintf(fid, ['Convergence: best cost so far against evaluations in 10 dimensions at the %d budget, ', ...
              'median over the seeds (costs below 1e-12 drawn at 1e-12).\n'], max(budgets));
end

function us = beyond_us(runs)
us = ([runs.seconds] ./ [runs.evaluations] - [runs.objective_seconds]) * 1e6;
end

function text = minutes(seconds)
text = sprintf('%d min %d s', floor(seconds / 60), mod(round(seconds), 60));
end

function plot_convergence(peers, out_png)
methods = peers_methods();
names = bench_problem();
styles = {'-', '--', '-.', ':'};
palette = [get(0, 'defaultaxescolororder'); 0 0 0; 0.5 0.5 0.5];
warning('off', 'all');  % gnuplot's notices about itself and Ghostscript
graphics_toolkit('gnuplot');
figure_handle = figure('visible', 'off', 'position', [0 0 1500 900]);
budget = max([peers.results.budget]);
kinds = unique([peers.results.kind]);
for k = 1:numel(kinds)
  kind = kinds(k);
  subplot(2, ceil(numel(kinds) / 2), k);
  drawn = {};
  for m = 1:numel(methods)
    runs = peers.results([peers.results.budget] == budget & [peers.results.kind] == kind & ...
                         [peers.results.dimension] == 10 & strcmp({peers.results.method}, methods(m).name));
    if isempty(runs), continue; end
    curve = median(vertcat(runs.best_at), 1);
    % tarvomin's own lines thick, so that they stand out among the peers.
    loglog(runs(1).checkpoints, max(curve, 1e-12), styles{mod(m - 1, numel(styles)) + 1}, ...
           'color', palette(mod(m - 1, rows(palette)) + 1, :), ...
           'linewidth', 2 + 2 * strncmp(methods(m).name, 'tarvomin', 8));
    hold on;
    drawn{end + 1} = methods(m).name; %#ok<AGROW>
  end
  hold off;
  grid on;
  title(sprintf('%s, D = 10', names{kind}));
  xlabel('evaluations');
  ylabel('best cost');
  if k == 1
    legend(drawn, 'location', 'southwest', 'interpreter', 'none');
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

% Per N, the median and the fastest of the repetitions of one build, one
% JSON file per repetition (engine-BUILD-K.json).
function engine = read_engine(raw_dir, build)
files = dir(fullfile(raw_dir, sprintf('engine-%s-*.json', build)));
benchmarks = {};
for f = files'
  data = jsondecode(fileread(fullfile(raw_dir, f.name)));
  these = data.benchmarks;
  if ~iscell(these)
    these = num2cell(these);
  end
  benchmarks = [benchmarks; these(:)];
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

% The runs of the Octave workers and of the Python ones, the check of the
% test functions in both languages and the section's time.
function peers = read_peers(raw_dir, workers)
results = [];
for pattern = {'peers-%d.txt', 'dual-annealing-%d.txt'}
  for w = 1:workers
    data = load(fullfile(raw_dir, sprintf(pattern{1}, w)));
    results = [results, data.results];
  end
end
peers = struct('results', {results}, 'workers', workers, ...
               'check', read_machine(fullfile(raw_dir, 'peers-check.txt')), ...
               'time', read_machine(fullfile(raw_dir, 'peers-time.txt')));
end
