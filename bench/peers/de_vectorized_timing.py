"""Time per evaluation of SciPy's differential_evolution(vectorized=True) on
the cheap cost sum((x - c)^2), for N = 2, 10, 100, at populations of 8, 32
and 128 points: each call timed once per repetition in an order shuffled
anew for each repetition, medians. The cost's own time on arrays of the
population's size, from a Python loop, is measured alongside so that the
time beyond the cost can be given. Writes key=value lines:

    python3 de_vectorized_timing.py OUT_FILE [REPETITIONS]
"""
import random
import sys
import time

import numpy as np
from scipy.optimize import differential_evolution

EVALUATIONS = 20000


def cost_for(c):
    # Points as columns, as differential_evolution hands them over.
    return lambda X: ((X - c[:, None]) ** 2).sum(axis=0)


def run_de(cost, n, population, seed):
    # popsize is a multiplier of N; the smallest it allows gives at least
    # the wanted number of points. The points evaluated are counted in a
    # second, untimed run with the same seed (the result's nfev counts
    # calls of the cost when it is vectorised).
    popsize = max(1, -(-population // n))
    points = popsize * n
    options = dict(vectorized=True, updating="deferred", polish=False, tol=0, atol=0,
                   maxiter=max(1, EVALUATIONS // points - 1), popsize=popsize, seed=seed)
    started = time.perf_counter()
    differential_evolution(cost, [(-5, 5)] * n, **options)
    taken = time.perf_counter() - started
    counted = [0]

    def counting(X):
        counted[0] += X.shape[1]
        return cost(X)

    differential_evolution(counting, [(-5, 5)] * n, **options)
    return taken, counted[0], points


def cost_loop(cost, n, batch, evaluations):
    X = np.random.default_rng(1).uniform(-5, 5, size=(n, batch))
    calls = max(1, round(evaluations / batch))
    started = time.perf_counter()
    for _ in range(calls):
        cost(X)
    return (time.perf_counter() - started) * evaluations / (calls * batch)


def main():
    out_file = sys.argv[1]
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    configs = [(n, p) for n in (2, 10, 100) for p in (8, 32, 128)]
    seconds = {config: [] for config in configs}
    costs = {config: [] for config in configs}
    shape = {}
    shuffle = random.Random(7)
    for repetition in range(repetitions):
        order = list(configs)
        shuffle.shuffle(order)
        for n, p in order:
            cost = cost_for(np.linspace(-1, 1, n))
            taken, evaluations, points = run_de(cost, n, p, repetition + 1)
            seconds[(n, p)].append(taken / evaluations)
            costs[(n, p)].append(cost_loop(cost, n, points, evaluations) / evaluations)
            shape[(n, p)] = (points, evaluations)
    with open(out_file, "w") as out:
        out.write("scipy=%s\nrepetitions=%d\n" % (__import__("scipy").__version__, repetitions))
        for n, p in configs:
            points, evaluations = shape[(n, p)]
            out.write("n=%d population=%d points=%d evaluations=%d us_per_eval=%.6f "
                      "cost_us_per_eval=%.6f\n" % (
                          n, p, points, evaluations, 1e6 * float(np.median(seconds[(n, p)])),
                          1e6 * float(np.median(costs[(n, p)]))))


if __name__ == "__main__":
    main()
