"""The Python side of the noiseless-suite benchmark: the plan of runs, the
peers that run in Python, and the check that Python and Octave minimise
the same functions.

The functions come from the shared library built from noiseless.cpp, the
same source that Octave's noiseless_mex is built from; the check compares
the costs of both at the same points, bit for bit, before any run counts.

    python3 peers.py plan SETTINGS WORKERS TASKS [DONE_FOLDER]
        Writes the runs (one a line: worker language method function
        instance dimension budget), dealt to WORKERS processes (at least 2)
        by expected time, and prints the number of Python and of Octave
        workers; runs already in DONE_FOLDER's runs-*.txt are left out.
        SETTINGS' mode is full (one budget, budget_factor x D, and the
        smaller runs of BUDGET_FACTORS) or small (a run of its own at each
        of budget_factors x D).
    python3 peers.py points LIBRARY SETTINGS POINTS
        Writes the points of the check, one a line: function dimension
        instance and the point's coordinates (%.17g).
    python3 peers.py compare LIBRARY POINTS OCTAVE_COSTS
        Compares this library's costs at POINTS with Octave's (one %.17g a
        line); prints key=value lines, exits with status 1 when any differ.
    python3 peers.py run LIBRARY TASKS WORKER OUT
        Runs this Python worker's runs and writes one line each to OUT.
"""

import ctypes
import glob
import math
import os
import sys
import time

for _name in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_name, "1")

import numpy

PYTHON_METHODS = ["cma-ipop", "dual_annealing", "differential_evolution", "nlopt-crs2", "nlopt-isres",
                  "nlopt-mlsl", "nlopt-direct-l", "optuna-tpe", "nlopt-bobyqa-restarts"]
OCTAVE_METHODS = ["tarvomin", "tarvomin-budget-1000", "tarvomin-budget-100", "tarvomin-none",
                  "tarvomin-fminsearch", "tarvomin-bobyqa", "tarvomin-sbplx", "tarvomin-bobyqa-sbplx",
                  "fminsearch-restarts"]
# The peers that only the small budgets run unless NOISELESS_METHODS names
# them: the full run's tables stay those of its own method list.
SMALL_ONLY_METHODS = ["optuna-tpe", "nlopt-bobyqa-restarts"]
FULL_METHODS = [m for m in PYTHON_METHODS + OCTAVE_METHODS if m not in SMALL_ONLY_METHODS]
# At small budgets: the defaults and every peer; tarvomin's other settings
# and the defaults' smaller budgets belong to the full run.
SMALL_METHODS = PYTHON_METHODS + ["tarvomin", "fminsearch-restarts"]
# The defaults again with MaxFunctionEvaluations 1,000 x D and 100 x D,
# where that is below the run's budget: the default scheme shares out the
# budget it is given, so a user who gives it 1,000 x D gets another run than
# the first 1,000 x D evaluations of a run of 10,000 x D.
BUDGET_FACTORS = {"tarvomin-budget-1000": 1000, "tarvomin-budget-100": 100}
# Microseconds per evaluation in D = 20, beside the cost itself, measured on
# this machine's runs: they only deal the runs to the workers evenly.
MICROSECONDS = {"cma-ipop": 75.0, "dual_annealing": 28.0, "differential_evolution": 35.0,
                "nlopt-crs2": 4.0, "nlopt-isres": 6.5, "nlopt-mlsl": 24.0, "nlopt-direct-l": 10.0,
                "nlopt-bobyqa-restarts": 10.0,
                "tarvomin": 14.0, "tarvomin-budget-1000": 14.0, "tarvomin-budget-100": 14.0, "tarvomin-none": 9.0, "tarvomin-fminsearch": 25.0, "tarvomin-bobyqa": 10.0,
                "tarvomin-sbplx": 9.0, "tarvomin-bobyqa-sbplx": 10.0, "fminsearch-restarts": 74.0}
LOWER, UPPER = -5.0, 5.0


