"""SciPy's dual_annealing on the problems of the peers comparison.

The budgets, boxes and shifts come from the file that peers_problems_file.m
writes, so that they are Octave's own; the test functions are written
again here, in the order of operations of objective1.m, and checked
against Octave's costs at that file's points before any run uses them.

    python3 dual_annealing_runs.py check PROBLEMS
        Compares the costs of every point of PROBLEMS with Octave's and
        prints what it compared as key=value lines; exits with status 1,
        naming the points, when any differ by more than rounding.
    python3 dual_annealing_runs.py run PROBLEMS WORKER WORKERS OUT
        Runs every WORKERS-th run, starting with run number WORKER, and
        saves what each found and spent to OUT, in the text format of
        Octave's save, as peers_worker.m does.
"""

import math
import os
import sys
import time
import warnings

# Fifteen of these run side by side, one a core.
for _name in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_name, "1")

import numpy
import scipy
from scipy.optimize import dual_annealing

METHOD = "dual_annealing"
# Relative difference, or absolute near 0, that two costs of one point may
# show and still count as the same function.
TOLERANCE = 1e-12


def cost(kind, shift, x):
    """objective1's cost of the point x (a list), term by term in its order."""
    z = [xi - si for xi, si in zip(x, shift)]
    n = len(z)
    if kind == 1:  # sphere
        total = 0.0
        for v in z:
            total += v * v
        return total
    if kind == 2:  # Rosenbrock, minimum 0 where z = 0
        y = [v + 1 for v in z]
        total = 0.0
        for i in range(n - 1):
            t = y[i + 1] - y[i] * y[i]
            u = 1 - y[i]
            total += 100 * (t * t) + u * u
        return total
    if kind == 3:  # Rastrigin
        total = 0.0
        for v in z:
            total += v * v - 10 * math.cos(2 * math.pi * v)
        return 10 * n + total
    if kind == 4:  # Ackley
        squares = 0.0
        cosines = 0.0
        for v in z:
            squares += v * v
        for v in z:
            cosines += math.cos(2 * math.pi * v)
        return (-20 * math.exp(-0.2 * math.sqrt(squares / n)) - math.exp(cosines / n)
                + 20 + math.e)
    if kind == 5:  # Griewank
        squares = 0.0
        product = 1.0
        for v in z:
            squares += v * v
        for i, v in enumerate(z):
            product *= math.cos(v / math.sqrt(i + 1))
        return 1 + squares / 4000 - product
    if kind == 6:  # Schwefel, folded back into [-500, 500] (see bench_problem.m)
        total = 0.0
        for v in z:
            v = v + 420.9687462275036
            past = max(abs(v) - 500, 0)
            w = v
            if past > 0:
                leg = math.floor(past / 1000)
                w = 500 - (past - 1000 * leg)
                if (v < 0) != (leg % 2 == 1):
                    w = -w
            total += 418.9828872724338 - w * math.sin(math.sqrt(abs(w))) + past * past / 1e4
        return total
    raise ValueError("unknown test function %d" % kind)


def read_problems(path):
    """The budgets (evaluations, seeds) and problems of a problems file."""
    budgets = []
    problems = []
    with open(path) as lines:
        for line in lines:
            words = line.split()
            if not words:
                continue
            if words[0] == "budget":
                budgets.append((int(words[1]), int(words[2])))
            elif words[0] == "problem":
                problems.append({"kind": int(words[1]), "dimension": int(words[2]),
                                 "name": words[3], "points": []})
            elif words[0] in ("lower", "upper", "shift"):
                problems[-1][words[0]] = [float(w) for w in words[1:]]
            elif words[0] == "point":
                problems[-1]["points"].append((float(words[1]), [float(w) for w in words[2:]]))
            else:
                raise ValueError("%s: unknown record %r" % (path, words[0]))
    for p in problems:
        for key in ("lower", "upper", "shift"):
            if len(p.get(key, [])) != p["dimension"]:
                raise ValueError("%s: %s of %s in %d variables has %d values"
                                 % (path, key, p["name"], p["dimension"], len(p.get(key, []))))
    return budgets, problems


def check(path):
    _, problems = read_problems(path)
    compared = 0
    exact = 0
    largest_relative = 0.0
    largest_absolute = 0.0
    wrong = []
    for p in problems:
        for number, (octave, x) in enumerate(p["points"], 1):
            python = cost(p["kind"], p["shift"], x)
            difference = abs(python - octave)
            scale = max(abs(python), abs(octave))
            compared += 1
            exact += difference == 0
            largest_absolute = max(largest_absolute, difference)
            if scale > 0:
                largest_relative = max(largest_relative, difference / scale)
            if not (difference <= TOLERANCE or difference <= TOLERANCE * scale):
                wrong.append("%s in %d variables, point %d: Octave %.17g, Python %.17g"
                             % (p["name"], p["dimension"], number, octave, python))
    if compared == 0:
        sys.exit("%s holds no points to compare" % path)
    if wrong:
        sys.stderr.write("The test functions differ between Octave (objective1.m) and Python "
                         "(dual_annealing_runs.py) at %d of %d points:\n  %s\n"
                         % (len(wrong), compared, "\n  ".join(wrong[:10])))
        sys.exit(1)
    print("points=%d" % compared)
    print("problems=%d" % len(problems))
    print("identical=%d" % exact)
    print("largest_relative=%.3g" % largest_relative)
    print("largest_absolute=%.3g" % largest_absolute)
    print("tolerance=%g" % TOLERANCE)
    print("python=%s" % sys.version.split()[0])
    print("scipy=%s" % scipy.__version__)
    print("numpy=%s" % numpy.__version__)


