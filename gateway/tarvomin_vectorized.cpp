#include "tarvomin_vectorized.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "bridged_search.h"
#include "cost_bridge.h"
#include "search.h"
#include "tarvomin_inputs.h"
#include "tarvomin_progress.h"

namespace {

// One start: its search, advanced a batch at a time, its own progress, and
// its share of what the bridge keeps for a single search (the evaluations,
// the record of the lowest cost, why it was cut short), which the progress
// functions read from the bridge while this start is the one advanced.
struct Start {
    ContextHandle context;
    SearchRun run = {};
    ProgressState progress = {};
    long long evaluation_count = 0;
    EvaluationRecord record = {false, 0, {}};
    CutShort cut_short = CutShort::NOT;
    bool running = true;
    Start() = default;
    Start(const Start&) = delete;
    Start& operator=(const Start&) = delete;
    ~Start() { run_end(&run); }  // before the context goes
};

// Puts the start's share into the bridge for the scope, and takes it back.
class StartInBridge {
public:
    explicit StartInBridge(Start* start) : start_(start) { swap(); }
    ~StartInBridge() { swap(); }
    StartInBridge(const StartInBridge&) = delete;
    StartInBridge& operator=(const StartInBridge&) = delete;

private:
    void swap() {
        std::swap(bridge_state.evaluation_count, start_->evaluation_count);
        std::swap(bridge_state.record, start_->record);
        std::swap(bridge_state.cut_short, start_->cut_short);
    }
    Start* start_;
};

// Where a start's batch sits among the rows of a step's call.
struct BatchRows {
    Start* start;
    std::size_t first_row;
    int count;
    bool whole;  // the batch's every point: the evaluation limit did not cut it
};

void begin_starts(const TarvominInputs& inputs, std::vector<Start>* starts) {
    for (int j = 0; j < inputs.start_count; ++j) {
        Start& start = (*starts)[j];
        start.progress = progress_start(inputs);
        const SearchSettings settings = {inputs.dimension,        inputs.lower_values,
                                         inputs.upper_values,     inputs.resolution,
                                         inputs.refinement_limit, inputs.subdomain_limit,
                                         static_cast<int32_t>(inputs.seeds[j]),
                                         inputs.target_cost,      progress_at_cycle_end,
                                         &start.progress};
        start.context = create_search(settings);
        run_start(&start.run, start.context.get());
    }
}

// A start whose search ended early: the engine's run stops here, and its
// result is its record.
void cut_short(Start* start, CutShort why) {
    start->cut_short = why;
    start->running = false;
}

// The rows of a step's call: those of its batches, in turn.
std::size_t rows_of(const std::vector<BatchRows>& batches) {
    if (batches.empty()) return 0;
    return batches.back().first_row + static_cast<std::size_t>(batches.back().count);
}

// Draws the next batch of a start still running and gives it the rows after
// those of the batches gathered so far, one point per row; a start gets
// only as many rows as its evaluation limit leaves (none: it ends there, as
// a single search asked for one evaluation too many does).
void gather_batch(Start* start, int dimension, long long limit, std::vector<double>* points,
                  std::vector<BatchRows>* batches) {
    if (!start->running) return;
    const double* batch = run_next_batch(&start->run);
    if (batch == nullptr) {
        start->running = false;
        return;
    }
    int count = start->run.batch_size;
    if (limit >= 0 && start->evaluation_count + count > limit) {
        count = static_cast<int>(limit - start->evaluation_count);
    }
    if (count <= 0) {
        cut_short(start, CutShort::EVALUATION_LIMIT);
        return;
    }
    const std::size_t first_row = rows_of(*batches);
    points->insert(points->end(), batch, batch + static_cast<std::size_t>(count) * dimension);
    batches->push_back({start, first_row, count, count == start->run.batch_size});
}

// The costs of a start's rows, as the bridge treats a single search's: each
// counted and recorded as fun gave it, NaN handed to the engine as the
// worst cost.
void take_rows(const BatchRows& batch, const double* points, double* costs, int dimension,
               bool nan_is_worst) {
    Start& start = *batch.start;
    for (int k = 0; k < batch.count; ++k) {
        const std::size_t row = batch.first_row + static_cast<std::size_t>(k);
        start.evaluation_count += 1;
        record_cost(&start.record, points + row * dimension, static_cast<std::size_t>(dimension),
                    costs[row]);
        if (nan_is_worst && std::isnan(costs[row])) costs[row] = HUGE_VAL;
    }
}

// The steps: one call of fun with every running start's batch, whose costs
// go back to the start they belong to, until every start has ended. The
// time limit is checked after every call, as a single search checks it
// after every evaluation: past it, every start still running ends there.
// Each start draws its next batch right after taking its costs, while its
// axes are still in the processor's caches: with many starts, their state
// and fun's own work between two calls would push them out.
void run_in_step(const TarvominInputs& inputs, std::vector<Start>* starts) {
    const CostTarget& target = bridge_state.target;
    const int n = inputs.dimension;
    std::vector<double> points, next_points;
    std::vector<double> costs;
    std::vector<BatchRows> batches, next_batches;
    for (Start& start : *starts) {
        gather_batch(&start, n, target.evaluation_limit, &points, &batches);
    }
    while (const std::size_t rows = rows_of(batches)) {
        costs.resize(rows);
        bridge_costs_of_rows(points.data(), static_cast<int>(rows), n, costs.data());
        for (const BatchRows& batch : batches) {
            take_rows(batch, points.data(), costs.data(), n, target.nan_is_worst);
        }
        const bool past_deadline = target.deadline != BridgeClock::time_point::max() &&
                                   BridgeClock::now() > target.deadline;
        next_points.clear();
        next_batches.clear();
        for (const BatchRows& batch : batches) {
            Start& start = *batch.start;
            if (past_deadline) {
                cut_short(&start, CutShort::TIME_LIMIT);
            } else if (!batch.whole) {
                cut_short(&start, CutShort::EVALUATION_LIMIT);
            } else {
                const StartInBridge in_bridge(&start);
                start.running = run_take_costs(&start.run, costs.data() + batch.first_row) != 0;
            }
            gather_batch(&start, n, target.evaluation_limit, &next_points, &next_batches);
        }
        points.swap(next_points);
        batches.swap(next_batches);
    }
}

// Each start's end, as a single search ends: its display line and reason,
// and its best.
void finish_starts(std::vector<Start>* starts, std::vector<CallBest>* bests) {
    for (Start& start : *starts) {
        const StartInBridge in_bridge(&start);
        progress_finish(&start.progress, *start.context);
        bests->push_back(call_best(*start.context, start.progress));
    }
}

mxArray* column_of(const std::vector<double>& values) {
    mxArray* array = mxCreateDoubleMatrix(values.size(), 1, mxREAL);
    for (std::size_t j = 0; j < values.size(); ++j) mxGetPr(array)[j] = values[j];
    return array;
}

void fill_results(int nlhs, mxArray* plhs[], const TarvominInputs& inputs,
                  const std::vector<Start>& starts, const std::vector<CallBest>& bests) {
    std::vector<double> fval, funccount, iterations, reason;
    for (std::size_t j = 0; j < starts.size(); ++j) {
        fval.push_back(bests[j].cost);
        funccount.push_back(static_cast<double>(starts[j].evaluation_count));
        iterations.push_back(starts[j].progress.cycles_completed);
        reason.push_back(starts[j].progress.reason);
    }
    plhs[TOUT_FVAL] = column_of(fval);
    if (nlhs > TOUT_X) {
        const auto n = static_cast<std::size_t>(inputs.dimension);
        mxArray* points = mxCreateDoubleMatrix(n, starts.size(), mxREAL);
        for (std::size_t j = 0; j < starts.size(); ++j) {
            copy_vector(inputs.dimension, bests[j].point, mxGetPr(points) + j * n);
        }
        plhs[TOUT_X] = points;
    }
    if (nlhs > TOUT_FUNC_COUNT) plhs[TOUT_FUNC_COUNT] = column_of(funccount);
    if (nlhs > TOUT_ITERATIONS) plhs[TOUT_ITERATIONS] = column_of(iterations);
    if (nlhs > TOUT_STOP_REASON) plhs[TOUT_STOP_REASON] = column_of(reason);
}

}  // namespace

bool is_vectorized_call(int nrhs, const mxArray* prhs[]) { return is_call_form(nrhs, prhs, "vectorized"); }

void run_vectorized_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    TarvominInputs inputs;
    read_tarvomin_inputs(nlhs, nrhs - 1, prhs + 1, &inputs, true);
    const PointShape shape = {mxGetNumberOfDimensions(inputs.lower), mxGetDimensions(inputs.lower)};
    // The limits count from the start of the call, for every start alike.
    const CostTarget target = search_target(inputs, progress_start(inputs));
    const bool done = run_with_bridge(target, shape, [&] {
        std::vector<Start> starts(static_cast<std::size_t>(inputs.start_count));
        begin_starts(inputs, &starts);
        run_in_step(inputs, &starts);
        std::vector<CallBest> bests;
        finish_starts(&starts, &bests);
        fill_results(nlhs, plhs, inputs, starts, bests);
    });
    if (!done) raise_pending_error();
}