def read_settings(path):
    """key=value lines: mode (full, the default, or small), dimensions,
    instances, functions, budget_factor (full) or budget_factors (small),
    methods, and for small tpe_limits: TPE runs all instances up to the
    first number of evaluations, the first instance only up to the second,
    none beyond (its time per trial grows with the trials before it)."""
    settings = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                key, value = line.split("=", 1)
                settings[key.strip()] = value.strip()
    numbers = lambda key: [int(v) for v in settings[key].split(",")]
    mode = settings.get("mode", "full")
    if mode == "small":
        factors, methods = numbers("budget_factors"), SMALL_METHODS
    else:
        factors, methods = [int(settings["budget_factor"])], FULL_METHODS
    limits = numbers("tpe_limits") if "tpe_limits" in settings else [math.inf, math.inf]
    return {"mode": mode, "dimensions": numbers("dimensions"), "instances": numbers("instances"),
            "functions": numbers("functions"), "budget_factors": factors, "budget_factor": max(factors),
            "methods": settings.get("methods", ",".join(methods)).split(","), "tpe_limits": limits}


class Suite:
    """The shared library: select a problem, evaluate, read the record."""

    def __init__(self, path):
        lib = ctypes.CDLL(path)
        lib.noiseless_select.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_long]
        lib.noiseless_evaluate.argtypes = [ctypes.c_void_p]
        lib.noiseless_evaluate.restype = ctypes.c_double
        lib.noiseless_value.argtypes = [ctypes.c_void_p]
        lib.noiseless_value.restype = ctypes.c_double
        lib.noiseless_fopt.restype = ctypes.c_double
        lib.noiseless_xopt.argtypes = [ctypes.c_void_p]
        lib.noiseless_evaluations.restype = ctypes.c_long
        lib.noiseless_record_length.restype = ctypes.c_long
        lib.noiseless_record.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.lib = lib

    def select(self, function, instance, dimension, budget):
        if self.lib.noiseless_select(function, instance, dimension, budget) != 0:
            raise ValueError("no function %d, instance %d, dimension %d" % (function, instance, dimension))
        self.dimension = dimension

    def value(self, x):
        x = numpy.ascontiguousarray(x, dtype=numpy.float64)
        return self.lib.noiseless_value(x.ctypes.data)

    def optimum(self):
        x = numpy.zeros(self.dimension)
        self.lib.noiseless_xopt(x.ctypes.data)
        return self.lib.noiseless_fopt(), x

    def evaluations(self):
        return self.lib.noiseless_evaluations()

    def record(self):
        n = self.lib.noiseless_record_length()
        at, best = numpy.zeros(n), numpy.zeros(n)
        if n:
            self.lib.noiseless_record(at.ctypes.data, best.ctypes.data)
        return at, best


class BudgetSpent(Exception):
    """Raised by the cost once the run's budget is spent: it ends any method."""


def budget_cost(suite, budget, spent):
    """The run's cost; it adds the seconds of each call to spent[0], so
    that a method's own time is its run's time less its cost's."""
    evaluate, evaluations = suite.lib.noiseless_evaluate, suite.lib.noiseless_evaluations
    clock = time.perf_counter

    def cost(x, *unused):
        started = clock()
        try:
            if evaluations() >= budget:
                raise BudgetSpent()
            x = numpy.ascontiguousarray(x, dtype=numpy.float64)
            return evaluate(x.ctypes.data)
        finally:
            spent[0] += clock() - started
    return cost


# --- the peers -------------------------------------------------------------

def cma_ipop(cost, dimension, budget, seed, evaluations):
    """CMA-ES restarted with a doubled population each time it stops, from a
    new uniform mean in [-4, 4]^D with step 2."""
    from cmaes import CMA
    rng = numpy.random.default_rng(seed)
    bounds = numpy.array([[LOWER, UPPER]] * dimension)
    population = 4 + int(3 * math.log(dimension))
    restart = 0
    while evaluations() < budget:
        optimizer = CMA(mean=rng.uniform(-4, 4, dimension), sigma=2.0, bounds=bounds,
                        seed=seed * 1000 + restart, population_size=population)
        while not optimizer.should_stop():
            solutions = []
            for _ in range(optimizer.population_size):
                x = optimizer.ask()
                solutions.append((x, cost(x)))
            optimizer.tell(solutions)
        population *= 2
        restart += 1


def dual_annealing_run(cost, dimension, budget, seed, evaluations):
    from scipy.optimize import dual_annealing
    # Its default maxiter of 1000 would end it long before the budget.
    dual_annealing(cost, [(LOWER, UPPER)] * dimension, maxiter=10 ** 9, maxfun=budget, seed=seed)