class BudgetSpent(Exception):
    pass


class Counted:
    """The cost of one problem that counts its calls, keeps every cost and
    refuses any call past the budget, as objective1.m does: dual_annealing's
    local search would otherwise run past maxfun."""

    def __init__(self, problem, budget):
        self.kind = problem["kind"]
        self.shift = problem["shift"]
        self.budget = budget
        self.count = 0
        self.costs = []

    def __call__(self, x):
        if self.count >= self.budget:
            raise BudgetSpent()
        self.count += 1
        f = cost(self.kind, self.shift, x.tolist())
        self.costs.append(f)
        return f


def objective_seconds(problem):
    """Seconds per call of the counted cost from a Python loop."""
    x = numpy.array([lo + 0.37 * (up - lo) for lo, up in zip(problem["lower"], problem["upper"])])
    f = Counted(problem, 1100)
    for _ in range(100):
        f(x)
    started = time.perf_counter()
    for _ in range(1000):
        f(x)
    return (time.perf_counter() - started) / 1000


def checkpoints_of(budget):
    """peers_worker.m's checkpoints: unique(round(logspace(0, log10(budget), 60)))."""
    top = math.log10(budget)
    return sorted({math.floor(10 ** (top * k / 59) + 0.5) for k in range(60)})


def run_one(problem, budget, seed):
    f = Counted(problem, budget)
    bounds = list(zip(problem["lower"], problem["upper"]))
    started = time.perf_counter()
    try:
        # maxiter as large as the budget, so that maxfun ends the run.
        dual_annealing(f, bounds, maxiter=budget, maxfun=budget, seed=seed)
    except BudgetSpent:
        pass
    seconds = time.perf_counter() - started
    best = []
    lowest = math.inf
    for c in f.costs:
        lowest = min(lowest, c)
        best.append(lowest)
    checkpoints = checkpoints_of(budget)
    best_at = [best[min(k, max(len(best), 1)) - 1] if best else math.nan for k in checkpoints]
    return {"evaluations": f.count, "error": min(f.costs) if f.costs else math.nan,
            "seconds": seconds, "checkpoints": checkpoints, "best_at": best_at}


def tasks_of(budgets, problems):
    """Every run, dearest first, so that dealing them out in turn keeps the
    workers evenly loaded."""
    tasks = [(budget, problem, seed)
             for budget, seeds in budgets for problem in problems for seed in range(1, seeds + 1)]
    tasks.sort(key=lambda t: (-t[0], -t[1]["dimension"], t[1]["kind"], t[2]))
    return tasks


def run(path, worker, workers, out_file):
    budgets, problems = read_problems(path)
    mine = tasks_of(budgets, problems)[worker - 1::workers]
    warnings.simplefilter("ignore")
    results = []
    for budget, problem, seed in mine:
        # Just before the run, as peers_worker.m does.
        calibration = objective_seconds(problem)
        result = run_one(problem, budget, seed)
        results.append({"budget": budget, "kind": problem["kind"],
                        "dimension": problem["dimension"], "seed": seed, "method": METHOD,
                        "evaluations": result["evaluations"], "error": result["error"],
                        "seconds": result["seconds"], "objective_seconds": calibration,
                        "checkpoints": result["checkpoints"], "best_at": result["best_at"]})
    write_octave_struct(out_file, "results", results,
                        ["budget", "kind", "dimension", "seed", "method", "evaluations", "error",
                         "seconds", "objective_seconds", "checkpoints", "best_at"])


def octave_number(v):
    if isinstance(v, int):
        return str(v)
    if math.isnan(v):
        return "NaN"
    if math.isinf(v):
        return "Inf" if v > 0 else "-Inf"
    return repr(v)


def write_octave_struct(path, name, rows, fields):
    """rows as a 1-by-N struct array in the text format of Octave's save."""
    out = ["# Created by dual_annealing_runs.py", "# name: %s" % name, "# type: struct",
           "# ndims: 2", " %d %d" % ((1, len(rows)) if rows else (0, 0)), "# length: %d" % len(fields)]
    for field in fields:
        out += ["# name: %s" % field, "# type: cell",
                "# rows: %d" % (1 if rows else 0), "# columns: %d" % len(rows)]
        for row in rows:
            value = row[field]
            out += ["# name: <cell-element>"]
            if isinstance(value, str):
                out += ["# type: sq_string", "# elements: 1", "# length: %d" % len(value), value]
            elif isinstance(value, list):
                out += ["# type: matrix", "# rows: 1", "# columns: %d" % len(value),
                        " " + " ".join(octave_number(v) for v in value)]
            else:
                out += ["# type: scalar", octave_number(value)]
            out += ["", ""]
        out += ["", ""]
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def main(argv):
    if len(argv) == 3 and argv[1] == "check":
        check(argv[2])
    elif len(argv) == 6 and argv[1] == "run":
        run(argv[2], int(argv[3]), int(argv[4]), argv[5])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
