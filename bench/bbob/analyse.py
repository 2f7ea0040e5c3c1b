"""Tables and plots of a noiseless-suite run.

    python3 analyse.py SETTINGS RAW_FOLDER RESULTS_MD PLOT_PREFIX [SUMMARY_MD]

Reads every runs-*.txt of RAW_FOLDER (one line a run, peers.run_line),
the check's check.txt and machine.txt, and writes RESULTS_MD,
PLOT_PREFIX-dimensions.png, PLOT_PREFIX-groups.png and every run's first
hits of the targets in first-hits.txt.gz beside them; with SUMMARY_MD
(bench/results.md) also puts its summary there as the section
"7. The standard noiseless suite of 24 functions", in place of the one
there before.

A target is f - fopt <= 10^k for k = 2, 1.8, ..., -8; a method's figure
is the fraction of (function, instance, target) triples whose target it
reached within the budget, read off the best-so-far record of one run
at the largest budget.
"""

import glob
import os
import sys

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers  # noqa: E402

TARGETS = 10.0 ** (numpy.arange(10, -41, -1) / 5.0)  # 10^k, k = 2, 1.8, ..., -8
GROUPS = [("separable", range(1, 6)), ("low or moderate conditioning", range(6, 10)),
          ("high conditioning", range(10, 15)), ("multimodal, adequate global structure", range(15, 20)),
          ("multimodal, weak global structure", range(20, 25))]
NAMES = ["sphere", "ellipsoid", "Rastrigin", "Büche-Rastrigin", "linear slope", "attractive sector",
         "step ellipsoid", "Rosenbrock", "rotated Rosenbrock", "rotated ellipsoid", "discus", "bent cigar",
         "sharp ridge", "different powers", "rotated Rastrigin", "Weierstrass", "Schaffers F7",
         "Schaffers F7 (cond. 1000)", "Griewank-Rosenbrock", "Schwefel", "Gallagher 101 peaks",
         "Gallagher 21 peaks", "Katsuura", "Lunacek bi-Rastrigin"]
LABELS = {"cma-ipop": "CMA-ES, IPOP restarts (cmaes)", "dual_annealing": "SciPy dual_annealing",
          "differential_evolution": "SciPy differential_evolution", "nlopt-crs2": "NLopt CRS2",
          "nlopt-isres": "NLopt ISRES", "nlopt-mlsl": "NLopt MLSL (LDS, BOBYQA)",
          "nlopt-direct-l": "NLopt DIRECT-L", "fminsearch-restarts": "fminsearch, restarts",
          "optuna-tpe": "optuna TPE (default sampler)", "nlopt-bobyqa-restarts": "NLopt BOBYQA, restarts",
          "tarvomin": "tarvomin defaults",
          "tarvomin-budget-1000": "tarvomin defaults, MaxFunctionEvaluations 1,000 x D",
          "tarvomin-budget-100": "tarvomin defaults, MaxFunctionEvaluations 100 x D", "tarvomin-none": "tarvomin, HybridFcn 'none' (the search alone)",
          "tarvomin-fminsearch": "tarvomin, HybridFcn @fminsearch",
          "tarvomin-bobyqa": "tarvomin, 'bobyqa'", "tarvomin-sbplx": "tarvomin, 'sbplx'",
          "tarvomin-bobyqa-sbplx": "tarvomin, {'bobyqa', 'sbplx'}"}


def read_runs(folder):
    runs = []
    for path in sorted(glob.glob(os.path.join(folder, "runs-*.txt"))):
        with open(path) as f:
            for line in f:
                p = line.split()
                n = int(p[9])
                values = [float(v) for v in p[10:10 + 2 * n]]
                runs.append({"method": p[0], "function": int(p[1]), "instance": int(p[2]),
                             "dimension": int(p[3]), "budget": int(p[4]), "evaluations": int(p[5]),
                             "seconds": float(p[6]), "cost_seconds": float(p[7]), "status": p[8],
                             "at": numpy.array(values[0::2]), "best": numpy.array(values[1::2])})
    return runs


def first_hits(run):
    """For each target, the evaluation that first reached it (inf if none)."""
    # The record falls strictly, so the first entry at or below a target is
    # where a sorted search of its negation puts the target.
    index = numpy.searchsorted(-run["best"], -TARGETS, side="left")
    hits = numpy.full(len(TARGETS), numpy.inf)
    found = index < len(run["best"])
    hits[found] = run["at"][index[found]]
    return hits


