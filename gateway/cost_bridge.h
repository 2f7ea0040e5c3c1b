// The engine's cost function inside the host: each point goes to a host
// function (objective1 for tarvomex, the caller's handle through feval for
// tarvomin), whose result is the cost.
#ifndef TARVOMEX_GATEWAY_COST_BRIDGE_H
#define TARVOMEX_GATEWAY_COST_BRIDGE_H

#include <chrono>
#include <string>
#include <vector>

#include "host_api.h"
#include "search.h"

// The cost function failed or gave no usable cost. Thrown inside the bridge
// so that the engine's frames unwind and free what they hold; the gateway
// reports it through the host once everything of the call is released.
struct ObjectiveFailure {
    std::string identifier;
    std::string message;
};

// The time limit passed, or the evaluation limit was reached, after an
// evaluation. Thrown like an ObjectiveFailure, so that the search unwinds
// and frees what it holds; the call's result is then the bridge's record of
// the lowest cost.
struct SearchCutShort {};

enum class CutShort { NOT, TIME_LIMIT, EVALUATION_LIMIT };

using BridgeClock = std::chrono::steady_clock;

// What the bridge calls and how its failures are named.
struct CostTarget {
    const char* label;           // the cost function's name in messages
    const mxArray* handle;       // called through feval when set; objective1 by name otherwise
    bool scalar_only;            // a real numeric scalar, rather than a value whose first element counts
    const char* failed_id;       // for an error that carries no identifier of its own
    const char* no_result_id;
    const char* bad_result_id;
    // NaN reaches the caller of the bridge as +Inf, a cost that every other
    // one improves on (the record keeps the NaN).
    bool nan_is_worst = false;
    // After this, an evaluation ends with SearchCutShort once recorded; and
    // a request for an evaluation beyond evaluation_limit ends so too.
    BridgeClock::time_point deadline = BridgeClock::time_point::max();
    long long evaluation_limit = -1;  // none when negative
};

// The lowest cost evaluated in the call and its point. NaN counts as no
// value: it is the record only while no other cost has been seen.
struct EvaluationRecord {
    bool has_cost;
    double cost;
    std::vector<double> point;
};

// The bridge's library-wide state for one gateway call: the host array that
// carries each point and the number of evaluations so far.
struct BridgeState {
    mxArray* input;
    mxArray* rows_input;         // the matrix of a call with several points, one per row
    long long evaluation_count;  // 64 bits: an unbounded search may pass 2^31
    bool in_call;                // a gateway call is in progress
    CostTarget target;
    EvaluationRecord record;
    CutShort cut_short;          // why the call ended with SearchCutShort
};

extern BridgeState bridge_state;

// Prepares the bridge for one gateway call and tears it down on leaving
// scope, also when an error unwinds the call. The point array has the given
// dimensions (N-by-1 for tarvomex, the caller's bounds' shape for tarvomin).
class BridgeSession {
public:
    BridgeSession(const CostTarget& target, mwSize dimension_count, const mwSize* dimensions);
    ~BridgeSession();
    BridgeSession(const BridgeSession&) = delete;
    BridgeSession& operator=(const BridgeSession&) = delete;
};

double cost_bridge(SearchContext* context, const double* point);

// The cost of a point of as many values as the point array holds, for a
// caller that is not the engine (tarvomin's local finish): the same call,
// the same count and the same checks of the result as cost_bridge.
double bridge_cost(const double* point);

// Keeps the cost in the record when it is the lowest so far (NaN only while
// no other cost has been seen), with its point of `count` values.
void record_cost(EvaluationRecord* record, const double* point, std::size_t count, double cost);

// The costs of `count` points of `dimension` values each (point k at
// points + k * dimension) from one call of the handle on a count-by-dimension
// matrix, one point per row: a vectorised cost. Its result must hold count
// real numeric costs, a column or a row. The costs come back as fun gave
// them; the caller counts, records and limits the evaluations, since they
// belong to several searches.
void bridge_costs_of_rows(const double* points, int count, int dimension, double* costs);

// Calls a host function as the bridge does: a failure (an error inside it,
// trapped where the host traps) reaches the caller as the host's error or as
// an ObjectiveFailure. A search started inside the call cannot disturb the
// one in progress: each search draws from its own generator.
void call_host_function(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name,
                        const char* failed_id);

#endif
