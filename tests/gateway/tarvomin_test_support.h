// Harness of the tarvomin_mex tests: the twelve inputs from a plain
// description, a recording fun and progress function registered with the
// stand-in host under the names their handles carry, and the engine run
// directly with the same settings, as the reference for every point fun must
// be asked about and every value the progress function must be shown.
#ifndef TARVOMEX_TESTS_GATEWAY_TARVOMIN_TEST_SUPPORT_H
#define TARVOMEX_TESTS_GATEWAY_TARVOMIN_TEST_SUPPORT_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cost_bridge.h"
#include "cycle_snapshot.h"
#include "error_ids.h"
#include "gateway_test_support.h"
#include "search.h"

namespace tarvomin_test {

using gateway_test::ArrayImage;
using gateway_test::bits;
using gateway_test::CallResult;
using gateway_test::describe;
using gateway_test::expect_same_values;
using gateway_test::image_of;
using gateway_test::kInf;
using gateway_test::kNaN;
using gateway_test::Outcome;

constexpr int kInputCount = 13;
constexpr int kOutputCount = 5;

// The MEX's inputs as plain values. The bounds take `shape`; the upper
// bounds are passed as a row and the resolution as a column, since only
// their number of values counts.
struct Problem {
    std::vector<mwSize> shape{1, 3};
    std::vector<double> lower{-1.0, -0.5, 0.0};
    std::vector<double> upper{1.0, 1.5, 2.0};
    std::vector<double> resolution{1e-3, 1e-3, 1e-3};
    double refinement = 3;
    double subdomain = 4;
    double seed = 5;
    double target = -kInf;
    double max_time = kInf;
    bool progress = false;  // the "progress" handle, or [] for none
    bool each_cycle = false;
    bool display_lines = false;
    double max_evaluations = kInf;

