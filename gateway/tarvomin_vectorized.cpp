#include "tarvomin_vectorized.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "bridged_search.h"
#include "cost_bridge.h"
#include "search.h"
#include "tarvomin_inputs.h"
#include "tarvomin_progress.h"

namespace {

// One start: its search, advanced a batch at a time, and its own progress.
struct Start {
    ContextHandle context;
    SearchRun run = {};
    ProgressState progress = {};
    long long evaluations = 0;
    Start() = default;
    Start(const Start&) = delete;
    Start& operator=(const Start&) = delete;
    ~Start() { run_end(&run); }  // before the context goes
};

// Where a start's batch sits among the rows of a step's call.
struct BatchRows {
    Start* start;
    std::size_t first_row;
    int count;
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

// Gathers the next batch of every start still running, one point per row;
// returns the number of rows.
std::size_t gather_batches(std::vector<Start>* starts, int dimension, std::vector<double>* points,
                           std::vector<BatchRows>* batches) {
    points->clear();
    batches->clear();
    std::size_t rows = 0;
    for (Start& start : *starts) {
        const double* batch = run_next_batch(&start.run);
        if (batch == nullptr) continue;
        const int count = start.run.batch_size;
        points->insert(points->end(), batch, batch + static_cast<std::size_t>(count) * dimension);
        batches->push_back({&start, rows, count});
        rows += static_cast<std::size_t>(count);
    }
    return rows;
}

// The steps: one call of fun with every running start's batch, whose costs
// go back to the start they belong to, until every start has ended.
void run_in_step(const TarvominInputs& inputs, std::vector<Start>* starts) {
    std::vector<double> points;
    std::vector<double> costs;
    std::vector<BatchRows> batches;
    while (const std::size_t rows = gather_batches(starts, inputs.dimension, &points, &batches)) {
        costs.resize(rows);
        bridge_costs_of_rows(points.data(), static_cast<int>(rows), inputs.dimension,
                             costs.data());
        for (const BatchRows& batch : batches) {
            batch.start->evaluations += batch.count;
            run_take_costs(&batch.start->run, costs.data() + batch.first_row);
        }
    }
}

mxArray* column_of(const std::vector<Start>& starts, double (*value)(const Start&)) {
    mxArray* array = mxCreateDoubleMatrix(starts.size(), 1, mxREAL);
    for (std::size_t j = 0; j < starts.size(); ++j) mxGetPr(array)[j] = value(starts[j]);
    return array;
}

void fill_results(int nlhs, mxArray* plhs[], const TarvominInputs& inputs,
                  const std::vector<Start>& starts) {
    plhs[TOUT_FVAL] = column_of(starts, [](const Start& s) { return s.context->best_cost; });
    if (nlhs > TOUT_X) {
        const auto n = static_cast<std::size_t>(inputs.dimension);
        mxArray* points = mxCreateDoubleMatrix(n, starts.size(), mxREAL);
        for (std::size_t j = 0; j < starts.size(); ++j) {
            copy_vector(inputs.dimension, starts[j].context->best_point, mxGetPr(points) + j * n);
        }
        plhs[TOUT_X] = points;
    }
    if (nlhs > TOUT_FUNC_COUNT) {
        plhs[TOUT_FUNC_COUNT] =
            column_of(starts, [](const Start& s) { return static_cast<double>(s.evaluations); });
    }
    if (nlhs > TOUT_ITERATIONS) {
        plhs[TOUT_ITERATIONS] = column_of(
            starts, [](const Start& s) { return static_cast<double>(s.progress.cycles_completed); });
    }
    if (nlhs > TOUT_STOP_REASON) {
        plhs[TOUT_STOP_REASON] =
            column_of(starts, [](const Start& s) { return static_cast<double>(s.progress.reason); });
    }
}

}  // namespace

bool is_vectorized_call(int nrhs, const mxArray* prhs[]) {
    char form[16];
    return nrhs >= 1 && mxIsClass(prhs[0], "char") &&
           mxGetString(prhs[0], form, sizeof form) == 0 && std::strcmp(form, "vectorized") == 0;
}

void run_vectorized_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    TarvominInputs inputs;
    read_tarvomin_inputs(nlhs, nrhs - 1, prhs + 1, &inputs, true);
    const PointShape shape = {mxGetNumberOfDimensions(inputs.lower), mxGetDimensions(inputs.lower)};
    const bool done = run_with_bridge(fun_target(inputs.fun), shape, [&] {
        std::vector<Start> starts(static_cast<std::size_t>(inputs.start_count));
        begin_starts(inputs, &starts);
        run_in_step(inputs, &starts);
        for (Start& start : starts) progress_finish(&start.progress, *start.context);
        fill_results(nlhs, plhs, inputs, starts);
    });
    if (!done) raise_pending_error();
}
