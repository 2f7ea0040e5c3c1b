// The engine's cost function inside the host: each point goes to the host
// function "objective1", whose first result element is the cost.
#ifndef TARVOMEX_GATEWAY_COST_BRIDGE_H
#define TARVOMEX_GATEWAY_COST_BRIDGE_H

#include <string>

#include "host_api.h"
#include "search.h"

// objective1 failed or gave no usable cost. Thrown inside the bridge so that
// the engine's frames unwind and free what they hold; the gateway reports it
// through the host once everything of the call is released.
struct ObjectiveFailure {
    std::string identifier;
    std::string message;
};

// The bridge's library-wide state for one gateway call: the host array that
// carries each point and the number of evaluations so far.
struct BridgeState {
    mxArray* input;
    long long evaluation_count;  // 64 bits: an unbounded search may pass 2^31
    bool in_call;                // a gateway call is in progress
};

extern BridgeState bridge_state;

// Prepares the bridge for one gateway call and tears it down on leaving
// scope, also when an error unwinds the call.
class BridgeSession {
public:
    explicit BridgeSession(int dimension);
    ~BridgeSession();
    BridgeSession(const BridgeSession&) = delete;
    BridgeSession& operator=(const BridgeSession&) = delete;
};

double cost_bridge(SearchContext* context, const double* point);

#endif
