// tarvomin_mex's CMA-ES form, the default scheme's phase of pagmo2: exactly
// its share of evaluations, inside the box with fixed variables held, never
// a NaN or infinite result, the same bits on every call, every cost call on
// the caller's thread; fun's failures and interrupts come back through
// pagmo's C++ frames unchanged, with nothing left alive and the next call
// afresh. Without pagmo2 it must say so before any evaluation.
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cost_bridge.h"
#include "error_ids.h"
#include "host_failure_cases.h"
#include "tarvomin_test_support.h"

namespace tarvomin_test {
namespace {

namespace id = tarvomin_error_id;

using gateway_test::HostFailure;

// The CMA-ES form's inputs as plain values: a 2-by-2 box with one variable
// fixed, started away from the bowl's minimum.
struct CmaesProblem {
    // The bounds, the start and the shape belong together: four variables, with the one at index 2
    // fixed because both its bounds are 0.25. The start has to hold that value as well.
    std::vector<mwSize> shape{2, 2};
    std::vector<double> lower{-1.0, -2.0, 0.25, -1.0};
    std::vector<double> upper{2.0, 1.0, 0.25, 3.0};
    std::vector<double> start{1.5, -1.5, 0.25, 2.5};
    double step = 0.2;
    double max_evaluations = 400;
    // A looser tolerance ends each run sooner and so brings restarts forward; the failure tests
    // raise it for that reason.
    double tolerance = 1e-10;
    // No finite cost is at or below minus infinity, so by default the target never ends the
    // search. The infinite time limit next to it works in the same way.
    double target = -kInf;
    double max_time = kInf;
    double seed = 3;
};

// Builds the inputs in the order the form expects. Only the lower bounds carry the shape of the
// variables; the upper bounds and the start are plain rows. The cost at the start is worked out
// here and passed in, so fun need not be asked for it.
std::vector<mxArray*> cmaes_inputs(const CmaesProblem& p) {
    return {
        standin::create_string("cmaes"),
        standin::create_handle("fun"),
        standin::create_shaped("double", p.shape, p.lower),
        standin::create_matrix(1, p.upper.size(), p.upper),
        standin::create_matrix(1, p.start.size(), p.start),
        standin::create_scalar(bowl_cost(p.start)),
        standin::create_scalar(p.step),
        standin::create_scalar(p.max_evaluations),
        standin::create_scalar(p.tolerance),
        standin::create_scalar(p.target),
        standin::create_scalar(p.max_time),
        standin::create_scalar(p.seed),
    };
}

using CmaesCall = FinishCall;

class TarvominCmaes : public TarvominTest {
protected:
    // Runs one call with a fresh set of input arrays and gives back its results together with the
    // finish code and message that the tests read.
    CmaesCall cmaes(const CmaesProblem& p, int nlhs = 5) { return finish_call(cmaes_inputs(p), nlhs); }
};

// The expected answer follows the build: the same macro that selects the tests below decides
// whether the phase must report itself as available.
TEST_F(TarvominCmaes, AvailabilityIsReportedAsALogical) {
#if defined(TARVOMEX_HAVE_PAGMO)
    expect_availability("cmaes", true);
#else
    expect_availability("cmaes", false);
#endif
}

#if defined(TARVOMEX_HAVE_PAGMO)

// Without a target every cap is spent to the evaluation, from one call to
// many restarts; the result is the lowest cost fun gave, at its point.
TEST_F(TarvominCmaes, SpendsExactlyItsShareInsideTheBox) {
    // A cap of 1 or 2 is too small for a useful population, and 3000 leaves room for many
    // restarts. The count must be exact at both ends.
    for (double cap : {1.0, 2.0, 7.0, 400.0, 3000.0}) {
        SCOPED_TRACE("cap " + std::to_string(cap));
        CmaesProblem p;
        p.max_evaluations = cap;
        const CmaesCall got = cmaes(p);
        ASSERT_EQ(got.result.outcome, Outcome::Returned) << describe(got.result);
        // Both the calls that fun saw and the count that the search reports must equal the cap, so
        // neither can drift from the other.
        EXPECT_EQ(fun_log.calls.size(), static_cast<std::size_t>(cap));
        EXPECT_EQ(got.result.evaluations(), cap);
        EXPECT_EQ(code_of(got), 5.0) << got.message;
        // The message is compared as a whole, including the singular "evaluation" when the cap is
        // 1.
        EXPECT_EQ(got.message, "CMA-ES with restarts stopped after " +
                                   std::to_string(static_cast<int>(cap)) + " evaluation" +
                                   (cap == 1 ? "" : "s") + ": the evaluation budget was reached.");
        // The start's cost was given as an input, so it counts as a candidate although it is not
        // among the logged calls. With a cap of 1 the start may well remain the best point.
        double lowest = bowl_cost(p.start);
        for (const auto& c : fun_log.calls) {
            EXPECT_EQ(c.input.dimensions, (std::vector<mwSize>{2, 2}));
            EXPECT_TRUE(in_box(c.input.values, p));
            // Exact equality is right here, as 0.25 has an exact binary form and a held variable
            // must not pick up rounding from any scaling.
            EXPECT_EQ(c.input.values[2], 0.25) << "the fixed variable moved";
            lowest = std::min(lowest, bowl_cost(c.input.values));
        }
        EXPECT_EQ(bits(got.result.cost()), bits(lowest));
        // The reported point must be the one that gave the reported cost, with no difference in
        // the last bit.
        EXPECT_EQ(bits(got.result.cost()), bits(bowl_cost(got.result.point())));
    }
    CmaesProblem long_run;
    long_run.max_evaluations = 3000;
    // The point written out keeps the third variable at 0.25, so the bowl's cost there is the
    // level to reach. Adding 1e-12 allows for a search that comes close without landing on it.
    EXPECT_LT(cmaes(long_run).result.cost(), 1e-12 + bowl_cost({0.3, -0.05, 0.25, 0.8}));
}

TEST_F(TarvominCmaes, TheSameCallGivesTheSameBitsAndAnotherSeedAnotherRun) {
    CmaesProblem p;
    p.max_evaluations = 1500;
    const CmaesCall first = cmaes(p);
    // A copy is needed, since the next call starts the log afresh.
    const auto first_points = fun_log.calls;
    const CmaesCall second = cmaes(p);
    gateway_test::expect_same_results(first.result, second.result);
    // Must stop the test on a mismatch, because the loop below indexes both logs with one counter.
    ASSERT_EQ(first_points.size(), fun_log.calls.size());
    for (std::size_t i = 0; i < first_points.size(); ++i) {
        expect_same_values(first_points[i].input.values, fun_log.calls[i].input.values, "point");
    }
    p.seed = 4;
    cmaes(p);
    // Compares the 21st point of each run; the cap of 1500 without a target guarantees that both
    // logs reach that far.
    EXPECT_NE(fun_log.calls[20].input.values, first_points[20].input.values);
}

TEST_F(TarvominCmaes, StopsAtTheTargetAndTheTimeLimit) {
    CmaesProblem reach;
    reach.max_evaluations = 5000;
    // Set 1e-3 above the cost at the bowl's low point in this box, so it can be reached long
    // before 5000 evaluations are spent.
    reach.target = 1e-3 + bowl_cost({0.3, -0.05, 0.25, 0.8});
    const CmaesCall reached = cmaes(reach);
    ASSERT_EQ(reached.result.outcome, Outcome::Returned) << describe(reached.result);
    EXPECT_EQ(code_of(reached), 2.0);
    EXPECT_LE(reached.result.cost(), reach.target);
    EXPECT_LT(fun_log.calls.size(), 5000u);
    // The last logged call must be the one whose cost is returned, which shows that the search
    // stopped within a population and did not finish it first.
    EXPECT_EQ(bits(bowl_cost(fun_log.calls.back().input.values)), bits(reached.result.cost()))
        << "it went on after the call that reached the target";
    CmaesProblem timed;
    // Far more evaluations than 0.05 seconds allow, so only the time limit can end this call.
    timed.max_evaluations = 1e9;
    timed.max_time = 0.05;
    const CmaesCall late = cmaes(timed);
    ASSERT_EQ(late.result.outcome, Outcome::Returned) << describe(late.result);
    EXPECT_EQ(code_of(late), 6.0);
    // The expected ending is 22 characters long. The number of evaluations before it depends on
    // the machine's speed, so only the end is compared.
    EXPECT_EQ(late.message.substr(late.message.size() - 22), "the time limit passed.");
}

// The host's functions may be called only from the thread that entered the gateway, so fun
// compares its own thread with the caller's on each evaluation.
TEST_F(TarvominCmaes, EveryCostCallRunsOnTheCallersThread) {
    const std::thread::id caller = std::this_thread::get_id();
    std::size_t elsewhere = 0;
    // The fixture's own cost function is dropped before this one takes the name "fun".
    standin::clear_functions();
    register_fun(cost_reply([&](const std::vector<double>& x) {
        if (std::this_thread::get_id() != caller) ++elsewhere;
        return bowl_cost(x);
    }));
    CmaesProblem p;
    p.max_evaluations = 2000;
    ASSERT_EQ(cmaes(p).result.outcome, Outcome::Returned);
    // The full count shows that the thread check below covered 2000 evaluations and did not pass
    // on an empty log.
    EXPECT_EQ(fun_log.calls.size(), 2000u);
    EXPECT_EQ(elsewhere, 0u);
}

TEST_F(TarvominCmaes, NonFiniteCostsNeverBecomeTheResult) {
    const struct {
        const char* what;
        // Receives the number of the evaluation as well as the point, so a case can spoil costs by
        // turn or by place.
        std::function<double(int call, const std::vector<double>& point)> cost;
    } cases[] = {
        {"all NaN", [](int, const std::vector<double>&) { return kNaN; }},
        {"all -Inf", [](int, const std::vector<double>&) { return -kInf; }},
        {"every third NaN",
         [](int call, const std::vector<double>& x) { return call % 3 == 0 ? kNaN : bowl_cost(x); }},
        {"+Inf on part of the box",
         [](int, const std::vector<double>& x) { return x[1] > 0.5 ? kInf : bowl_cost(x); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standin::clear_functions();
        register_fun(gateway_test::scalar_reply(fun_log, c.cost));
        CmaesProblem p;
        const CmaesCall got = cmaes(p);
        ASSERT_EQ(got.result.outcome, Outcome::Returned) << describe(got.result);
        // Minus infinity would win any plain comparison, so it has to be turned away explicitly
        // just as NaN is.
        EXPECT_TRUE(std::isfinite(got.result.cost()));
        // When no cost from fun is usable, the start's finite cost is what remains, so the result
        // can equal it but not exceed it.
        EXPECT_LE(got.result.cost(), bowl_cost(p.start));
        // Unusable costs still use up the budget: all 400 evaluations of the default cap are made.
        EXPECT_EQ(fun_log.calls.size(), 400u);
    }
}

// Keeps the result of one undisturbed call, against which the call after each failure is compared
// bit for bit.
class TarvominCmaesFailures : public TarvominCmaes {
protected:
    void SetUp() override {
        TarvominCmaes::SetUp();
        reference = cmaes(CmaesProblem{});
        // A fatal failure during set-up keeps the test body from running, so no test compares with
        // a reference that never came about.
        ASSERT_EQ(reference.result.outcome, Outcome::Returned);
    }

    // Removes the failing fun, puts the plain bowl back and repeats the reference call. State left
    // over from the failed call, such as a random generator or a pending error, would show as a
    // difference.
    void expect_recovered() {
        standin::clear_functions();
        register_cost(bowl_cost);
        const CmaesCall again = cmaes(CmaesProblem{});
        gateway_test::expect_same_results(reference.result, again.result);
        EXPECT_EQ(again.message, reference.message);
    }

    CmaesCall reference;
};

// Evaluation 1 is in the first population, 30 in the first run, 200 after
// restarts have begun.
TEST_F(TarvominCmaesFailures, ErrorsAndInterruptsReachTheCallerUnchanged) {
    for (const HostFailure& c : gateway_test::host_failures(id::PRIVATE_INPUTS)) {
        for (int fail_at : {1, 30, 200}) {
            SCOPED_TRACE(std::string(c.what) + " at evaluation " + std::to_string(fail_at));
            standin::clear_functions();
            register_fun(gateway_test::failing_at(fail_at, c.fail, cost_reply(bowl_cost)));
            CmaesProblem p;
            p.tolerance = 1e-3;  // restarts early
            const CmaesCall got = cmaes(p);
            gateway_test::expect_failed(got.result, c.outcome, c.identifier, c.message);
            // The failing evaluation is the last one: the search may not ask fun again once an
            // error or an interrupt is on its way out.
            EXPECT_EQ(fun_log.calls.size(), static_cast<std::size_t>(fail_at));
            expect_recovered();
        }
    }
}

TEST_F(TarvominCmaesFailures, UnusableResultsAreRejectedAsInTheGlobalSearch) {
    standin::clear_functions();
    register_fun(gateway_test::failing_at(
        12, [] { return standin::create_matrix(1, 2, {1, 2}); }, cost_reply(bowl_cost)));
    const CmaesCall got = cmaes(CmaesProblem{});
    gateway_test::expect_failed(got.result, Outcome::HostError, id::BAD_OBJECTIVE_RESULT,
                                "fun returned a 1-by-2 double array; it must return a real "
                                "numeric scalar, the cost");
    EXPECT_EQ(fun_log.calls.size(), 12u);
    expect_recovered();
}

#else

TEST_F(TarvominCmaes, WithoutPagmoThePhaseIsRefusedBeforeAnyEvaluation) {
    // These inputs are the ones that other builds accept, so the refusal can only be about the
    // missing library.
    const CmaesCall got = cmaes(CmaesProblem{});
    gateway_test::expect_failed(got.result, Outcome::HostError, id::DEFAULT_UNAVAILABLE,
                                id::PAGMO_MISSING);
    EXPECT_TRUE(fun_log.calls.empty());
}

#endif

}  // namespace
}  // namespace tarvomin_test
