function [x, fval, exitflag, output] = tarvomin(fun, lb, ub, varargin)
% TARVOMIN  Find the lowest point of a function inside a box of bounds.
%
%   x = tarvomin(fun, lb, ub)
%   x = tarvomin(fun, lb, ub, options)
%   x = tarvomin(fun, lb, ub, 'Name', value, ...)
%   x = tarvomin(fun, lb, ub, options, 'Name', value, ...)
%   [x, fval, exitflag, output] = tarvomin(...)
%
%   tarvomin is a stochastic global minimiser for costs that have no
%   gradient to offer and may have many local minima. By default it runs a
%   scheme of several methods inside one budget: NLopt's bobyqa from the
%   box's center (1% of the budget, at least 100 evaluations per variable),
%   the search of tarvomex (0.3%), CMA-ES with restarts of doubling
%   population from the best point so far (70% of the rest), a
%   pass over the variables one at a time, then bobyqa and sbplx, and while
%   budget is left, phases of the search with the next seed and the same
%   finish (see HybridFcn). With HybridFcn 'none' it runs the search alone: it draws
%   points inside the box from a probability distribution on each variable,
%   concentrates the distributions around the best point found, narrows
%   the box around the best results between subdomain cycles, and starts
%   again from the whole box once every variable has shrunk to its
%   resolution, the same search as tarvomex, with your function in place
%   of objective1. The same call gives the same result, bit for bit, with
%   the same build (docs/how-it-works.md says what it depends on across
%   builds).
%
%   Inputs:
%     fun      The cost: a function handle (an anonymous function or a
%              closure over parameters works) or the name of a function.
%              It is called as  f = fun(x)  with x a double array of lb's
%              shape inside the box, and must return a real numeric
%              scalar. NaN means "no value here": the search takes it as
%              the worst cost, and once fun has returned any other cost,
%              the result is never NaN. Inf is a cost like any other, above
%              every finite one. -Inf is the lowest cost there is: it is
%              the result, and ends the call at once in every phase (the
%              search at the end of its pair of points) with exit flag 1,
%              as it reaches every ObjectiveLimit. No phase gives up
%              because the best cost so far is NaN or Inf; a call in which
%              fun returned no finite cost at all ends with exit flag -2.
%              A handle to a function by name that cannot be found, such as
%              @no_such_fn, is refused (tarvomin:badFun) before anything
%              runs.
%     lb, ub   Lower and upper bounds: real double arrays with the same
%              number of elements N (any shape), finite, lb <= ub. A
%              variable with lb == ub is held there; with lb == ub in every
%              variable the one point is evaluated once (funcCount 1).
%     options  A struct (plain, or from optimset), name-value pairs, or a
%              struct followed by pairs that override it. Names are
%              matched whatever their case, and so are the words of
%              Display and the method names of HybridFcn; a field or
%              value holding [] counts as not set. An option set twice
%              within the struct or within the pairs (Seed and SEED,
%              PlotFcn and PlotFcns) is refused: tarvomin:duplicateOption.
%              true and false are no numbers: only UseParallel takes them.
%              A struct made for another solver (optimset('fminsearch'),
%              optimset('TolX', 1e-8, 'MaxFunEvals', 500), ...) is taken:
%              its MaxFunEvals, Display, OutputFcn, PlotFcns, MaxTime,
%              ObjectiveLimit and UseParallel are tarvomin's own options,
%              and its other solvers' options that tarvomin has no use
%              for (MaxIter, TolX, Jacobian, LargeScale, ...)
%              are left out, named in one notice ("options not used:
%              ...", not shown with Display 'off'). TolX is among them:
%              it ends a local method once its steps are that small,
%              while Resolution only decides when the search's box
%              starts again and never ends the call. Any other name
%              tarvomin does not know, in a struct or as a name-value
%              pair (a misspelt 'Seeds'), and another solver's option
%              given as a pair, are refused: tarvomin:unknownOption.
%              TolFun is tarvomin's own: FunctionTolerance, which only
%              MaxStallEvaluations uses.
%
%   Options:
%     MaxFunctionEvaluations  Budget of evaluations, never exceeded
%                    (MaxFunEvals is the same option). Default 20000. It
%                    is spent in whole subdomain cycles of
%                    2 x RefinementCycles evaluations; a budget below one
%                    cycle runs one cycle of floor(budget / 2) refinement
%                    cycles. At least 2. The text '<number>*numberofvariables'
%                    (optimset's defaults for other solvers) is that
%                    number times N; it is read, never run, and any other
%                    text is refused.
%     RefinementCycles  Refinement cycles per subdomain cycle; each one
%                    evaluates two points. Default 50.
%     SubdomainCycles  Subdomain cycles. Default from the budget:
%                    floor(budget / (2 x RefinementCycles)). With a budget
%                    too, whichever runs out first ends the search; given
%                    alone, it alone sets the length of the search.
%     Resolution     Width at which a variable counts as converged, in the
%                    variable's own units: a scalar for all or N values,
%                    positive. Default 1e-8 x (ub - lb).
%     Seed           Seed of the search's own generator, a whole number from
%                    0 to 2147483647 (2^31 - 1). Default 1. The same seed,
%                    options and costs give the same result, bit for bit,
%                    and each seed of the range gives a search of its own.
%                    That range is all there is: the generator's outputs
%                    never depend on the top bit of its 32-bit state, so
%                    tarvomex's seeds s and s - 2^31 are one search, and
%                    tarvomex's seed s < 0 is tarvomin's s + 2^31.
%     ObjectiveLimit Stop as soon as the best cost is at or below it.
%                    Default -Inf.
%     Display        'off' (or 'none'), 'final' (default: one line with
%                    why the search stopped and the best cost), 'notify'
%                    (final's line only when the search fell short: it did
%                    not reach the ObjectiveLimit it was given, or, with no
%                    ObjectiveLimit, it was stopped, by an output function
%                    or MaxTime, instead of spending its budget or cycles,
%                    or it found no finite cost;
%                    notices, such as starts that cannot run in parallel,
%                    are shown as with 'final')
%                    or 'iter' (a line for each of the first 10 subdomain
%                    cycles, then at most two a second, and the last one
%                    always). 'final-detailed', 'notify-detailed' and
%                    'iter-detailed' are 'final', 'notify' and 'iter'.
%                    With several starts one after another, each start
%                    shows its own cycles under a heading of its own,
%                    counted from 1. With the default scheme or a HybridFcn
%                    the lines follow every phase: phase,
%                    f-count (the call's evaluations), best f(x) (the
%                    call's best) and step (the search's box width, '-'
%                    elsewhere); a line when a phase begins, the first ten
%                    reports, then at most two a second, and the last.
%     OutputFcn      A function handle or a cell array of them, called as
%                    stop = outfun(x, optimValues, state)  with state
%                    'init' before the first evaluation, 'iter' after each
%                    subdomain cycle and 'done' at the end. x is the best
%                    point so far (NaN at 'init'); optimValues has
%                    funccount (the call's evaluations so far), fval (the
%                    best cost so far, NaN at 'init'), iteration (as in
%                    output.iterations, so far),
%                    boxwidth (the widest variable of the current box as
%                    a fraction of its full range; NaN outside the search)
%                    and phase (the phase running: 'search' for the search
%                    alone, '' at 'init'). Return true to stop: the call
%                    ends at once, exit flag -1;
%                    NaN, or no result, is an error. With several starts
%                    one after another the counts run on across the
%                    starts, and x and fval are the best of all starts so
%                    far. With the default scheme or a HybridFcn, 'iter'
%                    comes in every phase: after each
%                    cycle of a search ('search'), each CMA-ES generation
%                    and every 50 points of a large one ('cmaes'), each
%                    grid of the pass over the variables ('sweep'), and
%                    every 0.25% of the budget (at least 1 evaluation,
%                    50 without a budget) and at the end of each run of
%                    NLopt's methods ('lead', 'bobyqa', 'sbplx'; in
%                    20,000 evaluations a report at least every 200), so
%                    that a stop asked at evaluation k ends the call by k
%                    and one such batch (with the default scheme and
%                    Starts above 1, each whole start is one iteration). HybridFcn fminsearch reports as
%                    NLopt's methods do ('fminsearch'); 'initialPoints'
%                    names the known points' phase.
%     MaxStallEvaluations  The stall rule: stop once the best cost has not
%                    improved by more than FunctionTolerance over this many
%                    evaluations (checked at each report, as OutputFcn has
%                    them, in every phase), exit flag 3. A whole number,
%                    at least 1; default Inf (no stall rule). Checked
%                    after each batch, so the call may run on by one.
%     FunctionTolerance  How much the best cost must fall to count as an
%                    improvement for MaxStallEvaluations: more than
%                    FunctionTolerance x max(1, |best|), the best the rule
%                    counts from (absolute for costs within 1 of zero,
%                    relative beyond). TolFun is the same option. Finite,
%                    0 or above; default 1e-6.
%     MaxTime        Seconds for the whole call, the local finish
%                    included; checked after every evaluation (and after
%                    each output function call): the evaluation that passes
%                    it is the last, and the result is the best point
%                    evaluated up to there, exit flag -5. Default Inf.
%     InitialPoints  Points you already know, one per row of N values (one
%                    point may also come in lb's shape), inside the bounds.
%                    They are evaluated first, once per call, and count in
%                    output.funcCount. With one start they count in the
%                    budget: the search runs the cycles it would run
%                    without them and ends that many evaluations early
%                    (with the default scheme, whose search is short, they
%                    come out of the phases after it instead).
%                    With Starts > 1 each start keeps its whole budget. The
%                    best of them is the result when the search finds
%                    nothing lower, and a local finish starts from the best
%                    point overall; one at or below ObjectiveLimit ends the
%                    call before the search. They do not steer the search.
%                    Default none.
%     Starts         Independent searches with seeds Seed, Seed + 1, ...,
%                    Seed + Starts - 1; the best result is returned (a tie
%                    goes to the lower seed). The budget options apply to
%                    each start. With the default scheme each start is the
%                    whole call with its seed (lead, search and finish,
%                    exactly the call with that seed alone); output.starts
%                    holds their final results, output.hybrid the best
%                    start's finish, and Display 'iter', output and plot
%                    functions see each start as one iteration once all
%                    have ended; with UseVectorized they run one after
%                    another. Default 1.
%     UseParallel    true runs the starts side by side: parfor in MATLAB,
%                    parcellfun of the package parallel in Octave. With one
%                    start it evaluates the points of each batch side by
%                    side instead (what a vectorised fun gets as one call:
%                    a CMA-ES generation, a step of the search, a grid of
%                    the pass over the variables; not with UseVectorized,
%                    whose fun takes the batch itself), on workers kept for
%                    the call; the lead, NLopt's methods, fminsearch and the
%                    known points evaluate one point at a time here, and
%                    with CheckpointFile so does the search. A batch costs
%                    about a millisecond more than its slowest worker's
%                    points: it pays for a cost of milliseconds or more. The
%                    results are the same either way, bit for bit. An
%                    error of fun in a worker reaches you with its own
%                    message and identifier once the workers are done, and
%                    the starts do not run again. Without the package, or
%                    when fun cannot reach the workers, the starts (or
%                    batches) run one after another, with a notice that
%                    says why. A worker ends at its next evaluation once
%                    the session that started it has died. Octave's
%                    workers are Octave processes of their own: they find
%                    the functions on the path and in the current folder,
%                    and a handle straight to a subfunction of your file
%                    (@name), but not a function defined at the prompt nor
%                    a subfunction called from an anonymous function
%                    (@(x) name(x, p)). They stay alive between calls while
%                    the package is loaded: when tarvomin loads it, it ends
%                    the workers it started and unloads the package (and
%                    struct, loaded with it) at the end; load it yourself
%                    (pkg load parallel) to keep the workers, about 50 MB
%                    each, for the next call (parcellfun_set_nproc(0) ends
%                    them). In parallel, Display 'iter' shows one line per
%                    start and output and plot functions see each start as
%                    one iteration once all have ended; MaxTime counts for
%                    the whole call in both cases. With UseVectorized each
%                    worker runs its start with the vectorised fun, two
%                    rows a call. Default false.
%     Workers        How many workers run the starts (or with one start a
%                    batch's points) side by side. Octave: a whole number
%                    >= 1, default min(nproc, Starts) (one start: nproc);
%                    parcellfun uses at most one per core. MATLAB: at most
%                    that many workers of the current parallel pool,
%                    default the whole pool. Without UseParallel it
%                    changes nothing.
%     UseVectorized  true when fun takes many points at once: it is called
%                    as  f = fun(X)  with X an M-by-N double matrix, one
%                    point x(:)' per row whatever the shape of lb, and must
%                    return M real numeric costs, a column or a row. It pays
%                    for a cheap cost, where calling fun is most of the
%                    time, and most with many Starts of the search alone
%                    (HybridFcn 'none' or a local finish): the starts then
%                    advance in step, one call of fun per step with the
%                    2 points of every start still running (a start that
%                    ends leaves the batch). The results, output.starts
%                    and funcCount are those of the same call with a fun of
%                    one point that computes each row with the same
%                    arithmetic, bit for bit. With Starts above 1, Display
%                    'iter' shows one line per start and output and plot
%                    functions see each start as one iteration once all
%                    have ended, as with UseParallel. MaxTime is checked
%                    after every call of fun and ends every start still
%                    running at the first check past it. The
%                    local finish (HybridFcn) is sequential and calls fun
%                    with one row at a time (M = 1), as do the known points
%                    of InitialPoints and a box of one point. Default false.
%     HybridFcn      What runs around the search, counted inside
%                    MaxFunctionEvaluations; x and fval are the lowest cost
%                    of all. Not set or [] (default): the default scheme,
%                      1. bobyqa from the box's center on 1% of the budget
%                         (at least 100 x (N + 1) evaluations, at most 90%
%                         of what the known points and the search leave),
%                         before the search;
%                      2. the search on 0.3% of the budget (its options
%                         shape it: Seed, Resolution);
%                      3. from the best point so far, CMA-ES
%                         (rotation-invariant, for correlated variables) on
%                         70% of what is left (up to 85% from 10 variables
%                         and 5,000 evaluations per variable), a generation
%                         per batch: its first run with a step of a tenth of
%                         each variable's range, each later run from a
%                         uniform point with twice the population;
%                         then, when 161 evaluations per free variable are
%                         left, a pass over the variables: each in turn,
%                         the others held, at 101 values across its range
%                         and on a finer grid around the 3 lowest, taking
%                         the lowest (it solves sums of one-variable terms
%                         however many minima they have); then bobyqa and
%                         sbplx from the best point, each until it
%                         converges;
%                      4. while 200 or more evaluations are left, phases:
%                         the search with the next seed on half of what is
%                         left, then step 3 from its best point.
%                    It solved the most of the noiseless benchmark suite
%                    and of the peers table (docs/choosing-settings.md). It
%                    stops at ObjectiveLimit (exit flag 1) and MaxTime
%                    (-5); Display 'iter', output and plot functions follow
%                    every phase (OutputFcn). A vectorised fun gets each
%                    CMA-ES generation and each of the pass's grids as one
%                    call. Beyond 40 free variables CMA-ES keeps a diagonal
%                    covariance and sbplx takes bobyqa's place, so that a
%                    cheap cost in many variables is not slowed down by
%                    the methods' own work. It needs a build with NLopt
%                    (tarvomin:defaultUnavailable otherwise; see
%                    docs/building.md).
%                    'none': the search alone, bit for bit the seven-input
%                      tarvomex call's search; needs neither library.
%                    Or a local finish from the best point of the search
%                    (of the best start, or a known point of InitialPoints);
%                    x and fval come from it only when it lowered the cost:
%                    @fminsearch, 'fminsearch', {@fminsearch, optimset(...)}
%                      fminsearch on a problem scaled to each variable's
%                      range, every point projected onto the box; the
%                      global search gets 70% of the budget, the local one
%                      the rest, restarting from its best point while that
%                      improves; it ends at MaxTime too (exit flag -5).
%                    'bobyqa', 'sbplx', or {'bobyqa', struct('MaxFunEvals', n)}
%                      NLopt's bounded local method BOBYQA (quadratic
%                      models) or Sbplx (simplex searches on subspaces),
%                      run inside the MEX within the box itself, from first
%                      steps of a fifth (bobyqa) or a tenth (sbplx) of
%                      each variable's range, again from its best point
%                      with steps ten times smaller while that improves;
%                      it stops at ObjectiveLimit (exit flag 1 then), at
%                      MaxTime (-5), at Resolution or when its budget is
%                      spent. bobyqa gets
%                      50% of the budget, sbplx 30%. While 200 or more
%                      evaluations are left, phases follow: a global
%                      search with the next seed on the rest of what is
%                      left after the finish's share, then the finish from
%                      its best point; the lowest cost of all counts.
%                      MaxFunEvals caps the
%                      evaluations after the first global search. bobyqa
%                      suits smooth costs and many-minima costs with a
%                      global trend; sbplx separable ones with many
%                      minima.
%                    {'bobyqa', 'sbplx'}, a list of NLopt's methods
%                      Each finish runs them in turn, each from the best
%                      point of the one before; the share and the phases
%                      are those of the first. A list may be longer and
%                      name a method again, {'bobyqa', 'sbplx', 'bobyqa'}. {'bobyqa', 'sbplx'} solved
%                      the most of the benchmark's problems at 2,000 and at
%                      20,000 evaluations (docs/choosing-settings.md).
%                    NLopt's methods need a build with NLopt
%                    (tarvomin:hybridUnavailable otherwise; see
%                    docs/building.md).
%     PlotFcn        A function handle or a cell array of them, called like
%                    an output function, drawing in the current figure;
%                    tarvominplotbestf plots the best cost against the
%                    evaluations.
%     CheckpointFile A file name (char row or string; '' or [] for none,
%                    the default). tarvomin keeps the whole state of the
%                    call in it: the search's own (its tables, counters,
%                    best points and generator at the end of a subdomain
%                    cycle), the known points' and each ended start's
%                    results, and once the search is done the point the
%                    local finish starts from and where NLopt's phases
%                    stand. Called again with the same
%                    bounds and options and the file there, tarvomin goes
%                    on from it and returns exactly what the call never
%                    stopped returns (x, fval, exitflag and output bit for
%                    bit), calling fun only for the evaluations after the
%                    checkpoint; a checkpoint of a call that ended on its
%                    own (exit flag 0, 1, 3 or -2) returns its result at once,
%                    without calling fun. A call stopped by an output
%                    function or MaxTime (exit flag -1 or -5) leaves its
%                    latest cycle in the file (or, with phases, its latest
%                    checkpoint: a lead or NLopt run stopped midway runs
%                    again whole), and the next call goes on from there;
%                    Ctrl-C or an error in fun leaves the
%                    checkpoint written last. A local finish in progress
%                    (HybridFcn) starts again from its start point, or
%                    NLopt's from the end of its latest phase, which gives
%                    the same result (with the default scheme the
%                    checkpoints come after the lead, at the short search's
%                    cycles and at the end of each phase of the finish:
%                    a kill inside its CMA-ES phase, most of the budget,
%                    makes that phase again; HybridFcn 'none' checkpoints
%                    at every cycle); parallel starts each keep a
%                    checkpoint of their own beside the file (named
%                    file.seed<seed>), gathered into it once all are back;
%                    the default scheme's starts, serial or parallel, keep
%                    theirs until the call is complete (a resumed call
%                    takes a finished start's result from it at once).
%                    Each checkpoint is written beside the file
%                    (file.part), read back, flushed to disk and renamed
%                    over it, so that a kill at any moment leaves the
%                    previous one. One file takes one call at a time: the
%                    call's first write takes a lock beside it (file.lock,
%                    made by an atomic create and holding the host name
%                    and process id), each later write confirms it, and
%                    the call's end releases it, by an error or Ctrl-C
%                    too. A second process on the file (a job array given
%                    one file for all its tasks) is refused
%                    (tarvomin:checkpointInUse, naming the host and pid
%                    of the holder) before it writes or evaluates
%                    anything, and the file stays the holder's. A lock
%                    whose process is gone from this host (killed) is
%                    taken over; one of another host cannot be checked:
%                    delete it once that process has ended. Parallel
%                    starts lock their own files (file.seed<seed>.lock).
%                    Reading a finished checkpoint needs no lock. It is a
%                    MAT-file (version 7) that load reads in MATLAB and
%                    Octave: version, x (the best point
%                    so far, NaN before the first evaluation), fval,
%                    funcCount (the evaluations it holds), finished, and
%                    the state. A file that is no checkpoint, is cut short
%                    or damaged, or comes from a newer tarvomin
%                    (tarvomin:badCheckpoint), or one written for other
%                    bounds or options (tarvomin:checkpointMismatch, naming
%                    the first that differs: the bounds, the budget,
%                    HybridFcn, the cycles, Resolution, Seed, Starts,
%                    ObjectiveLimit, InitialPoints, MaxStallEvaluations or,
%                    with the stall rule on, FunctionTolerance) is refused
%                    and never
%                    overwritten; a checkpoint that cannot be written
%                    (tarvomin:checkpointUnwritable) stops the call, the
%                    previous one intact. Not kept, and not compared: fun
%                    itself and whatever state it keeps of its own (a
%                    resumed call must be given the same fun). MaxTime,
%                    Display, OutputFcn, PlotFcn, UseParallel, Workers and
%                    CheckpointInterval may differ between the calls. A
%                    resumed call calls the output functions with 'init',
%                    then 'iter' for the cycles it runs itself, their
%                    counts going on from the checkpoint's, and 'done'.
%                    Not with UseVectorized (tarvomin:checkpointVectorized).
%     CheckpointInterval  Seconds between checkpoints, at the end of a
%                    subdomain cycle, a start or a phase of NLopt's finish;
%                    0 writes one at every cycle. A checkpoint is also
%                    written when a new call starts (a resumed one tries
%                    that it can write beside the file) and when the call
%                    ends. Default 10.
%
%   Results:
%     x         The best point found, in lb's shape.
%     fval      Its cost.
%     exitflag   1  the best cost reached ObjectiveLimit
%                0  every subdomain cycle ran, or the budget is spent
%                   (with phases: every phase ran to its end)
%                3  the stall rule: the best cost improved by no more
%                   than FunctionTolerance over MaxStallEvaluations
%                   evaluations (as optimisers give 3 for a change of the
%                   cost below FunctionTolerance)
%               -1  an output function asked to stop
%               -2  no point with a finite cost was found: fun returned
%                   only NaN or Inf (fval is NaN or Inf) in a call that ran
%                   to its end (a call stopped by an output function or
%                   MaxTime keeps -1 or -5); the message says so
%               -5  MaxTime passed
%     output    A struct: funcCount (evaluations made), iterations
%               (subdomain cycles run: the last one counts also when it
%               ended early because the best cost reached ObjectiveLimit,
%               so 2,252 evaluations at 100 a cycle are 23; with phases,
%               the sum of theirs: subdomain cycles of each search, CMA-ES
%               generations, grids of the pass over the variables and runs
%               of NLopt's methods), algorithm (what ran: the search's
%               name, or for the default scheme e.g. "default scheme:
%               bobyqa lead, search, cmaes, sweep, bobyqa, sbplx; then 2
%               more phases of search and finish"), message (why it
%               stopped: the budget spent, the objective limit, an output
%               function, the time limit or the stall rule, and the phase
%               it stopped in; with phases, then the phase whose cost is
%               the result), seed, refinementCycles and subdomainCycles (as
%               used), resolution (N values, as used), starts (one row
%               per start: seed, fval, funcCount, exitflag; funcCount above
%               is their total plus the local search's) and, with
%               phases (the default scheme or any HybridFcn, unless the box
%               is one point), phases: a struct array, one element per
%               phase that made evaluations, in the order they ran, with
%               method ('initialPoints', 'lead', 'search', 'cmaes',
%               'sweep', 'bobyqa', 'sbplx', 'fminsearch'), funcCount (its
%               evaluations; they sum to output.funcCount), iterations
%               (its share of output.iterations), fvalBefore and
%               fvalAfter (the call's best cost before and after it: Inf
%               before the first; fvalAfter of the last is fval), and
%               hybrid: method, funcCount (the evaluations
%               after the first global search: the finish's, and those of
%               the later phases; output.phases has the lead's), fval (its
%               best cost), improved (true when it lowered the cost it
%               started from, the best of the lead and the search with the
%               default scheme) and message (for
%               NLopt's methods why it stopped, e.g. "NLopt's bobyqa
%               stopped after 412 evaluations: the evaluation budget was
%               reached.", or that the time limit passed, then whether it
%               lowered the cost) and, with InitialPoints, initialPoints:
%               funcCount (their evaluations), fval (the best of their
%               costs) and isResult (true when x is the best of them).
%               With CheckpointFile, checkpoint: file, resumed (true
%               when the call went on from the file) and resumedFuncCount
%               (the evaluations the calls before had made, 0 when not
%               resumed); every other field is that of the call never
%               stopped.
%
%   Errors have identifiers tarvomin:<reason> (tarvomin:badFun,
%   tarvomin:badBounds, tarvomin:unknownOption, tarvomin:duplicateOption,
%   tarvomin:badBudget, tarvomin:badSeed, tarvomin:badInitialPoints,
%   tarvomin:initialPointOutside, tarvomin:badObjectiveResult,
%   tarvomin:hybridUnavailable for an NLopt method in a build without
%   NLopt, tarvomin:defaultUnavailable for the default scheme in a build
%   without NLopt, tarvomin:badCheckpoint,
%   tarvomin:checkpointMismatch, tarvomin:checkpointUnwritable,
%   tarvomin:checkpointInUse, ...) and
%   name the input, option or file at fault. An error inside fun
%   or an output function reaches you with its
%   own message and identifier. fun must not start another tarvomin search.
%
%   Examples:
%     % A function handle, with a parameter carried by the closure:
%     c = [1; -2];
%     [x, fval] = tarvomin(@(x) sum((x - c) .^ 2), [-5; -5], [5; 5])
%
%     % Options as name-value pairs: a budget, a seed, a target cost:
%     [x, fval, exitflag] = tarvomin(@(x) sum(x .^ 2) + 1, -ones(1, 3), ones(1, 3), ...
%         'MaxFunctionEvaluations', 5000, 'Seed', 7, 'ObjectiveLimit', 1 + 1e-6)
%
%     % Options from optimset, with the progress of every cycle:
%     opts = optimset('Display', 'iter', 'MaxFunEvals', 2000);
%     x = tarvomin(@(x) sum(abs(x)), [-1 -1], [1 1], opts);
%
%     % An output function that stops the search once the cost is below
%     % 1e-3 after at least 5 subdomain cycles (exitflag -1):
%     enough = @(x, values, state) strcmp(state, 'iter') && ...
%         values.iteration >= 5 && values.fval < 1e-3;
%     [x, fval, exitflag] = tarvomin(@(x) sum(x .^ 2), [-1 -1], [1 1], 'OutputFcn', enough)
%     % (examples/example_progress.m records the best cost of every cycle
%     % and plots it.)
%
%     % A point you already know, evaluated first and kept if nothing
%     % better is found:
%     [x, fval, exitflag, output] = tarvomin(@(x) sum(abs(x - 0.25)), [-1 -1], [1 1], ...
%         'InitialPoints', [0.25 0.25]);
%     output.initialPoints
%
%     % Resolution per variable, and a time limit of 10 seconds:
%     x = tarvomin(@(x) (x(1) - 1000) ^ 2 + (x(2) - 0.002) ^ 2, [0 0], [5000 0.01], ...
%         'Resolution', [1e-3 1e-9], 'MaxTime', 10);
%
%     % The same search as the seven-input tarvomex call (a seed below 0
%     % is given to tarvomin as seed + 2^31):
%     %   tarvomex(lb(:), ub(:), res(:), R, S, seed, t) with objective1 = f
%     x = tarvomin(@f, lb, ub, 'RefinementCycles', R, 'SubdomainCycles', S, ...
%         'Resolution', res, 'Seed', seed, 'ObjectiveLimit', t, 'HybridFcn', 'none');
%
%     % A local finish with NLopt's BOBYQA (a build with NLopt):
%     [x, fval, exitflag, output] = tarvomin(@(x) sum((x - 0.3) .^ 2) + 1, ...
%         -5 * ones(1, 8), 5 * ones(1, 8), 'MaxFunEvals', 4000, 'HybridFcn', 'bobyqa');
%     output.hybrid.message
%
%     % A vectorised cost with 16 starts in step: one call of fun carries
%     % the 32 points of a step, one per row:
%     c = [1 -2 0.5];
%     [x, fval, exitflag, output] = tarvomin(@(X) sum((X - c) .^ 2, 2), ...
%         -5 * ones(1, 3), 5 * ones(1, 3), 'UseVectorized', true, 'Starts', 16);
%     % (examples/example_vectorized.m fits a model this way and times it.)
%
%     % A long search that can be stopped and taken up again: run the same
%     % line again after Ctrl-C, a crash or the end of a batch job's time:
%     x = tarvomin(@f, lb, ub, 'MaxFunEvals', 1e6, 'CheckpointFile', 'f_search.mat');
%
%     % Four starts side by side, then a local finish, with a plot:
%     [x, fval, exitflag, output] = tarvomin(@(x) sum(x .^ 2) - cos(9 * x(1)), ...
%         [-2 -2], [2 2], 'Starts', 4, 'UseParallel', true, ...
%         'HybridFcn', @fminsearch, 'PlotFcn', @tarvominplotbestf);
%
%   See also tarvomex, tarvominplotbestf, fminsearch, fminbnd, optimset.

if nargin < 3
  fail('tarvomin:inputCount', 'tarvomin needs at least three inputs: fun, lb and ub');
end
fun = read_fun(fun);
check_bounds(lb, ub);
[options, not_used] = read_options(varargin);
settings = choose_settings(options, lb, ub);
report_not_used(settings, not_used);
lock_release = checkpoint_lock_release(settings); %#ok<NASGU> released as the call ends
call = start_or_resume(settings, lb, ub);
% With UseParallel and one start, the batches run on workers kept for the
% call (pool ends them).
[fun, settings, pool] = parallel_batches(fun, lb, settings); %#ok<ASGLU>

callbacks = struct('output', {settings.outfuns}, 'plot', {settings.plotfuns});
phase_watch('start', settings, callbacks);
phase_watch('stall', stall_of(call));
% A scheme of phases (the default, or a search and its finish) reports
% what each phase did; the search alone (HybridFcn 'none') as before.
scheme = ~isempty(settings.hybrid);
if strcmp(settings.display, 'iter') && settings.starts == 1 && ~isstruct(call.result) && ~scheme
  print_cycle_header();
end
if call_output_functions(callbacks, NaN(size(lb)), progress_values(0, NaN, 0, 1, ''), 'init')
  x = NaN(size(lb));
  fval = NaN;
  exitflag = -1;
  output = output_struct(settings, 0, 0, 'An output function asked to stop before the first evaluation.');
  output = checkpoint_report(output, call, settings);
  finish(settings, callbacks, x, fval, 0, 0, 1, output.message, exitflag);
  return;
end
if isstruct(call.result)
  % A finished checkpoint: its result, without evaluating.
  [x, fval, exitflag, output] = deal(call.result.x, call.result.fval, call.result.exitflag, ...
    checkpoint_report(call.result.output, call, settings));
  finish(settings, callbacks, x, fval, output.funcCount, output.iterations, NaN, ...
    call.result.message, exitflag);
  return;
end

clock = tic();
if all(lb(:) == ub(:))
  [x, fval, exitflag, output] = only_point(one_point_fun(fun, settings), lb, ub, settings, clock);
  [exitflag, ~, output] = no_finite_cost(fval, exitflag, output.message, output);
  call = end_call(call, settings, lb, x, fval, exitflag, output, output.message, true);
  output = checkpoint_report(output, call, settings);
  finish(settings, callbacks, x, fval, 1, 0, NaN, output.message, exitflag);
  return;
end
if scheme && ~isempty(settings.initial_points)
  phase_watch('phase', 'initialPoints', 0, 0, NaN(size(lb)), NaN);
end
[known, call] = initial_points_of(call, one_point_fun(fun, settings), lb, settings, clock);
if settings.starts > 1 && isfield(settings.hybrid, 'lead_share')
  % The default scheme's starts are each the whole call with its seed.
  [x, fval, exitflag, output, message, call] = run_whole_starts(fun, lb, ub, options, settings, ...
    callbacks, clock, call, known);
  % Each start was a call of its own, with its own watch: this call's
  % again for its end.
  phase_watch('start', settings, callbacks);
  output = checkpoint_report(output, call, settings);
  finish(settings, callbacks, x, fval, output.funcCount, output.iterations, NaN, message, exitflag);
  return;
end
phases = known_phase(known);
[lead, call, lead_timed_out] = lead_of(call, fun, lb, ub, settings, clock, known);
if lead.funccount > 0
  phases(end + 1) = phase_record('lead', lead.funccount, lead.runs, lead.fval);
end
if isnan(known.reason) && ~lead.reached && ~lead_timed_out && ~lead.stopped
  if scheme
    phase_watch('base', known.funccount + lead.funccount, lead.runs);
    phase_watch('phase', 'search', 0, 0, lead.x, lead.fval);
  end
  [runs, stopped, call] = run_starts(fun, lb, ub, settings, callbacks, clock, call);
  if scheme
    phases(end + 1) = phase_record('search', sum([runs.funccount]), sum([runs.iterations]), ...
      runs(best_run(runs)).fval);
  end
else
  % A known point or the lead phase reached ObjectiveLimit, MaxTime passed
  % or the watch stopped the lead: no search.
  reason = max(known.reason, 1 + lead.stopped);
  if lead_timed_out
    reason = 3;
  end
  runs = struct('seed', settings.seed, 'fval', NaN, 'x', NaN(size(lb)), 'funccount', 0, ...
    'iterations', 0, 'reason', reason);
  stopped = lead.stopped;
end
[x, fval, exitflag, output, in_budget] = search_result(runs, stopped, known, lead, settings);

if scheme
  if numel(call.runs) == settings.starts
    % The search is done: a resumed call starts the finish again from the
    % same point, which gives the same result.
    call.phase = 'finish';
    save_if_due(call, settings, lb);
  end
  cap = settings.budget - in_budget;
  finish_keeper(call, settings, lb);
  phase_watch('base', output.funcCount, sum([phases.iterations]));
  [x, fval, output.hybrid, exitflag] = finish_locally(fun, lb, ub, x, fval, settings, cap, exitflag, ...
    clock);
  call.finish = finish_phases('latest');
  output.funcCount = output.funcCount + output.hybrid.funcCount;
  phases = [phases, output.hybrid.phases];
  output.hybrid = rmfield(output.hybrid, 'phases');
end
why = phase_watch('why');
if strcmp(why, 'stall')
  exitflag = 3;
end
[exitflag, ~, output] = no_finite_cost(fval, exitflag, output.message, output);
if scheme
  output = scheme_report(output, settings, phases, fval, exitflag, lead);
end
% Complete: no start, phase or finish was cut short by an output function
% or the time limit (which may leave the exit flag of the best start). The
% stall rule ends a call as its budget does.
complete = ~strcmp(why, 'output') && (~stopped || strcmp(why, 'stall')) && ...
  all([runs.reason] <= 1 | ([runs.reason] == 2 & strcmp(why, 'stall'))) && exitflag ~= -5 && ...
  toc(clock) < settings.max_time;
call = end_call(call, settings, lb, x, fval, exitflag, output, output.message, complete);
output = checkpoint_report(output, call, settings);
finish(settings, callbacks, x, fval, output.funcCount, output.iterations, NaN, output.message, exitflag);
end

function kept = stall_of(call)
% Where the stall rule counted from in the state a resumed call goes on
% from: the finish's own, else the lead's or the search's ([] for none).
kept = call.stall;
if isstruct(call.finish) && isfield(call.finish, 'stall')
  kept = call.finish.stall;
end
end

function phases = known_phase(known)
% The known points as the first of output.phases, when there are any.
phases = phase_record('initialPoints', known.funccount, 0, known.fval);
if known.funccount == 0
  phases = phases([]);
end
end
