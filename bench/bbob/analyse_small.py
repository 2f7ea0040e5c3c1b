"""Tables and plot of a small-budget run of the noiseless suite.

    python3 analyse_small.py SETTINGS RAW_FOLDER RESULTS_MD PLOT

Reads the runs of RAW_FOLDER (mode small: a run of its own per budget of
budget_factors x D), and puts the section "Small budgets" at the end of
RESULTS_MD (in place of the one there before; the full run's page above it
stays), writes PLOT (one panel per dimension) and the runs' first hits in
first-hits-small.txt.gz beside it.

A figure at b x D is the fraction of (function, instance, target) triples
that the runs given b x D evaluations reached, the targets those of
analyse.py. A method's own time is its runs' wall time less the time of
their calls of the cost, timed inside the driver (peers.py's cost,
noiseless_worker.m's timed_cost).
"""

import os
import sys

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import analyse  # noqa: E402
import peers  # noqa: E402

LABELS = analyse.LABELS


def cell(runs, factor, expected):
    """A budget's figure: a dash without runs, a star where there are fewer
    runs than planned for every method."""
    if not runs:
        return "-"
    return "%.3f%s" % (analyse.fraction(runs, factor), "" if len(runs) == expected else "*")


def own_microseconds(runs):
    """The method's time per evaluation beside its cost's, over runs."""
    evaluations = sum(r["evaluations"] for r in runs)
    if not evaluations:
        return float("nan")
    return 1e6 * sum(r["seconds"] - r["cost_seconds"] for r in runs) / evaluations


def cost_microseconds(runs):
    evaluations = sum(r["evaluations"] for r in runs)
    return 1e6 * sum(r["cost_seconds"] for r in runs) / evaluations if evaluations else float("nan")


def best_peer(select, methods, dimension, factor, expected):
    """The peer with the most targets at factor x D among those with every
    planned run there: (label, fraction), or None."""
    figures = [(analyse.fraction(select(m, dimension, factor, range(1, 25)), factor), m) for m in methods
               if not m.startswith("tarvomin") and len(select(m, dimension, factor, range(1, 25))) == expected]
    if not figures:
        return None
    figure, method = max(figures)
    return LABELS.get(method, method), figure


