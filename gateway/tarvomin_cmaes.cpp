#include "tarvomin_cmaes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bridged_search.h"
#include "cost_bridge.h"
#include "error_ids.h"
#include "host_checks.h"
#include "tarvomin_inputs.h"

#if defined(TARVOMEX_HAVE_PAGMO)
#include <pagmo/algorithms/cmaes.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>
#include <pagmo/types.hpp>
#endif

namespace {

enum CmaesInputSlot {
    CIN_FORM,
    CIN_FUN,
    CIN_LOWER,
    CIN_UPPER,
    CIN_START,
    CIN_START_COST,
    CIN_STEP,
    CIN_MAX_EVALUATIONS,
    CIN_TOLERANCE,
    CIN_TARGET,
    CIN_MAX_TIME,
    CIN_SEED,
    CMAES_INPUT_COUNT
};

enum CmaesOutputSlot { COUT_FVAL, COUT_X, COUT_FUNC_COUNT, COUT_CODE, COUT_MESSAGE, CMAES_OUTPUT_COUNT };

const char* const SLOT_NAMES[CMAES_INPUT_COUNT] = {
    "call form",   "fun",         "lower bounds", "upper bounds",    "start point", "start cost",
    "step",        "evaluations", "tolerance",    "objective limit", "time limit",  "seed",
};

struct CmaesInputs : FinishStart {
    double start_cost;
    double step;  // a fraction of each variable's range
    long long max_evaluations;
    double tolerance;
    double target;
    double max_time;
    std::uint32_t seed;
};

[[noreturn]] void reject(int slot, const char* expected) {
    reject_private_input(SLOT_NAMES, slot, expected);
}

double read_scalar(const mxArray* prhs[], int slot) {
    if (!is_real_numeric_scalar(prhs[slot])) reject(slot, "a real scalar");
    return mxGetScalar(prhs[slot]);
}

bool is_whole_in(double value, double lowest, double highest) {
    return value >= lowest && value <= highest && value == std::floor(value);
}

void read_cmaes_inputs(int nlhs, int nrhs, const mxArray* prhs[], CmaesInputs* inputs) {
    read_finish_start({"cmaes", CMAES_INPUT_COUNT, CMAES_OUTPUT_COUNT, SLOT_NAMES}, nlhs, nrhs, prhs,
                      inputs);
    for (int i = 0; i < inputs->dimension; ++i) require_variable_in_box(SLOT_NAMES, *inputs, i);
    inputs->start_cost = read_scalar(prhs, CIN_START_COST);
    if (!std::isfinite(inputs->start_cost)) reject(CIN_START_COST, "a finite cost");
    inputs->step = read_scalar(prhs, CIN_STEP);
    if (!(inputs->step > 0 && inputs->step <= 1)) reject(CIN_STEP, "a fraction above 0, at most 1");
    const double evaluations = read_scalar(prhs, CIN_MAX_EVALUATIONS);
    if (!is_whole_in(evaluations, 1, 9e15)) reject(CIN_MAX_EVALUATIONS, "a whole number from 1 to 9e15");
    inputs->max_evaluations = static_cast<long long>(evaluations);
    inputs->tolerance = read_scalar(prhs, CIN_TOLERANCE);
    if (!(inputs->tolerance >= 0 && std::isfinite(inputs->tolerance))) {
        reject(CIN_TOLERANCE, "finite and not negative");
    }
    inputs->target = read_scalar(prhs, CIN_TARGET);
    if (std::isnan(inputs->target)) reject(CIN_TARGET, "a real scalar, not NaN");
    inputs->max_time = read_scalar(prhs, CIN_MAX_TIME);
    if (!(inputs->max_time > 0)) reject(CIN_MAX_TIME, "a positive number of seconds");
    const double seed = read_scalar(prhs, CIN_SEED);
    if (!is_whole_in(seed, 0, std::numeric_limits<std::int32_t>::max())) {
        reject(CIN_SEED, "a whole number from 0 to 2^31 - 1");
    }
    inputs->seed = static_cast<std::uint32_t>(seed);
}

#if defined(TARVOMEX_HAVE_PAGMO)

// NLopt's result codes, so that tarvomin.m reads every finish alike.
constexpr int REACHED_TARGET = 2;
constexpr int SPENT_BUDGET = 5;
constexpr int PASSED_TIME_LIMIT = 6;

// The first population, 4 + floor(3 ln n), at least the 5 that pagmo's
// CMA-ES needs; each later run doubles it.
int first_population(int free_count) {
    return std::max(5, 4 + static_cast<int>(std::floor(3 * std::log(free_count))));
}

// A run ends at its tolerance long before this; it only keeps pagmo's
// generation count in range.
constexpr unsigned GENERATIONS = 100000000u;
// Later runs start anywhere in the box but near its faces, with a step of
// a fifth of the range.
constexpr double INNER_MARGIN = 0.1;
constexpr double RESTART_STEP = 0.2;

// The cost reached the objective limit: thrown from the cost, after the
// bridge recorded it, to end the phase through pagmo's frames.
struct TargetReached {};

// What the cost works with: the full point (fixed variables at their value)
// and the highest finite cost seen, for the cost of NaN and Inf.
struct CmaesRun {
    const CmaesInputs* inputs;
    std::vector<int> free;
    std::vector<double> point;
    double worst_cost;