def write_first_hits(runs, path):
    """Every run's first evaluation at or below each target (0 where none),
    which is all the tables and plots need: a record of the run small
    enough to keep beside them."""
    import gzip
    import io
    # No time stamp in the header: the same runs give the same file.
    with open(path, "wb") as raw, gzip.GzipFile(fileobj=raw, mode="wb", mtime=0) as packed, \
            io.TextIOWrapper(packed) as f:
        f.write("# method function instance dimension budget evaluations seconds status, then the first "
                "evaluation reaching 10^k for k = 2, 1.8, ..., -8 (0: not reached)\n")
        for r in sorted(runs, key=lambda r: (r["method"], r["dimension"], r["function"], r["instance"])):
            hits = " ".join("0" if numpy.isinf(h) else "%d" % h for h in r["hits"])
            f.write("%s %d %d %d %d %d %.3f %s %s\n" % (r["method"], r["function"], r["instance"], r["dimension"],
                                                       r["budget"], r["evaluations"], r["seconds"], r["status"], hits))


def fraction(runs, evaluations_per_d):
    """Fraction of (function, instance, target) triples reached within
    evaluations_per_d x D evaluations."""
    if not runs:
        return float("nan")
    reached = sum(numpy.count_nonzero(r["hits"] <= evaluations_per_d * r["dimension"]) for r in runs)
    return reached / (len(runs) * len(TARGETS))


def shown(runs, evaluations_per_d, digits=3):
    """The fraction as a table shows it; a dash past the runs' own budget."""
    if runs and all(r["budget"] < evaluations_per_d * r["dimension"] for r in runs):
        return "-"
    return "%.*f" % (digits, fraction(runs, evaluations_per_d))


def ecdf(runs, grid):
    return [fraction(runs, 10.0 ** g) for g in grid]


