// tarvomin's hook at the end of each subdomain cycle: counts the cycles,
// hands progress to tarvomin.m's progress function (display lines, output
// functions) and ends the search when one of them asks or the time limit
// has passed.
#ifndef TARVOMEX_GATEWAY_TARVOMIN_PROGRESS_H
#define TARVOMEX_GATEWAY_TARVOMIN_PROGRESS_H

#include <chrono>

#include "host_api.h"
#include "search.h"
#include "tarvomin_inputs.h"

// Why the search ended, as tarvomin.m reads it.
enum StopReason {
    STOP_CYCLES_DONE = 0,    // every cycle ran
    STOP_TARGET_REACHED = 1,
    STOP_REQUESTED = 2,      // an output function asked
    STOP_TIME_LIMIT = 3,
};

struct ProgressState {
    const TarvominInputs* inputs;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point last_line;
    int cycles_completed;
    long long last_line_evaluations;  // the evaluations the latest display line showed; -1 = none yet
    StopReason reason;
};

// The call's best so far: the lowest cost evaluated (NaN only when no other
// cost was seen), at the engine's own point whenever the engine holds that
// cost, so that where the engine can rank the costs its result stands.
struct CallBest {
    double cost;
    const double* point;
};
// Arrays made for one call of a host function, destroyed however the call
// ends; the first slot holds the caller's handle for feval, never destroyed.
class CallArguments {
public:
    ~CallArguments();
    void add(mxArray* array) { arrays_[count_++] = array; }
    mxArray** arrays() { return arrays_; }
    int count() const { return count_; }

private:
    mxArray* arrays_[8] = {};
    int count_ = 0;
};

// A progress function's answer: true asks to stop.
bool is_true(const mxArray* result);

// progress(funccount, x, fval, iterations) -> stop, the finish forms' report
// of a phase in progress (x of lower's shape, `dimension` values;
// iterations, the CMA-ES generations told so far, 0 for the local form).
bool finish_progress_asks_to_stop(const mxArray* progress, long long funccount, const mxArray* lower,
                                  const double* point, int dimension, double cost, long long iterations);

// A point as the caller sees it: an array of the lower bounds' shape.
mxArray* create_point_array(const TarvominInputs& inputs, const double* point);

ProgressState progress_start(const TarvominInputs& inputs);

CallBest call_best(const SearchContext& context, const ProgressState& state);

// fun as the bridge's target for a search of these inputs, with its limits:
// NaN as the worst cost, the time limit after every evaluation and the
// evaluation limit.
CostTarget search_target(const TarvominInputs& inputs, const ProgressState& progress);

// The engine's cycle hook; its data is a ProgressState.
int progress_at_cycle_end(SearchContext* context, int cycles_completed);

// Once the search has ended: the display's line for its end, unless the
// latest line showed it already, and the reason it ended.
void progress_finish(ProgressState* state, const SearchContext& context);

#endif
