// The engine's state at the end of a cycle, as tarvomin's progress function
// and results must show it: the evaluations so far, the best so far, and the
// widest axis as a fraction of its full width. One definition for the
// engine-alone references of the gateway tests and of the tarvomin fuzzer.
#ifndef TARVOMEX_TESTS_GATEWAY_CYCLE_SNAPSHOT_H
#define TARVOMEX_TESTS_GATEWAY_CYCLE_SNAPSHOT_H

#include <vector>

#include "search.h"

namespace engine_reference {

struct CycleSnapshot {
    long long evaluations;
    double best_cost;  // the best so far, as the run would return it then
    std::vector<double> best_point;
    double box_width;  // the widest axis as a fraction of its full width
};

// Taken from the cycle hook, after `evaluations` evaluations of a search
// over [lower, upper]; an axis of no width counts for nothing.
inline CycleSnapshot snapshot_of(const SearchContext* context, long long evaluations,
                                 const std::vector<double>& lower,
                                 const std::vector<double>& upper) {
    CycleSnapshot snapshot;
    snapshot.evaluations = evaluations;
    const double* point = nullptr;
    snapshot.best_cost = run_best_so_far(context, &point);
    snapshot.best_point.assign(point, point + context->dimension);
    snapshot.box_width = 0;
    for (int i = 0; i < context->dimension; ++i) {
        const double full = upper[i] - lower[i];
        if (!(full > 0)) continue;
        const double fraction = (context->axes[i]->upper - context->axes[i]->lower) / full;
        if (fraction > snapshot.box_width) snapshot.box_width = fraction;
    }
    return snapshot;
}

}  // namespace engine_reference

#endif
