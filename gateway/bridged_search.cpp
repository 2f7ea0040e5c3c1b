#include "bridged_search.h"

#include <cstdio>
#include <memory>

#include "host_checks.h"

namespace {

// The error of a failed call, kept outside every C++ scope so that the host's
// error call, which does not return, is made with nothing left to release.
struct PendingError {
    char identifier[128];
    char message[1024];
};
PendingError pending_error;

}  // namespace

ContextHandle create_search(const SearchSettings& settings) {
    ContextHandle context(context_create(settings.dimension, settings.refinement_limit,
                                         settings.subdomain_limit, settings.target_cost));
    context->cost_function = cost_bridge;
    context->seed = settings.seed;
    context->cycle_hook = settings.cycle_hook;
    context->hook_data = settings.hook_data;
    for (int i = 0; i < settings.dimension; ++i) {
        context->axes[i] = axis_create(settings.lower[i], settings.upper[i]);
        context->axes[i]->precision = settings.resolution[i];
    }
    return context;
}

void reject_nested_call(const char* identifier, const char* message) {
    if (bridge_state.in_call) report_error(identifier, "%s", message);
}

bool run_bridged_search(const SearchSettings& settings, const CostTarget& target,
                        const PointShape& shape, const ResultWriter& write_results) {
    return run_with_bridge(target, shape, [&] {
        const ContextHandle context = create_search(settings);
        double cost = 0;
        try {
            cost = run_search(context.get());
        } catch (const SearchCutShort&) {
            // The engine has unwound its stages; the context it leaves is
            // still released here, and the bridge's record is the result.
            cost = bridge_state.record.cost;
        }
        write_results(*context, cost);
    });
}

bool run_with_bridge(const CostTarget& target, const PointShape& shape,
                     const std::function<void()>& body) {
    try {
        const BridgeSession bridge(target, shape.dimension_count, shape.dimensions);
        body();
        return true;
    } catch (const ObjectiveFailure& failure) {
        std::snprintf(pending_error.identifier, sizeof pending_error.identifier, "%s",
                      failure.identifier.c_str());
        std::snprintf(pending_error.message, sizeof pending_error.message, "%s",
                      failure.message.c_str());
        return false;
    }
}

void raise_pending_error() { report_error(pending_error.identifier, "%s", pending_error.message); }