def fraction_table(out, select, methods, dimensions, factors, functions, expected):
    out.append("| method | " + " | ".join("D = %d" % d for d in dimensions) + " |")
    out.append("|---|" + "---:|" * len(dimensions))
    for m in methods:
        out.append("| %s | %s |" % (LABELS.get(m, m), " | ".join(
            " / ".join(cell(select(m, d, b, functions), b, expected * len(functions) // 24) for b in factors)
            for d in dimensions)))
    out.append("")


def section(settings, runs, machine, plot_path, results_path):
    dimensions = sorted({r["dimension"] for r in runs})
    factors = settings["budget_factors"]
    order = peers.PYTHON_METHODS + peers.OCTAVE_METHODS
    methods = [m for m in order if any(r["method"] == m for r in runs)]
    expected = len(settings["functions"]) * len(settings["instances"])

    def select(method, dimension, factor, functions):
        return [r for r in runs if r["method"] == method and r["dimension"] == dimension and
                r["budget"] == factor * dimension and r["function"] in functions]

    budgets = " / ".join("%d x D" % b for b in factors)
    every, first = settings["tpe_limits"]
    failed = [r for r in runs if r["status"] != "budget"]
    planned = sum(len(peers.planned_instances(m, b * d, settings)) * len(settings["functions"])
                  for m in methods for d in dimensions for b in factors)
    out = [analyse.SMALL_TITLE, ""]
    out.append("Written by `bash bench/bbob/run.sh%s` on %s (%s, %s cores, %s workers); the runs took %s s of wall "
               "time." % (machine.get("arguments", ""), machine.get("date", "?"), machine.get("cpu", "?"),
                          machine.get("cores", "?"), machine.get("workers", "?"), machine.get("run_seconds", "?")))
    out.append("")
    out.append("- Functions %s, instances %s, dimensions %s, box [-5, 5]^D, the targets above. Each budget of %s is "
               "a run of its own, given to the method as its budget (tarvomin's `MaxFunctionEvaluations`, "
               "`maxfun`, `maxeval`, `MaxFunEvals`, the number of trials), not cut from a longer run; each figure "
               "is the fraction of (function, instance, target) triples that the runs of that budget "
               "reached." % (analyse.compact(settings["functions"]), analyse.compact(settings["instances"]),
                             ", ".join(map(str, dimensions)), budgets))
    if "optuna-tpe" in methods:
        out.append("- optuna's TPE reads every trial before it at each trial, so its time per trial grows with the "
                   "trials: it ran every instance up to %s evaluations, instance %d alone up to %s and no run "
                   "beyond (a star marks a figure of fewer runs than the other methods', a dash one of no "
                   "runs)." % (limit_text(every), settings["instances"][0], limit_text(first)))
    out.append("- Runs: %d of %d planned; runs that ended with an error: %d%s; every run's first evaluation at each "
               "target in first-hits-small.txt.gz." % (
                   len(runs), planned, len(failed),
                   "" if not failed else " (" + ", ".join(sorted({"%s: %s" % (r["method"], r["status"])
                                                                   for r in failed})) + ")"))
    out.append("- The peers as above, and two more: optuna's default sampler (TPE, python3-optuna, seed = "
               "instance, the box as D uniform float ranges, one trial an evaluation, logging off) and NLopt's "
               "LN_BOBYQA from the box's centre, then from uniform points of the box while budget is left "
               "(maxeval = the budget left, ftol_rel 1e-12, xtol_rel 1e-10). tarvomin runs its defaults "
               "(`MaxFunctionEvaluations` = the budget, `Seed` = instance).")
    out.append("")
    for name, functions in [("All 24 functions", range(1, 25))] + \
            [("%s (f%d-f%d)" % (g.capitalize(), fs[0], fs[-1]), fs) for g, fs in analyse.GROUPS]:
        out.append("### %s\n" % name)
        out.append("Fraction of targets reached by the runs of %s.\n" % budgets)
        fraction_table(out, select, methods, dimensions, factors, functions, expected)
    out.append("### tarvomin's defaults beside the best peer\n")
    out.append("All 24 functions: the defaults' fraction of targets, then the best peer's (among the peers with "
               "every run there) and its name.\n")
    out.append("| budget | " + " | ".join("D = %d" % d for d in dimensions) + " |")
    out.append("|---|" + "---|" * len(dimensions))
    for b in factors:
        cells = []
        for d in dimensions:
            ours = cell(select("tarvomin", d, b, range(1, 25)), b, expected)
            best = best_peer(select, methods, d, b, expected)
            cells.append("%s / %s" % (ours, "-" if best is None else "%.3f %s" % (best[1], best[0])))
        out.append("| %d x D | %s |" % (b, " | ".join(cells)))
    out.append("")
    largest = factors[-1]
    out.append("### Each method's own time per evaluation at %d x D\n" % largest)
    out.append("Microseconds per evaluation: the wall time of the method's runs of %d x D less the time of their "
               "calls of the cost, divided by their evaluations, all functions and instances (one process each, "
               "%s side by side). The cost is timed inside the driver, around each call: the time of the call "
               "itself (Python's function call from the method, Octave's call of an m-function from tarvomin's "
               "MEX or fminsearch) is the method's. A star marks fewer runs, as above; the last rows are the cost's own "
               "time per call.\n"
               % (largest, machine.get("workers", "?")))
    out.append("| method | " + " | ".join("D = %d" % d for d in dimensions) + " |")
    out.append("|---|" + "---:|" * len(dimensions))
    def shown(value, runs=expected):
        return "-" if numpy.isnan(value) else "%.1f%s" % (value, "" if runs == expected else "*")
    for m in methods:
        cells = []
        for d in dimensions:
            mine = select(m, d, largest, range(1, 25))
            cells.append(shown(own_microseconds(mine), len(mine)))
        out.append("| %s | %s |" % (LABELS.get(m, m), " | ".join(cells)))
    for language, names in (("Python", peers.PYTHON_METHODS), ("Octave", peers.OCTAVE_METHODS)):
        out.append("| the cost, called from %s | %s |" % (language, " | ".join(
            shown(cost_microseconds([r for m in names if m in methods for r in select(m, d, largest, range(1, 25))]))
            for d in dimensions)))
    out.append("")
    out.append("### Plot\n")
    out.append("Per dimension, all functions: a line per method through the best-so-far records of its runs of "
               "%d x D (anytime), and a dot at each budget for the fraction that its run of that budget "
               "reached.\n" % largest)
    out.append("![all functions per dimension, small budgets](%s)\n" % os.path.relpath(
        os.path.abspath(plot_path), os.path.dirname(os.path.abspath(results_path))))
    return "\n".join(out)


def limit_text(evaluations):
    return "any number of" if numpy.isinf(evaluations) else "{:,}".format(int(evaluations))


def main(settings_path, folder, results_path, plot_path):
    settings = peers.read_settings(settings_path)
    runs = analyse.read_runs(folder)
    for r in runs:
        r["hits"] = analyse.first_hits(r)
    analyse.write_first_hits(runs, os.path.join(os.path.dirname(plot_path), "first-hits-small.txt.gz"))
    machine = analyse.key_values(os.path.join(folder, "machine.txt"))
    analyse.put_small_budgets(results_path, section(settings, runs, machine, plot_path, results_path))
    factors = settings["budget_factors"]
    dimensions = sorted({r["dimension"] for r in runs})
    methods = [m for m in peers.PYTHON_METHODS + peers.OCTAVE_METHODS if any(r["method"] == m for r in runs)]
    grid = numpy.arange(0.0, numpy.log10(factors[-1]) + 1e-9, 0.05)
    panels = []
    for d in dimensions:
        mine = lambda m, b: [r for r in runs if r["method"] == m and r["dimension"] == d and r["budget"] == b * d]
        marks = {m: ([numpy.log10(b) for b in factors], [analyse.fraction(mine(m, b), b) for b in factors])
                 for m in methods}
        panels.append(("D = %d, all functions" % d, {m: mine(m, factors[-1]) for m in methods}, marks))
    analyse.plot(panels, grid, methods, plot_path, "The 24 noiseless functions at %s, %s" % (
        " / ".join("%d" % b for b in factors) + " x D", analyse.instances_text(settings)))


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    main(*sys.argv[1:])
