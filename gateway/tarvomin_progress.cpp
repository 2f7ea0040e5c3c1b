#include "tarvomin_progress.h"

#include <cstddef>

#include "cost_bridge.h"
#include "error_ids.h"

namespace {

using Clock = std::chrono::steady_clock;

// A short run shows each of its first cycles; after those, a line at most
// every half second keeps a long run readable.
constexpr int CYCLES_ALWAYS_SHOWN = 10;
constexpr double SECONDS_BETWEEN_LINES = 0.5;

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The widest axis of the current box as a fraction of its width in the
// full box: 1 at the start and after a restart, small once narrowed.
double box_width(const SearchContext& context, const TarvominInputs& inputs) {
    double widest = 0;
    for (int i = 0; i < context.dimension; ++i) {
        const double full = inputs.upper_values[i] - inputs.lower_values[i];
        if (!(full > 0)) continue;
        const Axis* axis = context.axes[i];
        const double fraction = (axis->upper - axis->lower) / full;
        if (fraction > widest) widest = fraction;
    }
    return widest;
}

// The engine's best so far is valid once a cycle is filed and the search
// was not cut short inside a later one.
bool finished_cycles(const ProgressState& state) {
    return state.cycles_completed > 0 && bridge_state.cut_short == CutShort::NOT;
}

// Calls the progress function with its arguments: true when it answers
// with a true scalar.
bool asks_to_stop(CallArguments& arguments) {
    mxArray* result = nullptr;
    call_host_function(1, &result, arguments.count(), arguments.arrays(), "feval",
                       tarvomin_error_id::OUTPUT_FCN_FAILED);
    const bool stop = is_true(result);
    mxDestroyArray(result);
    return stop;
}

// progress(state, x, funccount, fval, iteration, boxwidth, show_line) ->
// stop. The first argument slot holds the handle for feval.
bool call_progress(const char* state_name, const SearchContext& context,
                   const ProgressState& state, bool show_line) {
    const TarvominInputs& inputs = *state.inputs;
    const CallBest best = call_best(context, state);
    CallArguments arguments;
    arguments.add(const_cast<mxArray*>(inputs.progress));
    arguments.add(mxCreateString(state_name));
    arguments.add(create_point_array(inputs, best.point));
    arguments.add(mxCreateDoubleScalar(static_cast<double>(bridge_state.evaluation_count)));
    arguments.add(mxCreateDoubleScalar(best.cost));
    arguments.add(mxCreateDoubleScalar(state.cycles_completed));
    arguments.add(mxCreateDoubleScalar(box_width(context, inputs)));
    arguments.add(mxCreateLogicalScalar(show_line));

    return asks_to_stop(arguments);
}

}  // namespace

CallArguments::~CallArguments() {
    for (int i = 1; i < count_; ++i) mxDestroyArray(arrays_[i]);
}

bool is_true(const mxArray* result) {
    if (result == nullptr || mxGetNumberOfElements(result) != 1) return false;
    if (!mxIsLogical(result) && !mxIsNumeric(result)) return false;
    return mxGetScalar(result) != 0;
}

bool finish_progress_asks_to_stop(const mxArray* progress, long long funccount, const mxArray* lower,
                                  const double* point, int dimension, double cost, long long iterations) {
    CallArguments arguments;
    arguments.add(const_cast<mxArray*>(progress));
    arguments.add(mxCreateDoubleScalar(static_cast<double>(funccount)));
    mxArray* x =
        mxCreateNumericArray(mxGetNumberOfDimensions(lower), mxGetDimensions(lower), mxDOUBLE_CLASS, mxREAL);
    arguments.add(x);
    copy_vector(dimension, point, mxGetPr(x));
    arguments.add(mxCreateDoubleScalar(cost));
    arguments.add(mxCreateDoubleScalar(static_cast<double>(iterations)));
    return asks_to_stop(arguments);
}