def differential_evolution_run(cost, dimension, budget, seed, evaluations):
    from scipy.optimize import differential_evolution
    # No convergence test and no polish: the budget ends the run.
    while evaluations() < budget:
        differential_evolution(cost, [(LOWER, UPPER)] * dimension, maxiter=10 ** 9, tol=0, atol=0,
                               polish=False, seed=seed)
        seed += 1000


def nlopt_method(name, dimension, converging=False):
    """NLopt's method by name; converging: with tolerances that let it
    converge fully, for a local method."""
    import nlopt
    opt = nlopt.opt(getattr(nlopt, name), dimension)
    if converging:
        opt.set_ftol_rel(1e-12)
        opt.set_xtol_rel(1e-10)
    return opt


def nlopt_from(opt, start, cost, dimension, budget, evaluations):
    """One run of opt from start in the box on the budget left."""
    import nlopt
    opt.set_lower_bounds([LOWER] * dimension)
    opt.set_upper_bounds([UPPER] * dimension)
    opt.set_min_objective(lambda x, grad: cost(x))
    opt.set_maxeval(budget - evaluations())
    try:
        opt.optimize(start)
    except (nlopt.RoundoffLimited, ValueError):
        pass  # it stops where it got to; the record has its best


def nlopt_run(algorithm_name, local_name=None):
    def run(cost, dimension, budget, seed, evaluations):
        import nlopt
        nlopt.srand(seed)
        rng = numpy.random.default_rng(seed)
        while evaluations() < budget:
            opt = nlopt_method(algorithm_name, dimension)
            if local_name:
                opt.set_local_optimizer(nlopt_method(local_name, dimension, converging=True))
            nlopt_from(opt, rng.uniform(-4, 4, dimension), cost, dimension, budget, evaluations)
            if algorithm_name == "GN_DIRECT_L" and evaluations() < budget:
                break  # deterministic: a restart would repeat it
    return run


def optuna_tpe(cost, dimension, budget, seed, evaluations):
    """Optuna's default sampler (TPE), seeded, on the box as uniform float
    ranges, one trial an evaluation."""
    import optuna
    optuna.logging.set_verbosity(optuna.logging.ERROR)
    study = optuna.create_study(sampler=optuna.samplers.TPESampler(seed=seed))
    ranges = {"x%d" % i: optuna.distributions.FloatDistribution(LOWER, UPPER) for i in range(dimension)}
    while evaluations() < budget:
        trial = study.ask(ranges)
        study.tell(trial, cost(numpy.array([trial.params["x%d" % i] for i in range(dimension)])))


def nlopt_bobyqa_restarts(cost, dimension, budget, seed, evaluations):
    """NLopt's bobyqa from the box's centre, then from uniform points of
    the box until the budget is spent (maxeval = the budget left)."""
    rng = numpy.random.default_rng(seed)
    start = numpy.full(dimension, (LOWER + UPPER) / 2)
    while evaluations() < budget:
        nlopt_from(nlopt_method("LN_BOBYQA", dimension, converging=True), start, cost, dimension, budget,
                   evaluations)
        start = rng.uniform(LOWER, UPPER, dimension)


RUNNERS = {"cma-ipop": cma_ipop, "dual_annealing": dual_annealing_run,
           "differential_evolution": differential_evolution_run,
           "nlopt-crs2": nlopt_run("GN_CRS2_LM"), "nlopt-isres": nlopt_run("GN_ISRES"),
           "nlopt-mlsl": nlopt_run("G_MLSL_LDS", "LN_BOBYQA"), "nlopt-direct-l": nlopt_run("GN_DIRECT_L"),
           "optuna-tpe": optuna_tpe, "nlopt-bobyqa-restarts": nlopt_bobyqa_restarts}


def run_line(method, function, instance, dimension, budget, evaluations, seconds, cost_seconds, status, at,
             best):
    """One run as the analysis reads it, the same from Python and Octave:
    seconds is the run's wall time, cost_seconds the part of it spent in
    the cost's calls."""
    pairs = " ".join("%d %.17g" % (a, b) for a, b in zip(at, best))
    return "%s %d %d %d %d %d %.6f %.6f %s %d %s\n" % (method, function, instance, dimension, budget,
                                                       evaluations, seconds, cost_seconds, status, len(at), pairs)