    // Above every finite cost seen, and finite, so that the ranking and
    // the tolerance checks stay finite.
    double penalty() const {
        const double above = worst_cost + std::max(1.0, std::fabs(worst_cost));
        return std::isfinite(above) ? above : std::numeric_limits<double>::max();
    }
};

// pagmo's problem: the free variables in their box, each cost through the
// bridge. pagmo keeps copies of it; they all share the one run.
struct BridgedProblem {
    CmaesRun* run = nullptr;

    pagmo::vector_double fitness(const pagmo::vector_double& z) const {
        const CmaesInputs& inputs = *run->inputs;
        for (std::size_t i = 0; i < z.size(); ++i) {
            const int k = run->free[i];
            run->point[k] = std::min(std::max(z[i], inputs.lower_values[k]), inputs.upper_values[k]);
        }
        const double cost = bridge_cost(run->point.data());
        if (!std::isfinite(cost)) return {run->penalty()};
        run->worst_cost = std::max(run->worst_cost, cost);
        if (cost <= inputs.target) throw TargetReached{};
        return {cost};
    }

    std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const {
        pagmo::vector_double lower, upper;
        for (int k : run->free) {
            lower.push_back(run->inputs->lower_values[k]);
            upper.push_back(run->inputs->upper_values[k]);
        }
        return {lower, upper};
    }
};

// A uniform draw in (0, 1) from the 32 bits of a Mersenne twister: the same
// numbers from every standard library.
double uniform(std::mt19937& generator) { return (generator() + 0.5) / 4294967296.0; }

pagmo::vector_double restart_center(const CmaesRun& run, std::mt19937& generator) {
    pagmo::vector_double center;
    for (int k : run.free) {
        const double lower = run.inputs->lower_values[k];
        const double range = run.inputs->upper_values[k] - lower;
        center.push_back(lower + range * (INNER_MARGIN + (1 - 2 * INNER_MARGIN) * uniform(generator)));
    }
    return center;
}

// A normal draw by Box and Muller, for the same reason.
double normal(std::mt19937& generator) {
    const double u = uniform(generator);
    const double v = uniform(generator);
    return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
}

// The population a run starts from: the center (its cost known for the
// first run) and size - 1 points drawn around it with the run's step, kept
// in the box. pagmo's CMA-ES takes its mean from the best of them, and ends
// at once on a population without spread.
pagmo::population population_around(const pagmo::problem& problem, const CmaesRun& run,
                                    const pagmo::vector_double& center, const double* known_cost,
                                    double step, int size, std::mt19937& generator) {
    pagmo::population population(problem, 0u, generator());
    if (known_cost != nullptr) {
        population.push_back(center, {*known_cost});
    } else {
        population.push_back(center);
    }
    pagmo::vector_double point(center.size());
    for (int i = 1; i < size; ++i) {
        for (std::size_t j = 0; j < center.size(); ++j) {
            const int k = run.free[j];
            const double lower = run.inputs->lower_values[k];
            const double upper = run.inputs->upper_values[k];
            const double drawn = center[j] + step * (upper - lower) * normal(generator);
            point[j] = std::min(std::max(drawn, lower), upper);
        }
        population.push_back(point);
    }
    return population;
}

// Runs of CMA-ES until the budget, the time limit or the target ends the
// phase; the bridge's record holds the lowest cost.
int run_restarts(CmaesRun& run) {
    const CmaesInputs& inputs = *run.inputs;
    const pagmo::problem problem{BridgedProblem{&run}};
    std::mt19937 generator(inputs.seed);
    int size = first_population(static_cast<int>(run.free.size()));
    pagmo::vector_double center;
    for (int k : run.free) center.push_back(inputs.start[k]);
    double step = inputs.step;
    const double* known_cost = &inputs.start_cost;
    try {
        for (;;) {
            const pagmo::population population =
                population_around(problem, run, center, known_cost, step, size, generator);
            const pagmo::cmaes cmaes(GENERATIONS, -1, -1, -1, -1, step, inputs.tolerance,
                                     inputs.tolerance, false, true, generator());
            cmaes.evolve(population);
            center = restart_center(run, generator);
            known_cost = nullptr;
            step = RESTART_STEP;
            if (size < std::numeric_limits<int>::max() / 2) size *= 2;
        }
    } catch (const TargetReached&) {
        return REACHED_TARGET;
    } catch (const SearchCutShort&) {
        return bridge_state.cut_short == CutShort::TIME_LIMIT ? PASSED_TIME_LIMIT : SPENT_BUDGET;
    } catch (const std::logic_error& refusal) {
        // pagmo refused its settings: a fault of ours, reported as an error
        // of the call rather than left to reach the host.
        throw ObjectiveFailure{tarvomin_error_id::PRIVATE_INPUTS,
                               std::string("pagmo's CMA-ES refused its settings: ") + refusal.what()};
    }
}

std::string stop_message(long long evaluations, int code) {
    const char* reason = code == REACHED_TARGET      ? "the cost reached the objective limit"
                         : code == PASSED_TIME_LIMIT ? "the time limit passed"
                                                     : "the evaluation budget was reached";
    char text[256];
    std::snprintf(text, sizeof text, "CMA-ES with restarts stopped after %lld evaluation%s: %s.",
                  evaluations, evaluations == 1 ? "" : "s", reason);
    return text;
}

CostTarget cmaes_target(const CmaesInputs& inputs) {
    CostTarget target = fun_target(inputs.fun);
    target.evaluation_limit = inputs.max_evaluations;
    if (inputs.max_time < 3e9) {
        target.deadline = BridgeClock::now() + std::chrono::duration_cast<BridgeClock::duration>(
                                                   std::chrono::duration<double>(inputs.max_time));
    }
    return target;
}

void fill_results(int nlhs, mxArray* plhs[], const CmaesInputs& inputs, int code) {
    const EvaluationRecord& record = bridge_state.record;
    const bool lower = record.has_cost && std::isfinite(record.cost) && record.cost < inputs.start_cost;
    plhs[COUT_FVAL] = mxCreateDoubleScalar(lower ? record.cost : inputs.start_cost);
    if (nlhs > COUT_X) {
        mxArray* x = mxCreateNumericArray(mxGetNumberOfDimensions(inputs.lower),
                                          mxGetDimensions(inputs.lower), mxDOUBLE_CLASS, mxREAL);
        copy_vector(inputs.dimension, lower ? record.point.data() : inputs.start, mxGetPr(x));
        plhs[COUT_X] = x;
    }
    const long long evaluations = bridge_state.evaluation_count;
    if (nlhs > COUT_FUNC_COUNT) plhs[COUT_FUNC_COUNT] = mxCreateDoubleScalar(static_cast<double>(evaluations));
    if (nlhs > COUT_CODE) plhs[COUT_CODE] = mxCreateDoubleScalar(code);
    if (nlhs > COUT_MESSAGE) plhs[COUT_MESSAGE] = mxCreateString(stop_message(evaluations, code).c_str());
}

void run_phase(int nlhs, mxArray* plhs[], const CmaesInputs& inputs) {
    CmaesRun run{&inputs, free_variables(inputs),
                 std::vector<double>(inputs.start, inputs.start + inputs.dimension), inputs.start_cost};
    const int code = run.free.empty() ? SPENT_BUDGET : run_restarts(run);
    fill_results(nlhs, plhs, inputs, code);
}

#endif

}  // namespace

bool is_cmaes_call(int nrhs, const mxArray* prhs[]) { return is_call_form(nrhs, prhs, "cmaes"); }

void run_cmaes_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
#if defined(TARVOMEX_HAVE_PAGMO)
    constexpr bool available = true;
#else
    constexpr bool available = false;
#endif
    if (nrhs == 1) {
        answer_availability(nlhs, plhs, available);
        return;
    }
    CmaesInputs inputs;
    read_cmaes_inputs(nlhs, nrhs, prhs, &inputs);
#if defined(TARVOMEX_HAVE_PAGMO)
    const PointShape shape = {mxGetNumberOfDimensions(inputs.lower), mxGetDimensions(inputs.lower)};
    const bool done = run_with_bridge(cmaes_target(inputs), shape, [&] { run_phase(nlhs, plhs, inputs); });
    if (!done) raise_pending_error();
#else
    report_error(tarvomin_error_id::DEFAULT_UNAVAILABLE, "%s", tarvomin_error_id::PAGMO_MISSING);
#endif
}
