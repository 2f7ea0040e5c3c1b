"""The benchmark's reading of its runs: a run's line read back exactly, the
first evaluation that reaches each target, and the fraction of targets
reached within a budget of evaluations per variable."""

import os
import sys
import tempfile
import unittest

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import analyse  # noqa: E402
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


if __name__ == "__main__":
    unittest.main()