def run_worker(library, tasks_path, worker, out_path):
    suite = Suite(library)
    import warnings
    warnings.filterwarnings("ignore")
    # Imported before any run: the time of the import is no run's.
    import cmaes, nlopt, optuna, scipy.optimize  # noqa: F401,E401
    with open(out_path, "w") as out:
        for task in read_tasks(tasks_path):
            if task["language"] != "python" or task["worker"] != worker:
                continue
            method, function, instance, dimension, budget = (task[k] for k in
                                                             ("method", "function", "instance", "dimension", "budget"))
            suite.select(function, instance, dimension, budget)
            spent = [0.0]
            cost = budget_cost(suite, budget, spent)
            started = time.perf_counter()
            status = "budget"
            try:
                RUNNERS[method](cost, dimension, budget, instance, suite.evaluations)
            except BudgetSpent:
                pass
            except Exception as error:  # a peer that fails is reported, never hidden
                status = "error:" + type(error).__name__
            seconds = time.perf_counter() - started
            at, best = suite.record()
            out.write(run_line(method, function, instance, dimension, budget, suite.evaluations(), seconds,
                               spent[0], status, at, best))
            out.flush()


# --- the plan --------------------------------------------------------------

def read_tasks(path):
    tasks = []
    with open(path) as f:
        for line in f:
            w, language, method, function, instance, dimension, budget = line.split()
            tasks.append({"worker": int(w), "language": language, "method": method, "function": int(function),
                          "instance": int(instance), "dimension": int(dimension), "budget": int(budget)})
    return tasks


def expected_seconds(method, function, dimension, budget):
    if method == "optuna-tpe":
        # Each trial reads every trial before it: 26 s for 1,000 trials in
        # D = 10, 53 s in D = 20 and 203 s for 2,000.
        return 26.0 * dimension / 10.0 * (budget / 1000.0) ** 1.8
    seconds = budget * MICROSECONDS[method] * 1e-6 * (0.3 + 0.7 * dimension / 20.0)
    if method == "cma-ipop" and function == 5:
        seconds *= 15  # it draws most of its points again and again outside the box
    return seconds


def done_runs(folder):
    """The runs that the runs-*.txt files of folder hold already."""
    done = set()
    for path in glob.glob(os.path.join(folder, "runs-*.txt")):
        with open(path) as f:
            for line in f:
                p = line.split()
                done.add((p[0], int(p[1]), int(p[2]), int(p[3]), int(p[4])))
    return done


def planned_budgets(method, dimension, settings):
    """The budgets of method's runs in dimension: in the full run the run's
    budget, or the smaller one of BUDGET_FACTORS; at small budgets every
    one of budget_factors x D."""
    if settings["mode"] == "small":
        return [factor * dimension for factor in settings["budget_factors"]]
    factor = BUDGET_FACTORS.get(method, settings["budget_factor"])
    if method in BUDGET_FACTORS and factor >= settings["budget_factor"]:
        return []
    return [factor * dimension]


def planned_instances(method, budget, settings):
    """TPE's dearest runs take only the first instance, or none."""
    instances = settings["instances"]
    if method != "optuna-tpe":
        return instances
    every, first = settings["tpe_limits"]
    return instances if budget <= every else instances[:1] if budget <= first else []