def style(index):
    colours = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f",
               "#bcbd22", "#17becf", "#000000", "#aa2200", "#0044aa"]
    lines = ["-", "--", "-.", ":"]
    return {"color": colours[index % len(colours)], "linestyle": lines[(index // 4) % len(lines)]}


def plot(panels, grid, methods, path, title):
    """One panel per (name, {method: runs}[, {method: (xs, ys)}]): a line
    per method through its runs' cumulative distribution, and dots at the
    marks, where given."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    columns = min(3, len(panels))
    rows = (len(panels) + columns - 1) // columns
    figure, axes = plt.subplots(rows, columns, figsize=(5.2 * columns, 4.0 * rows + 1.2), squeeze=False)
    for k, panel in enumerate(panels):
        name, subsets = panel[:2]
        marks = panel[2] if len(panel) > 2 else {}
        axis = axes[k // columns][k % columns]
        for m, method in enumerate(methods):
            thick = 2.2 if method.startswith("tarvomin") else 1.3
            axis.plot(grid, ecdf(subsets[method], grid), linewidth=thick, label=LABELS.get(method, method),
                      **style(m))
            if method in marks:
                axis.plot(*marks[method], marker="o", markersize=5, linestyle="none", color=style(m)["color"])
        axis.set_title(name, fontsize=10)
        axis.set_xlim(grid[0], grid[-1])
        axis.set_ylim(0, 1)
        axis.grid(True, alpha=0.3)
        axis.set_xlabel("log10(evaluations / D)")
        axis.set_ylabel("fraction of targets reached")
    for k in range(len(panels), rows * columns):
        axes[k // columns][k % columns].axis("off")
    handles, labels = axes[0][0].get_legend_handles_labels()
    figure.legend(handles, labels, loc="lower center", ncol=4, fontsize=9)
    figure.suptitle(title)
    figure.tight_layout(rect=(0, 1.2 / (4.0 * rows + 1.2), 1, 0.96))
    figure.savefig(path, dpi=80)
    plt.close(figure)


def key_values(path):
    values = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                if "=" in line:
                    k, v = line.rstrip("\n").split("=", 1)
                    values[k] = v
    return values


SUMMARY_TITLE = "## 7. The standard noiseless suite of 24 functions"
# The small budgets' section of results.md (analyse_small.py), always its
# last: the full run's page is written around it, and it replaces itself.
SMALL_TITLE = "## Small budgets: 10 to 100 x D, each budget a run of its own"


def small_budgets_section(page):
    start = page.find("\n" + SMALL_TITLE + "\n")
    return "" if start < 0 else page[start + 1:]


def write_keeping_small_budgets(results_path, text):
    """Writes the full run's page, with the small budgets' section that
    results_path had, if any, after it."""
    kept = ""
    if os.path.exists(results_path):
        with open(results_path) as f:
            kept = small_budgets_section(f.read())
    with open(results_path, "w") as f:
        f.write(text + ("\n\n" + kept if kept else ""))


def put_small_budgets(results_path, section):
    """Puts the small budgets' section at the end of results_path, in place
    of the one there before."""
    page = ""
    if os.path.exists(results_path):
        with open(results_path) as f:
            page = f.read()
        kept = small_budgets_section(page)
        if kept:
            page = page[:len(page) - len(kept)]
        page = page.rstrip("\n") + "\n\n"
    with open(results_path, "w") as f:
        f.write(page + section)


def put_summary(summary_path, text):
    """Replaces the summary section of summary_path (or appends it)."""
    with open(summary_path) as f:
        page = f.read()
    # The page's other sections come from bench/run.sh; this one does not.
    page = page.replace("Every figure below comes from that one run;",
                        "Every figure below comes from that one run, except in the sections that name their own;")
    start = page.find(SUMMARY_TITLE + "\n")
    if start < 0:
        page = page.rstrip("\n") + "\n\n" + text
    else:
        end = page.find("\n## ", start + len(SUMMARY_TITLE))
        page = page[:start] + text + ("" if end < 0 else page[end + 1:])
    with open(summary_path, "w") as f:
        f.write(page)


def summary(settings, machine, check, methods, dimensions, budgets, select, results_path, plot_prefix,
            summary_path):
    here = os.path.dirname(os.path.abspath(summary_path))
    link = lambda path: os.path.relpath(os.path.abspath(path), here)
    factor = settings["budget_factor"]
    out = [SUMMARY_TITLE, ""]
    out.append("Written by `bash bench/bbob/run.sh` on %s (%s cores, %s processes; %s s of runs), not by the run "
               "above; the tables per group, per function and the times are in [%s](%s). Functions 1-24 of the "
               "standard noiseless suite (written from their published definitions, our own instances), "
               "instances %s, box [-5, 5]^D, one run per method, function, instance and dimension at %d x D "
               "evaluations; the fraction of (function, instance, target) triples reached, targets f - fopt <= "
               "10^k for k = 2, 1.8, ..., -8, at %s evaluations (read off the same runs). Octave and Python "
               "gave the same costs at all %s points of the check." % (
                   machine.get("date", "?"), machine.get("cores", "?"), machine.get("workers", "?"),
                   machine.get("run_seconds", "?"), link(results_path), link(results_path),
                   compact(settings["instances"]), factor, " / ".join("{:,} x D".format(b) for b in budgets),
                   check.get("points", "?")))
    out.append("")
    out.append("| method | " + " | ".join("D = %d" % d for d in dimensions) + " |")
    out.append("|---|" + "---:|" * len(dimensions))
    for m in methods:
        out.append("| %s | %s |" % (LABELS.get(m, m), " | ".join(
            " / ".join(shown(select(m, d, range(1, 25)), b) for b in budgets) for d in dimensions)))
    out.append("")
    out.append("At %d x D, per group (D = %s):\n" % (factor, ", ".join(map(str, dimensions))))
    out.append("| method | " + " | ".join("f%d-f%d" % (fs[0], fs[-1]) for _, fs in GROUPS) + " |")
    out.append("|---|" + "---:|" * len(GROUPS))
    for m in methods:
        out.append("| %s | %s |" % (LABELS.get(m, m), " | ".join(
            " / ".join(shown(select(m, d, fs), factor, 2) for d in dimensions) for _, fs in GROUPS)))
    out.append("")
    out.append("![ECDF per dimension](%s-dimensions.png)\n" % link(plot_prefix))
    put_summary(summary_path, "\n".join(out) + "\n")


def main(settings_path, folder, results_path, plot_prefix, summary_path=None):
    settings = peers.read_settings(settings_path)
    runs = read_runs(folder)
    for r in runs:
        r["hits"] = first_hits(r)
    write_first_hits(runs, os.path.join(os.path.dirname(plot_prefix), "first-hits.txt.gz"))
    order = peers.PYTHON_METHODS + peers.OCTAVE_METHODS
    methods = [m for m in order if any(r["method"] == m for r in runs)]
    dimensions = sorted({r["dimension"] for r in runs})
    factor = settings["budget_factor"]
    budgets = [b for b in (100, 1000, 10000) if b <= factor]
    if factor not in budgets:
        budgets.append(factor)
    expected = len(settings["functions"]) * len(settings["instances"])
    select = lambda method, dimension, functions: [r for r in runs if r["method"] == method and
                                                   r["dimension"] == dimension and r["function"] in functions]
    machine = key_values(os.path.join(folder, "machine.txt"))
    check = key_values(os.path.join(folder, "check.txt"))
    out = []
    out.append("# The standard noiseless suite of 24 functions: tarvomin beside its peers\n")
    resumed = machine.get("resumed") == "1"
    out.append("Written by `bash bench/bbob/run.sh%s` on %s (%s, %s cores, %s workers); the runs took %s s of wall "
               "time%s.\n" % (machine.get("arguments", ""), machine.get("date", "?"), machine.get("cpu", "?"),
                              machine.get("cores", "?"), machine.get("workers", "?"), machine.get("run_seconds", "?"),
                              ", in two parts: the run was taken up again with `NOISELESS_RESUME=1`, which kept the "
                              "runs made and made the others" if resumed else ""))
    out.append("- Functions %s, instances %s, dimensions %s, box [-5, 5]^D; one run per method, function, instance "
               "and dimension with a budget of %d x D evaluations (tarvomin's defaults also with a tenth and a "
               "hundredth of it), every evaluation counted, none past the budget "
               "recorded." % (compact(settings["functions"]), compact(settings["instances"]),
                              ", ".join(map(str, dimensions)), factor))
    out.append("- A target is f - fopt <= 10^k for k = 2, 1.8, ..., -8 (51 targets); each figure is the fraction of "
               "(function, instance, target) triples reached within the budget, read off the run's best-so-far "
               "record (anytime: the smaller budgets come from the same runs; the rows of tarvomin's defaults "
               "with a smaller MaxFunctionEvaluations are runs of their own, which share out that budget, "
               "and show a dash past it).")
    out.append("- The same functions, bit for bit: Octave (noiseless_mex) and Python (the shared library) evaluated "
               "%s points (every instance's optimum, and 11 points of each function's first instance in every "
               "dimension, inside and outside the box) and %s of them differed; f(xopt) - fopt was off at %s "
               "optima." % (check.get("points", "?"), check.get("differ", "?"), check.get("optimum_off", "?")))
    missing = []
    for m in methods:
        for d in dimensions:
            n = len(select(m, d, range(1, 25)))
            if n != expected:
                missing.append("%s D=%d: %d of %d runs" % (m, d, n, expected))
    failed = [r for r in runs if r["status"] != "budget"]
    out.append("- Every run's first evaluation at each target: first-hits.txt.gz (the raw records stay in "
               "results-raw/, not kept in the repository).")
    out.append("- Runs: %d; every planned run present: %s; runs that ended with an error: %d%s." % (
        len(runs), "yes" if not missing else "no (" + "; ".join(missing) + ")", len(failed),
        "" if not failed else " (" + ", ".join(sorted({"%s: %s" % (r["method"], r["status"]) for r in failed}))
        + ")"))
    short = {}
    for r in runs:
        if r["evaluations"] < r["budget"]:
            short.setdefault(r["method"], []).append(1.0 - r["evaluations"] / r["budget"])
    out.append("- Runs that stopped by themselves before the budget: %s." % (
        "none" if not short else "; ".join("%s %d of %d (%.0f%% of the budget left on average, at most %.0f%%)" % (
            LABELS.get(m, m), len(short[m]), sum(r["method"] == m for r in runs), 100 * numpy.mean(short[m]),
            100 * max(short[m])) for m in methods if m in short)))
    out.append("")
    out.append("Methods (each given the budget as its only stopping rule where it has one; restarted with a new "
               "start while budget is left where it stops by itself):\n")
    out.append("- CMA-ES with IPOP restarts: Debian's python3-cmaes `CMA` (bounds [-5, 5]^D, mean uniform in "
               "[-4, 4]^D, step 2, default population 4 + floor(3 ln D)), restarted with the population doubled "
               "whenever `should_stop()` says so.")
    out.append("- SciPy's dual_annealing (`maxiter=1e9`, `maxfun` = budget, seed = instance) and "
               "differential_evolution (`maxiter=1e9`, `tol=0`, `atol=0`, no polish, restarted with a new seed "
               "should it stop).")
    out.append("- NLopt (python3-nlopt): GN_CRS2_LM, GN_ISRES, G_MLSL_LDS with LN_BOBYQA as its local method "
               "(ftol_rel 1e-12, xtol_rel 1e-10), GN_DIRECT_L; maxeval = the budget left, restarted from a new "
               "uniform start while budget is left (DIRECT-L, deterministic, runs once).")
    out.append("- fminsearch (Octave's) from uniform starts in [-4, 4]^D, MaxFunEvals = the budget left, "
               "TolX = TolFun = 1e-11, restarted until the budget is spent.")
    out.append("- tarvomin with `MaxFunctionEvaluations` = budget, `Seed` = instance, in its documented "
               "settings: defaults (the lead bobyqa from the box's center, the search on 0.3% of the budget, "
               "CMA-ES (cmaes/, written from the published tutorial, with negative weights for the active "
               "covariance update and restarts of doubling population), the pass over the variables, "
               "bobyqa and sbplx, "
               "then phases; at 10,000 x D, 1,000 x D and 100 x D), `HybridFcn` "
               "'none' (the search alone), @fminsearch, 'bobyqa', 'sbplx', {'bobyqa', 'sbplx'}.")
    out.append("")
    for name, functions in [("All 24 functions", range(1, 25))] + \
            [("%s (f%d-f%d)" % (g.capitalize(), fs[0], fs[-1]), fs) for g, fs in GROUPS]:
        out.append("## %s\n" % name)
        out.append("Fraction of targets reached at %s evaluations.\n" % " / ".join(
            "{:,}".format(b).replace(",", ",") + " x D" for b in budgets))
        out.append("| method | " + " | ".join("D = %d" % d for d in dimensions) + " |")
        out.append("|---|" + "---:|" * len(dimensions))
        for m in methods:
            cells = []
            for d in dimensions:
                subset = select(m, d, functions)
                cells.append(" / ".join(shown(subset, b) for b in budgets))
            out.append("| %s | %s |" % (LABELS.get(m, m), " | ".join(cells)))
        out.append("")
    out.append("## Per function at %d x D (D = %d)\n" % (factor, dimensions[-1]))
    out.append("| function | " + " | ".join(LABELS.get(m, m) for m in methods) + " |")
    out.append("|---|" + "---:|" * len(methods))
    for f in settings["functions"]:
        cells = [shown(select(m, dimensions[-1], [f]), factor, 2) for m in methods]
        out.append("| f%d %s | %s |" % (f, NAMES[f - 1], " | ".join(cells)))
    out.append("")
    out.append("## Time\n")
    out.append("Seconds of run time per method, all runs added up (one process each, %s side by side).\n"
               % machine.get("workers", "?"))
    out.append("| method | " + " | ".join("D = %d" % d for d in dimensions) + " | total |")
    out.append("|---|" + "---:|" * (len(dimensions) + 1))
    for m in methods:
        per = [sum(r["seconds"] for r in select(m, d, range(1, 25))) for d in dimensions]
        out.append("| %s | %s | %.0f |" % (LABELS.get(m, m), " | ".join("%.0f" % s for s in per), sum(per)))
    out.append("")
    name = os.path.basename(plot_prefix)
    out.append("## Plots\n")
    out.append("Empirical cumulative distributions: the fraction of (function, instance, target) triples reached "
               "against log10 of evaluations / D, one line per method (tarvomin's settings drawn thicker).\n")
    out.append("![all functions per dimension](%s-dimensions.png)\n" % name)
    out.append("![the groups in D = %d](%s-groups.png)\n" % (dimensions[-1], name))
    write_keeping_small_budgets(results_path, "\n".join(out))
    if summary_path:
        summary(settings, machine, check, methods, dimensions, budgets, select, results_path, plot_prefix,
                summary_path)
    grid = numpy.arange(0.0, numpy.log10(factor) + 1e-9, 0.05)
    by = lambda d, functions: {m: select(m, d, functions) for m in methods}
    plot([("D = %d, all functions" % d, by(d, range(1, 25))) for d in dimensions], grid, methods,
         plot_prefix + "-dimensions.png", "The 24 noiseless functions, %s" % instances_text(settings))
    plot([("%s, D = %d" % (g, dimensions[-1]), by(dimensions[-1], fs)) for g, fs in GROUPS] +
         [("all functions, D = %d" % dimensions[-1], by(dimensions[-1], range(1, 25)))], grid, methods,
         plot_prefix + "-groups.png", "The five groups in D = %d, %s" % (dimensions[-1], instances_text(settings)))


def instances_text(settings):
    return "instances %s" % compact(settings["instances"])


def compact(numbers):
    numbers = sorted(numbers)
    if len(numbers) > 2 and numbers == list(range(numbers[0], numbers[-1] + 1)):
        return "%d-%d" % (numbers[0], numbers[-1])
    return ", ".join(map(str, numbers))


if __name__ == "__main__":
    if len(sys.argv) not in (5, 6):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    main(*sys.argv[1:])
