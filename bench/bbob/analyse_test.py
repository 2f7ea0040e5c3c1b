"""The benchmark's reading of its runs: a run's line read back exactly, the
first evaluation that reaches each target, and the fraction of targets
reached within a budget of evaluations per variable; the plan of the full
and the small-budget runs, the page that keeps both parts, and a method's
own time beside its cost's."""

import os
import sys
import tempfile
import unittest

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import analyse  # noqa: E402
import analyse_small  # noqa: E402
import peers  # noqa: E402


def run(at, best, dimension=2):
    r = {"at": numpy.array(at, dtype=float), "best": numpy.array(best, dtype=float), "dimension": dimension}
    r["hits"] = analyse.first_hits(r)
    return r


class Targets(unittest.TestCase):
    def test_the_targets_are_the_fifty_one_powers_of_ten(self):
        self.assertEqual(len(analyse.TARGETS), 51)
        self.assertEqual(analyse.TARGETS[0], 100.0)
        self.assertEqual(analyse.TARGETS[-1], 1e-8)
        self.assertTrue(numpy.all(numpy.diff(analyse.TARGETS) < 0))

    def test_first_hits_take_the_first_record_at_or_below_each_target(self):
        r = run([1, 5, 20], [150.0, 0.5, 1e-8])
        hits = r["hits"]
        reached_at_5 = analyse.TARGETS >= 0.5
        self.assertTrue(numpy.all(hits[reached_at_5] == 5))
        self.assertTrue(numpy.all(hits[~reached_at_5] == 20))  # 1e-8 itself counts as reached
        self.assertTrue(numpy.all(numpy.isinf(run([], [])["hits"])))
        self.assertTrue(numpy.all(numpy.isinf(run([3], [200.0])["hits"])))

    def test_fraction_counts_the_triples_within_the_budget_per_variable(self):
        runs = [run([1, 5, 20], [150.0, 0.5, 1e-8], dimension=2), run([], [], dimension=2)]
        above_half = numpy.count_nonzero(analyse.TARGETS >= 0.5)
        # 5 evaluations are 2.5 x D: the first run's targets down to 0.5.
        self.assertEqual(analyse.fraction(runs, 2.5), above_half / 102)
        self.assertEqual(analyse.fraction(runs, 2.4), 0.0)
        self.assertEqual(analyse.fraction(runs, 10), 51 / 102)
        self.assertTrue(numpy.isnan(analyse.fraction([], 10)))


class RunLines(unittest.TestCase):
    def test_a_line_from_either_side_reads_back_exactly(self):
        best = [1234.5678901234567, 0.1 + 0.2, 5e-324]
        line = peers.run_line("cma-ipop", 7, 3, 5, 50000, 50017, 1.25, 0.5, "budget", [1, 17, 49999], best)
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "runs-python-1.txt"), "w") as f:
                f.write(line)
            # Octave's worker writes the same format (noiseless_worker.m).
            with open(os.path.join(folder, "runs-octave-1.txt"), "w") as f:
                f.write("tarvomin 7 3 5 50000 50000 0.500000 0.125000 budget 0\n")
            runs = sorted(analyse.read_runs(folder), key=lambda r: r["method"])
        self.assertEqual([r["method"] for r in runs], ["cma-ipop", "tarvomin"])
        self.assertEqual(list(runs[0]["best"]), best)
        self.assertEqual(list(runs[0]["at"]), [1, 17, 49999])
        self.assertEqual((runs[0]["function"], runs[0]["instance"], runs[0]["dimension"], runs[0]["budget"],
                          runs[0]["evaluations"]), (7, 3, 5, 50000, 50017))
        self.assertEqual((runs[0]["seconds"], runs[0]["cost_seconds"]), (1.25, 0.5))
        self.assertEqual((runs[1]["seconds"], runs[1]["cost_seconds"], runs[1]["status"]), (0.5, 0.125, "budget"))
        self.assertEqual(len(runs[1]["best"]), 0)


def write_settings(folder, lines):
    path = os.path.join(folder, "settings.txt")
    with open(path, "w") as f:
        f.write("dimensions=2,3\ninstances=1,2,3\nfunctions=1,2\n" + "".join(line + "\n" for line in lines))
    return path


def planned(settings_path, folder, done_folder=None):
    """The plan's runs as (method, function, instance, dimension, budget)."""
    tasks = os.path.join(folder, "tasks.txt")
    with open(os.devnull, "w") as quiet:
        stdout, sys.stdout = sys.stdout, quiet
        try:
            peers.plan(settings_path, 4, tasks, done_folder)
        finally:
            sys.stdout = stdout
    return [(t["method"], t["function"], t["instance"], t["dimension"], t["budget"]) for t in peers.read_tasks(tasks)]