    int dimension() const { return static_cast<int>(lower.size()); }
};

// A problem over bounds of the given shape, each variable in [-1 - i/4, 2].
inline Problem shaped(std::vector<mwSize> shape) {
    Problem p;
    std::size_t n = 1;
    for (mwSize d : shape) n *= d;
    p.shape = std::move(shape);
    p.lower.clear();
    for (std::size_t i = 0; i < n; ++i) p.lower.push_back(-1.0 - 0.25 * static_cast<double>(i));
    p.upper.assign(n, 2.0);
    p.resolution.assign(n, 1e-3);
    return p;
}

inline std::vector<mxArray*> make_inputs(const Problem& p) {
    return {
        standin::create_handle("fun"),
        standin::create_shaped("double", p.shape, p.lower),
        standin::create_matrix(1, p.upper.size(), p.upper),
        standin::create_matrix(p.resolution.size(), 1, p.resolution),
        standin::create_scalar(p.refinement),
        standin::create_scalar(p.subdomain),
        standin::create_scalar(p.seed),
        standin::create_scalar(p.target),
        standin::create_scalar(p.max_time),
        p.progress ? standin::create_handle("progress") : standin::create_matrix(0, 0, {}),
        mxCreateLogicalScalar(p.each_cycle),
        mxCreateLogicalScalar(p.display_lines),
        standin::create_scalar(p.max_evaluations),
    };
}

// The shape an array of `shape` has on the host: at least two dimensions.
inline std::vector<mwSize> host_shape(std::vector<mwSize> shape) {
    while (shape.size() < 2) shape.push_back(1);
    return shape;
}

// ---------------------------------------------------------------------------
// fun: every call recorded; its result comes from a reply.

using FunCall = gateway_test::HostCall;
using FunReply = gateway_test::Reply;
inline gateway_test::CallLog fun_log;

inline void register_fun(FunReply reply) {
    gateway_test::register_recorded("fun", fun_log, std::move(reply));
}

using PointCost = std::function<double(const std::vector<double>& point)>;

inline double bowl_cost(const std::vector<double>& point) {
    return gateway_test::bowl(point.data(), point.size());
}

inline FunReply cost_reply(PointCost cost) {
    return gateway_test::scalar_reply(
        fun_log, [cost](int, const std::vector<double>& point) { return cost(point); });
}

inline void register_cost(PointCost cost) { register_fun(cost_reply(std::move(cost))); }

// ---------------------------------------------------------------------------
// The progress function: every call recorded as it was made; its result
// comes from a reply.

struct ProgressCall {
    int nlhs = 0;
    int nrhs = 0;
    std::string state;
    ArrayImage x;
    double funccount = 0;
    double fval = 0;
    double iteration = 0;
    double boxwidth = 0;
    bool show_line = false;
    bool scalars_are_doubles = false;  // funccount to boxwidth real 1-by-1 doubles
    bool show_line_is_logical = false;
    std::size_t fun_calls = 0;         // fun's evaluations when the call came
};
inline std::vector<ProgressCall> progress_log;

// The result of the call-th progress call (1-based); it may throw.
using ProgressReply = std::function<mxArray*(int call, const ProgressCall& seen)>;

inline bool is_double_scalar(const mxArray* array) {
    return mxIsDouble(array) && !mxIsComplex(array) && mxGetNumberOfElements(array) == 1 &&
           mxGetNumberOfDimensions(array) == 2;
}

inline void register_progress(ProgressReply reply) {
    standin::register_function("progress", [reply](int nlhs, mxArray* plhs[], int nrhs,
                                                   mxArray* prhs[]) {
        ProgressCall seen;
        seen.nlhs = nlhs;
        seen.nrhs = nrhs;
        seen.fun_calls = fun_log.calls.size();
        if (nrhs == 7) {
            seen.state = mxIsClass(prhs[0], "char") ? standin::text_of(prhs[0]) : "(not char)";
            seen.x = image_of(prhs[1]);
            seen.scalars_are_doubles = true;
            double* values[4] = {&seen.funccount, &seen.fval, &seen.iteration, &seen.boxwidth};
            for (int i = 0; i < 4; ++i) {
                seen.scalars_are_doubles = seen.scalars_are_doubles && is_double_scalar(prhs[2 + i]);
                *values[i] = mxGetScalar(prhs[2 + i]);
            }
            seen.show_line_is_logical =
                mxIsLogical(prhs[6]) && mxGetNumberOfElements(prhs[6]) == 1;
            seen.show_line = mxGetScalar(prhs[6]) != 0;
        } else {
            ADD_FAILURE() << "progress called with " << nrhs << " inputs";
        }
        progress_log.push_back(seen);
        mxArray* result = reply(static_cast<int>(progress_log.size()), seen);
        if (nlhs > 0) {
            plhs[0] = result;
        } else {
            mxDestroyArray(result);
        }
    });
}

inline mxArray* keep_going(int, const ProgressCall&) { return mxCreateLogicalScalar(false); }

// ---------------------------------------------------------------------------
// The engine alone, set up as a search over the problem's box is meant to be.

using engine_reference::CycleSnapshot;

struct EngineRun {
    std::vector<std::vector<double>> points;
    std::vector<CycleSnapshot> cycles;  // one per end of a cycle
    double cost = 0;
    std::vector<double> point;
};

namespace detail {
inline EngineRun* engine_run = nullptr;
inline PointCost engine_cost;
inline const Problem* engine_problem = nullptr;

inline double cost_function(SearchContext* context, const double* point) {
    engine_run->points.emplace_back(point, point + context->dimension);
    return engine_cost(engine_run->points.back());
}

inline int hook(SearchContext* context, int cycles_completed) {
    const Problem& p = *engine_problem;
    EXPECT_EQ(static_cast<std::size_t>(cycles_completed), engine_run->cycles.size() + 1);
    engine_run->cycles.push_back(engine_reference::snapshot_of(
        context, static_cast<long long>(engine_run->points.size()), p.lower, p.upper));
    return 0;
}
}  // namespace detail

inline EngineRun run_engine(const Problem& p, PointCost cost = bowl_cost) {
    EngineRun run;
    detail::engine_run = &run;
    detail::engine_cost = std::move(cost);
    detail::engine_problem = &p;
    const int n = p.dimension();
    SearchContext* context = context_create(n, static_cast<int>(p.refinement),
                                            static_cast<int>(p.subdomain), p.target);
    context->cost_function = detail::cost_function;
    context->cycle_hook = detail::hook;
    context->seed = static_cast<int32_t>(p.seed);
    for (int i = 0; i < n; ++i) {
        context->axes[i] = axis_create(p.lower[i], p.upper[i]);
        context->axes[i]->precision = p.resolution[i];
    }
    run.cost = run_search(context);
    run.point.assign(context->best_point, context->best_point + n);
    context_release(context);
    detail::engine_run = nullptr;
    return run;
}

// fun was asked about exactly the engine's first `count` points, in order.
inline void expect_engine_points(const EngineRun& engine, std::size_t count) {
    ASSERT_EQ(fun_log.calls.size(), count);
    ASSERT_LE(count, engine.points.size());
    for (std::size_t j = 0; j < count; ++j) {
        SCOPED_TRACE("evaluation " + std::to_string(j + 1));
        expect_same_values(engine.points[j], fun_log.calls[j].input.values, "point");
    }
}

// ---------------------------------------------------------------------------
// The results: fval, x, funccount, iterations, reason.

inline double iterations_of(const CallResult& result) {
    return result.slots.at(3).value().values.at(0);
}
inline double reason_of(const CallResult& result) { return result.slots.at(4).value().values.at(0); }

// The results match the engine's end of cycle `cycle` (1-based), or its
// final result when cycle is 0.
inline void expect_results_of_engine(const CallResult& result, const EngineRun& engine,
                                     const Problem& p, std::size_t cycle = 0) {
    ASSERT_EQ(result.outcome, Outcome::Returned) << describe(result);
    ASSERT_EQ(result.slots.size(), static_cast<std::size_t>(kOutputCount));
    const double cost = cycle == 0 ? engine.cost : engine.cycles.at(cycle - 1).best_cost;
    const std::vector<double>& point =
        cycle == 0 ? engine.point : engine.cycles.at(cycle - 1).best_point;
    const std::size_t cycles = cycle == 0 ? engine.cycles.size() : cycle;
    const long long evaluations = cycle == 0 ? static_cast<long long>(engine.points.size())
                                             : engine.cycles.at(cycle - 1).evaluations;
    const ArrayImage& fval = result.slots[0].value();
    EXPECT_EQ(fval.class_name, "double");
    EXPECT_EQ(fval.dimensions, (std::vector<mwSize>{1, 1}));
    EXPECT_EQ(bits(result.cost()), bits(cost)) << "fval " << result.cost() << " vs " << cost;
    const ArrayImage& x = result.slots[1].value();
    EXPECT_EQ(x.class_name, "double");
    EXPECT_FALSE(x.complex);
    EXPECT_EQ(x.dimensions, host_shape(p.shape));
    expect_same_values(point, x.values, "x");
    EXPECT_EQ(result.evaluations(), static_cast<double>(evaluations));
    EXPECT_EQ(iterations_of(result), static_cast<double>(cycles));
}

// Each test starts with empty logs and a fun on the bowl.
// One call of a finish form (NLopt's 'local', pagmo2's 'cmaes'), with its
// message read before the harness destroys the results.
struct FinishCall {
    CallResult result;
    std::string message;
};

// The code a finish form returned, NLopt's numbering.
inline double code_of(const FinishCall& call) { return call.result.slots.at(3).value().values.at(0); }

// Whether point lies in the box of a finish form's problem.
template <typename Problem>
bool in_box(const std::vector<double>& point, const Problem& p) {
    for (std::size_t i = 0; i < point.size(); ++i) {
        if (!(point[i] >= p.lower[i] && point[i] <= p.upper[i])) return false;
    }
    return true;
}

class TarvominTest : public gateway_test::GatewayTest {
protected:
    void SetUp() override {
        GatewayTest::SetUp();
        fun_log = {};
        progress_log.clear();
        register_cost(bowl_cost);
        register_progress(keep_going);
    }