def plan(settings_path, workers, tasks_path, done_folder=None):
    """Deals the runs to the workers, Python's and Octave's in proportion to
    their expected time, and prints how many of each. With done_folder, the
    runs already there are left out (a run taken up again)."""
    settings = read_settings(settings_path)
    done = done_runs(done_folder) if done_folder else set()
    runs = {"python": [], "octave": []}
    for language, methods in (("python", PYTHON_METHODS), ("octave", OCTAVE_METHODS)):
        for method in methods:
            if method not in settings["methods"]:
                continue
            for dimension in settings["dimensions"]:
                for budget in planned_budgets(method, dimension, settings):
                    for function in settings["functions"]:
                        for instance in planned_instances(method, budget, settings):
                            if (method, function, instance, dimension, budget) in done:
                                continue
                            weight = expected_seconds(method, function, dimension, budget)
                            runs[language].append((weight, method, function, instance, dimension, budget))
    total = {language: sum(r[0] for r in runs[language]) for language in runs}
    if not runs["octave"] or not runs["python"]:
        python_workers = workers if runs["python"] else 0
    else:
        python_workers = min(workers - 1, max(1, round(workers * total["python"] / (total["python"] + total["octave"]))))
    counts = {"python": python_workers, "octave": workers - python_workers}
    lines = []
    for language in ("python", "octave"):
        # The dearest first, each to the worker with the least work so far.
        work = [0.0] * counts[language]
        for weight, method, function, instance, dimension, budget in sorted(runs[language], key=lambda r: -r[0]):
            w = work.index(min(work))
            work[w] += weight
            lines.append("%d %s %s %d %d %d %d\n" % (w + 1, language, method, function, instance, dimension, budget))
    with open(tasks_path, "w") as f:
        f.writelines(lines)
    print(counts["python"], counts["octave"])


# --- the check -------------------------------------------------------------

def points(library, settings_path, points_path):
    """Per function and dimension: the optimum of each instance, and for the
    first instance points inside the box, near its edges and outside it."""
    settings = read_settings(settings_path)
    suite = Suite(library)
    rng = numpy.random.default_rng(20261225)
    with open(points_path, "w") as f:
        for dimension in settings["dimensions"]:
            for function in settings["functions"]:
                for instance in settings["instances"]:
                    suite.select(function, instance, dimension, 0)
                    sample = [suite.optimum()[1]]
                    if instance == settings["instances"][0]:
                        sample += [rng.uniform(-5, 5, dimension) for _ in range(8)]
                        sample += [rng.uniform(-6, 6, dimension) for _ in range(2)]
                        sample += [suite.optimum()[1] + rng.normal(0, 1e-3, dimension)]
                    for x in sample:
                        f.write("%d %d %d %s\n" % (function, dimension, instance, " ".join("%.17g" % v for v in x)))


def compare(library, points_path, octave_path):
    suite = Suite(library)
    with open(octave_path) as f:
        octave = [float(line) for line in f if line.strip()]
    differ, compared, optimum_off = [], 0, []
    with open(points_path) as f:
        rows = [line.split() for line in f if line.strip()]
    if len(rows) != len(octave):
        print("Octave gave %d costs for %d points" % (len(octave), len(rows)), file=sys.stderr)
        return 1
    selected = None
    for row, theirs in zip(rows, octave):
        function, dimension, instance = int(row[0]), int(row[1]), int(row[2])
        if selected != (function, dimension, instance):
            suite.select(function, instance, dimension, 0)
            selected = (function, dimension, instance)
            fopt, xopt = suite.optimum()
        x = numpy.array([float(v) for v in row[3:]])
        mine = suite.value(x)
        compared += 1
        if mine != theirs and not (math.isnan(mine) and math.isnan(theirs)):
            differ.append("f%d D=%d instance %d: Python %.17g, Octave %.17g" % (function, dimension, instance,
                                                                                mine, theirs))
        if numpy.array_equal(x, xopt) and abs(mine - fopt) > 1e-9:
            optimum_off.append("f%d D=%d instance %d: f(xopt) - fopt = %g" % (function, dimension, instance,
                                                                             mine - fopt))
    print("points=%d" % compared)
    print("differ=%d" % len(differ))
    print("optimum_off=%d" % len(optimum_off))
    for line in (differ + optimum_off)[:20]:
        print(line, file=sys.stderr)
    return 1 if differ or optimum_off else 0


def main(argv):
    command = argv[1] if len(argv) > 1 else ""
    if command == "plan" and len(argv) in (5, 6) and int(argv[3]) >= 2:
        plan(argv[2], int(argv[3]), argv[4], argv[5] if len(argv) == 6 else None)
    elif command == "points" and len(argv) == 5:
        points(argv[2], argv[3], argv[4])
    elif command == "compare" and len(argv) == 5:
        return compare(argv[2], argv[3], argv[4])
    elif command == "run" and len(argv) == 6:
        run_worker(argv[2], argv[3], int(argv[4]), argv[5])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