class Plans(unittest.TestCase):
    def test_the_full_run_keeps_its_methods_and_budgets_unless_asked(self):
        with tempfile.TemporaryDirectory() as folder:
            runs = planned(write_settings(folder, ["budget_factor=1000"]), folder)
            self.assertEqual({r[0] for r in runs}, set(peers.FULL_METHODS) - {"tarvomin-budget-1000"})
            self.assertEqual({(r[0], r[4]) for r in runs if r[3] == 3 and r[0].startswith("tarvomin-budget")},
                             {("tarvomin-budget-100", 300)})
            self.assertEqual(len(runs), (len(peers.FULL_METHODS) - 1) * 2 * 3 * 2)
            asked = planned(write_settings(folder, ["budget_factor=1000", "methods=optuna-tpe,tarvomin"]), folder)
            self.assertEqual({(r[0], r[4]) for r in asked if r[3] == 2}, {("optuna-tpe", 2000), ("tarvomin", 2000)})

    def test_every_small_budget_is_a_run_of_its_own_and_tpe_is_cut_by_its_limits(self):
        with tempfile.TemporaryDirectory() as folder:
            path = write_settings(folder, ["mode=small", "budget_factors=10,20,50", "tpe_limits=40,60"])
            runs = planned(path, folder)
            self.assertEqual({r[0] for r in runs}, set(peers.SMALL_METHODS))
            self.assertEqual(sorted({r[4] for r in runs if r[0] == "tarvomin" and r[3] == 3}), [30, 60, 150])
            # TPE: every instance up to 40 evaluations, the first to 60, none beyond.
            for dimension, budget, instances in [(2, 20, {1, 2, 3}), (2, 40, {1, 2, 3}), (3, 30, {1, 2, 3}),
                                                 (3, 60, {1}), (2, 100, set()), (3, 150, set())]:
                self.assertEqual({r[2] for r in runs if r[0] == "optuna-tpe" and r[3] == dimension and
                                  r[4] == budget}, instances, (dimension, budget))
            others = len(peers.SMALL_METHODS) - 1
            self.assertEqual(len(runs), others * 2 * 3 * 3 * 2 + (3 + 3 + 3 + 1) * 2)

    def test_a_run_taken_up_again_keeps_only_the_budget_it_has(self):
        with tempfile.TemporaryDirectory() as folder:
            path = write_settings(folder, ["mode=small", "budget_factors=10,20", "methods=nlopt-crs2,tarvomin"])
            with open(os.path.join(folder, "runs-python-1-1.txt"), "w") as f:
                f.write(peers.run_line("nlopt-crs2", 2, 3, 2, 20, 20, 0.01, 0.001, "budget", [1], [5.0]))
            again = planned(path, folder, folder)
            self.assertNotIn(("nlopt-crs2", 2, 3, 2, 20), again)
            self.assertIn(("nlopt-crs2", 2, 3, 2, 40), again)
            self.assertEqual(len(again), len(planned(path, folder)) - 1)


class FakeSuite:
    """The suite's two calls that the budget's cost makes."""

    def __init__(self):
        self.count = 0
        self.lib = self

    def noiseless_evaluations(self):
        return self.count

    def noiseless_evaluate(self, pointer):
        self.count += 1
        return 2.5


class Times(unittest.TestCase):
    def test_the_cost_times_every_call_and_stops_the_method_at_the_budget(self):
        suite, spent = FakeSuite(), [0.0]
        cost = peers.budget_cost(suite, 2, spent)
        self.assertEqual((cost([1.0, 2.0]), cost([0.0, 0.0])), (2.5, 2.5))
        after_two = spent[0]
        self.assertGreater(after_two, 0.0)
        with self.assertRaises(peers.BudgetSpent):
            cost([1.0, 1.0])
        self.assertEqual(suite.count, 2)
        self.assertGreaterEqual(spent[0], after_two)

    def test_a_method_s_own_time_is_its_runs_time_less_its_cost_s_per_evaluation(self):
        runs = [{"seconds": 0.5, "cost_seconds": 0.1, "evaluations": 100},
                {"seconds": 0.3, "cost_seconds": 0.1, "evaluations": 300}]
        self.assertAlmostEqual(analyse_small.own_microseconds(runs), 1e6 * 0.6 / 400)
        self.assertAlmostEqual(analyse_small.cost_microseconds(runs), 1e6 * 0.2 / 400)
        self.assertTrue(numpy.isnan(analyse_small.own_microseconds([])))


class Pages(unittest.TestCase):
    def test_the_full_run_and_the_small_budgets_rewrite_only_their_own_part(self):
        with tempfile.TemporaryDirectory() as folder:
            page = os.path.join(folder, "results.md")
            analyse.write_keeping_small_budgets(page, "# Full\n\nfirst\n")
            with open(page) as f:
                self.assertEqual(f.read(), "# Full\n\nfirst\n")
            analyse.put_small_budgets(page, analyse.SMALL_TITLE + "\n\nsmall one\n")
            analyse.write_keeping_small_budgets(page, "# Full\n\nsecond\n")
            analyse.put_small_budgets(page, analyse.SMALL_TITLE + "\n\nsmall two\n")
            with open(page) as f:
                self.assertEqual(f.read(), "# Full\n\nsecond\n\n" + analyse.SMALL_TITLE + "\n\nsmall two\n")
            os.remove(page)
            analyse.put_small_budgets(page, analyse.SMALL_TITLE + "\n\nalone\n")
            with open(page) as f:
                self.assertEqual(f.read(), analyse.SMALL_TITLE + "\n\nalone\n")

    def test_the_best_peer_is_the_best_of_the_peers_with_every_run(self):
        runs = {("nlopt-crs2", 2): [run([1], [1e-9])] * 2, ("optuna-tpe", 2): [run([1], [1e-9])],
                ("dual_annealing", 2): [run([1], [0.5])] * 2, ("tarvomin", 2): [run([1], [1e-9])] * 2}
        select = lambda method, dimension, factor, functions: runs.get((method, dimension), [])
        self.assertEqual(analyse_small.best_peer(select, ["tarvomin", "optuna-tpe", "dual_annealing", "nlopt-crs2"],
                                                 2, 10, 2), (analyse.LABELS["nlopt-crs2"], 1.0))
        self.assertIsNone(analyse_small.best_peer(select, ["tarvomin", "optuna-tpe"], 2, 10, 2))


if __name__ == "__main__":
    unittest.main()
