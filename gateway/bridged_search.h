// One search with the cost bridge as its cost function, from settings that
// an entry has checked: shared by tarvomex and tarvomin.
#ifndef TARVOMEX_GATEWAY_BRIDGED_SEARCH_H
#define TARVOMEX_GATEWAY_BRIDGED_SEARCH_H

#include <cstdint>
#include <functional>
#include <memory>

#include "cost_bridge.h"
#include "host_api.h"
#include "search.h"

struct SearchSettings {
    int dimension;
    const double* lower;
    const double* upper;
    const double* resolution;
    int32_t refinement_limit;
    int32_t subdomain_limit;
    int32_t seed;
    double target_cost;
    CycleHook cycle_hook;  // may be null
    void* hook_data;
};

// The shape of the array that carries each point to the cost function.
struct PointShape {
    mwSize dimension_count;
    const mwSize* dimensions;
};

// Fills the call's results from the finished search, while its context lives.
using ResultWriter = std::function<void(const SearchContext& context, double cost)>;

struct ContextRelease {
    void operator()(SearchContext* context) const { context_release(context); }
};
using ContextHandle = std::unique_ptr<SearchContext, ContextRelease>;

// A context for the settings, with the cost bridge as its cost function.
ContextHandle create_search(const SearchSettings& settings);

// Refuses a search started from inside the cost function of another.
void reject_nested_call(const char* identifier, const char* message);

// Runs the search and writes its results. Everything it creates is released
// on leaving, whether the search ends, the cost function fails, or the host
// unwinds the call (an interrupt). A search cut short by the target's limits
// part-way writes its results too, with the context as the engine left it
// (bridge_state.cut_short tells the writer). Returns false when the cost function
// failed; raise_pending_error then reports that failure.
bool run_bridged_search(const SearchSettings& settings, const CostTarget& target,
                        const PointShape& shape, const ResultWriter& write_results);

// Runs `body` with the bridge set up for `target`, points of `shape`: the
// frame of run_bridged_search, for other users of the bridge. Returns false
// when the cost function failed; raise_pending_error then reports it.
bool run_with_bridge(const CostTarget& target, const PointShape& shape,
                     const std::function<void()>& body);

[[noreturn]] void raise_pending_error();

#endif