    void TearDown() override {
        GatewayTest::TearDown();
        fun_log = {};
        progress_log.clear();
    }

    // One MEX call with fresh logs; whatever the outcome, it must leave no
    // array alive.
    CallResult call(std::vector<mxArray*> inputs, int nlhs = kOutputCount) {
        fun_log = {};
        progress_log.clear();
        return GatewayTest::call(std::move(inputs), nlhs);
    }

    CallResult call(const Problem& p, int nlhs = kOutputCount) {
        return call(make_inputs(p), nlhs);
    }

    CallResult run(const Problem& p, int nlhs = kOutputCount) {
        CallResult result = call(p, nlhs);
        EXPECT_EQ(result.outcome, Outcome::Returned) << describe(result);
        return result;
    }

    // A finish form's call: its message kept, the bridge left idle.
    FinishCall finish_call(std::vector<mxArray*> inputs, int nlhs) {
        FinishCall finish{call(std::move(inputs), nlhs), {}};
        if (finish.result.slots.size() > 4 && finish.result.slots[4]) {
            finish.message = finish.result.slots[4]->text;
        }
        EXPECT_FALSE(bridge_state.in_call);
        return finish;
    }

    // A finish form's one-input call answers, as a logical scalar, whether
    // this build has its library; with two results it is refused.
    void expect_availability(const char* form, bool available) {
        mxArray* name = standin::create_string(form);
        const mxArray* prhs[] = {name};
        mxArray* plhs[1] = {nullptr};
        mexFunction(1, plhs, 1, prhs);
        ASSERT_NE(plhs[0], nullptr);
        EXPECT_TRUE(mxIsLogical(plhs[0]));
        EXPECT_EQ(mxGetNumberOfElements(plhs[0]), 1u);
        EXPECT_EQ(mxGetScalar(plhs[0]), available ? 1.0 : 0.0);
        mxDestroyArray(plhs[0]);
        mxDestroyArray(name);
        EXPECT_EQ(call({standin::create_string(form)}, 2).identifier,
                  tarvomin_error_id::PRIVATE_INPUTS);
    }
};

// Waits until the steady clock has moved on by at least `seconds`: a fun
// that takes time, whatever the machine's speed.
inline void spend(double seconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (;;) {
        const double left = seconds - std::chrono::duration<double>(Clock::now() - start).count();
        if (left <= 0) return;
        std::this_thread::sleep_for(std::chrono::duration<double>(left));
    }
}

}  // namespace tarvomin_test

#endif
