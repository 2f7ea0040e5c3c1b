#!/usr/bin/env python3
"""The field check's problems (as in field_problems.h) with Debian's
python3-cmaes, through its public ask/tell interface only: the same box,
start and sigma as ours. One line per problem, dimension and seed:
    peer PROBLEM N SEED EVALUATIONS
with -1 when its run stops or the budget runs out before a cost below 1e-8.
Arguments: the number of seeds (11) and the box's half width (10).
"""
import math
import sys

import numpy as np
from cmaes import CMA


def optimum(i):
    return -1.0 + 0.25 * (i % 5)


def rotation(n):
    q = np.array([[math.sin(1 + 1.3 * i + 0.7 * j * j) for j in range(n)] for i in range(n)])
    for r in range(n):
        for p in range(r):
            q[r] -= np.dot(q[r], q[p]) * q[p]
        q[r] /= math.sqrt(np.dot(q[r], q[r]))
    return q


def ellipsoid_of(z):
    n = len(z)
    return sum(10.0 ** (6.0 * i / (n - 1)) * z[i] * z[i] for i in range(n))


def cost(name, q, x):
    n = len(x)
    z = np.array([x[i] - optimum(i) for i in range(n)])
    if name == "sphere":
        return float(np.dot(z, z))
    if name == "ellipsoid":
        return ellipsoid_of(z)
    if name == "rotated_ellipsoid":
        return ellipsoid_of(q @ z)
    if name == "discus":
        return 1e6 * z[0] * z[0] + float(np.dot(z[1:], z[1:]))
    return sum(100 * (x[i] * x[i] - x[i + 1]) ** 2 + (x[i] - 1) ** 2 for i in range(n - 1))


def main():
    seeds = int(sys.argv[1]) if len(sys.argv) > 1 else 11
    half_width = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    budget = 200000
    for n in (10, 20):
        q = rotation(n)
        for problem in ("sphere", "ellipsoid", "rotated_ellipsoid", "rosenbrock", "discus"):
            for seed in range(1, seeds + 1):
                optimizer = CMA(mean=np.full(n, 3.0), sigma=2.0,
                                bounds=np.array([[-half_width, half_width]] * n), seed=seed)
                evaluations, reached = 0, -1
                while reached < 0 and evaluations < budget and not optimizer.should_stop():
                    told = []
                    for _ in range(optimizer.population_size):
                        x = optimizer.ask()
                        told.append((x, cost(problem, q, x)))
                    optimizer.tell(told)
                    evaluations += len(told)
                    if min(f for _, f in told) < 1e-8:
                        reached = evaluations
                print(f"peer {problem} {n} {seed} {reached}", flush=True)


if __name__ == "__main__":
    main()