// The time limit holds after every evaluation: the bridge ends the search
// at the first one past it (a limit beyond a century is none); and so does
// the evaluation limit, which cuts the last cycle short.
CostTarget search_target(const TarvominInputs& inputs, const ProgressState& progress) {
    CostTarget target = fun_target(inputs.fun);
    // NaN as the worst cost lets the search leave a region where fun has no
    // value; taken as it comes, a NaN first cost of a cycle holds that
    // cycle's best (measured in docs/choosing-settings.md).
    target.nan_is_worst = true;
    if (inputs.max_evaluations < 9e18) {
        target.evaluation_limit = static_cast<long long>(inputs.max_evaluations);
    }
    if (inputs.max_time < 3e9) {
        target.deadline = progress.start + std::chrono::duration_cast<BridgeClock::duration>(
                                               std::chrono::duration<double>(inputs.max_time));
    }
    return target;
}

CallBest call_best(const SearchContext& context, const ProgressState& state) {
    const EvaluationRecord& record = bridge_state.record;
    if (finished_cycles(state)) {
        const double* point = nullptr;
        const double cost = run_best_so_far(&context, &point);
        if (cost == record.cost || !record.has_cost) return {cost, point};
    }
    return {record.cost, record.point.data()};
}

mxArray* create_point_array(const TarvominInputs& inputs, const double* point) {
    mxArray* array =
        mxCreateNumericArray(mxGetNumberOfDimensions(inputs.lower), mxGetDimensions(inputs.lower),
                             mxDOUBLE_CLASS, mxREAL);
    copy_vector(inputs.dimension, point, mxGetPr(array));
    return array;
}

ProgressState progress_start(const TarvominInputs& inputs) {
    const Clock::time_point now = Clock::now();
    return {&inputs, now, now, 0, -1, STOP_CYCLES_DONE};
}

int progress_at_cycle_end(SearchContext* context, int cycles_completed) {
    auto& state = *static_cast<ProgressState*>(context->hook_data);
    const TarvominInputs& inputs = *state.inputs;
    state.cycles_completed = cycles_completed;
    Clock::time_point now = Clock::now();

    const bool show_line =
        inputs.display_lines && (cycles_completed <= CYCLES_ALWAYS_SHOWN ||
                                 seconds_between(state.last_line, now) >= SECONDS_BETWEEN_LINES);
    if (inputs.progress != nullptr && (inputs.progress_each_cycle || show_line)) {
        const bool stop = call_progress("iter", *context, state, show_line);
        now = Clock::now();  // the host's time in the progress call counts too
        if (show_line) {
            state.last_line_evaluations = bridge_state.evaluation_count;
            state.last_line = now;
        }
        if (stop) {
            state.reason = STOP_REQUESTED;
            return 1;
        }
    }
    if (seconds_between(state.start, now) > inputs.max_time) {
        state.reason = STOP_TIME_LIMIT;
        return 1;
    }
    return 0;
}

void progress_finish(ProgressState* state, const SearchContext& context) {
    // The engine ends at the target whatever the hook answered in that
    // cycle, so reaching it is the reason; else a search cut short after an
    // evaluation ended at the time limit, or spent its evaluations.
    if (bridge_state.cut_short == CutShort::TIME_LIMIT) state->reason = STOP_TIME_LIMIT;
    if (bridge_state.cut_short == CutShort::EVALUATION_LIMIT) state->reason = STOP_CYCLES_DONE;
    // (The engine's own best counts too: NaN reaches it as +Inf, which a
    // target of +Inf takes.)
    const bool engine_at_target =
        finished_cycles(*state) && context.target_cost >= context.best_cost;
    if (context.target_cost >= call_best(context, *state).cost || engine_at_target) {
        state->reason = STOP_TARGET_REACHED;
    }
    const TarvominInputs& inputs = *state->inputs;
    if (inputs.display_lines && inputs.progress != nullptr &&
        state->last_line_evaluations != bridge_state.evaluation_count) {
        call_progress("last", context, *state, true);
        state->last_line_evaluations = bridge_state.evaluation_count;
    }
}
