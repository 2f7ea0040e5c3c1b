// tarvomin_mex's local form, the NLopt finish: what it returns (never worse
// than its start, never a NaN or +Inf over a finite cost, -Inf as soon as fun
// gives it, inside the box and the budget, the same bits on every call), how fun's failures and interrupts
// come back through NLopt's C frames (unchanged, nothing left alive, the
// next call afresh), and the inputs it refuses. Without NLopt it must say so
// before any evaluation.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cost_bridge.h"
#include "error_ids.h"
#include "host_failure_cases.h"
#include "tarvomin_test_support.h"

namespace tarvomin_test {
namespace {

namespace id = tarvomin_error_id;

using gateway_test::HostFailure;

constexpr int kLocalInputs = 14;

// The local form's inputs as plain values: a 2-by-2 box with one variable
// fixed, started away from the bowl's minimum.
struct LocalProblem {
    std::vector<mwSize> shape{2, 2};
    std::vector<double> lower{-1.0, -2.0, 0.25, -1.0};
    std::vector<double> upper{2.0, 1.0, 0.25, 3.0};
    std::vector<double> start{1.5, -1.5, 0.25, 2.5};
    double start_cost = 0;  // set from the cost when left at 0
    std::string method = "bobyqa";
    std::vector<double> step{0.3, 0.3, 0.0, 0.4};
    double max_evaluations = 300;
    std::vector<double> tolerance{1e-9, 1e-9, 1e-9, 1e-9};
    double target = -kInf;
    double max_time = kInf;
    double report_every = 50;  // with no progress function: never used
};

std::vector<mxArray*> local_inputs(const LocalProblem& p, double start_cost) {
    return {
        standin::create_string("local"),
        standin::create_handle("fun"),
        standin::create_shaped("double", p.shape, p.lower),
        standin::create_matrix(1, p.upper.size(), p.upper),
        standin::create_matrix(1, p.start.size(), p.start),
        standin::create_scalar(start_cost),
        standin::create_string(p.method),
        standin::create_matrix(1, p.step.size(), p.step),
        standin::create_scalar(p.max_evaluations),
        standin::create_matrix(p.tolerance.size(), 1, p.tolerance),
        standin::create_scalar(p.target),
        standin::create_scalar(p.max_time),
        standin::create_matrix(0, 0, {}),
        standin::create_scalar(p.report_every),
    };
}

using LocalCall = FinishCall;

class TarvominLocal : public TarvominTest {
protected:
    // Fills in the start cost from bowl_cost when the problem leaves it at 0, so the cost handed
    // over agrees with the start point. The default of 5 outputs is the largest number the form
    // gives; asking for 6 is refused.
    LocalCall local(const LocalProblem& p, int nlhs = 5) {
        const double start_cost = p.start_cost != 0 ? p.start_cost : bowl_cost(p.start);
        return local_with(local_inputs(p, start_cost), nlhs);
    }

    LocalCall local_with(std::vector<mxArray*> inputs, int nlhs = 5) {
        return finish_call(std::move(inputs), nlhs);
    }

    // The result is a point fun was asked about, with the cost it gave.
    static void expect_evaluated(const LocalCall& got) {
        bool found = false;
        for (std::size_t i = 0; i < fun_log.calls.size(); ++i) {
            if (bits(fun_log.costs[i]) == bits(got.result.cost()) &&
                fun_log.calls[i].input.values == got.result.point()) {
                found = true;
            }
        }
        EXPECT_TRUE(found) << "the result is no point fun was asked about";
    }
};

TEST_F(TarvominLocal, AvailabilityIsReportedAsALogical) {
#if defined(TARVOMEX_HAVE_NLOPT)
    expect_availability("local", true);
#else
    expect_availability("local", false);
#endif
}

#if defined(TARVOMEX_HAVE_NLOPT)

// The checks cover the points fun was asked for as well as the answer, since a search could end
// inside the box after stepping outside it.
TEST_F(TarvominLocal, EachMethodLowersTheCostInsideTheBoxAndTheBudget) {
    for (const char* method : {"bobyqa", "sbplx", "cobyla"}) {
        SCOPED_TRACE(method);
        LocalProblem p;
        p.method = method;
        const LocalCall got = local(p);
        ASSERT_EQ(got.result.outcome, Outcome::Returned) << describe(got.result);
        const std::vector<double>& x = got.result.point();
        // Start and upper bounds went in as 1-by-4 rows, so a 2-by-2 result shows that its shape
        // follows the lower bounds.
        EXPECT_EQ(got.result.slots[1]->dimensions, (std::vector<mwSize>{2, 2}));
        // Half the start's cost demands real progress; a method that merely returned its start
        // would fail here.
        EXPECT_LT(got.result.cost(), 0.5 * bowl_cost(p.start));
        // Comparing bits rather than using a tolerance proves that the cost belongs to this very
        // x, not to a neighbouring point or a rounded copy of it.
        EXPECT_EQ(bits(got.result.cost()), bits(bowl_cost(x))) << "fval is not the cost of x";
        EXPECT_TRUE(in_box(x, p));
        EXPECT_EQ(x[2], 0.25) << "the fixed variable moved";
        // The reported count must equal the calls fun really received, so no evaluation is hidden
        // and none is counted twice.
        EXPECT_EQ(got.result.evaluations(), static_cast<double>(fun_log.calls.size()));
        EXPECT_LE(fun_log.calls.size(), 300u);
        for (const auto& c : fun_log.calls) {
            EXPECT_EQ(c.input.dimensions, (std::vector<mwSize>{2, 2}));
            EXPECT_TRUE(in_box(c.input.values, p));
            EXPECT_EQ(c.input.values[2], 0.25);
        }
        // rfind with position 0 can match only at the front, so it returns 0 exactly when the
        // message starts with this text. The reason after the colon is left open, because it may
        // differ between methods.
        EXPECT_EQ(got.message.rfind(std::string("NLopt's ") + method + " stopped after " +
                                        std::to_string(fun_log.calls.size()) + " evaluations: ",
                                    0),
                  0u)
            << got.message;
    }
}

// Compares the whole path of points as well as the final result, so a difference that happened to
// lead to the same answer is still caught.
TEST_F(TarvominLocal, TheSameCallGivesTheSameBits) {
    for (const char* method : {"bobyqa", "sbplx", "cobyla"}) {
        SCOPED_TRACE(method);
        LocalProblem p;
        p.method = method;
        const LocalCall first = local(p);
        // Copied before the second run, which starts fun_log afresh.
        const auto first_points = fun_log.calls;
        const LocalCall second = local(p);
        gateway_test::expect_same_results(first.result, second.result);
        // Fatal on purpose: the loop below indexes both logs with the first one's length.
        ASSERT_EQ(first_points.size(), fun_log.calls.size());
        for (std::size_t i = 0; i < first_points.size(); ++i) {
            expect_same_values(first_points[i].input.values, fun_log.calls[i].input.values, "point");
        }
    }
}

// The budget caps the evaluations exactly; the objective limit and a bowl's
// minimum end the run early, each with its own sentence.
TEST_F(TarvominLocal, StopsAtTheBudgetTheLimitOrConvergence) {
    // Each row changes just the budget and the target of the default problem. The first reason
    // includes "after 1 evaluation:" to pin the singular wording, while the others check the
    // closing sentence alone.
    const struct {
        const char* what;
        double max_evaluations;
        double target;
        double code;
        const char* reason;
    } cases[] = {
        {"one evaluation", 1, -kInf, 5, "after 1 evaluation: the evaluation budget was reached."},
        {"seven evaluations", 7, -kInf, 5, "the evaluation budget was reached."},
        {"the objective limit", 300, 1.0, 2, "the cost reached the objective limit."},
        {"convergence", 2000, -kInf, 1, "it converged."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalProblem p;
        p.max_evaluations = c.max_evaluations;
        p.target = c.target;
        const LocalCall got = local(p);
        ASSERT_EQ(got.result.outcome, Outcome::Returned) << describe(got.result);
        EXPECT_EQ(code_of(got), c.code) << got.message;
        EXPECT_LE(got.result.evaluations(), c.max_evaluations);
        // A run stopped by the budget must have used it in full: a budget of 7 means 7
        // evaluations, not 6. Other endings need only stay within it.
        if (c.code == 5) {
            EXPECT_EQ(got.result.evaluations(), c.max_evaluations);
        }
        if (c.code == 2) {
            EXPECT_LE(got.result.cost(), c.target);
        }
        const std::string reason = c.reason;
        // Compares the message's tail with the reason. For a 50-character message and a
        // 13-character reason, substr starts at 37. The min keeps the subtraction from wrapping
        // around when the message is the shorter one, so the test then fails on the comparison
        // instead of throwing.
        EXPECT_EQ(got.message.substr(got.message.size() - std::min(got.message.size(), reason.size())),
                  reason)
            << got.message;
    }
}

// Covers the two smallest searches. BOBYQA is defined for two or more variables, so a single free
// one is a special case for it, and with none free there is nothing to search.
TEST_F(TarvominLocal, OneFreeVariableAndNoneAreHandled) {
    LocalProblem one;
    one.shape = {1, 3};
    one.lower = {0.5, -1.0, 0.25};
    one.upper = {0.5, 2.0, 0.25};
    one.start = {0.5, 1.9, 0.25};
    one.step = {0.0, 0.5, 0.0};
    // The fixed variables have zero tolerance and zero step; index 1, free between -1 and 2, is
    // the one that needs useful values.
    one.tolerance = {0, 1e-10, 0};
    for (const char* method : {"bobyqa", "sbplx", "cobyla"}) {
        SCOPED_TRACE(method);
        one.method = method;
        const LocalCall got = local(one);
        ASSERT_EQ(got.result.outcome, Outcome::Returned) << describe(got.result);
        // The bowl's minimum in the free variable: 0.6 - 0.05.
        EXPECT_NEAR(got.result.point()[1], 0.55, 1e-4);
        EXPECT_EQ(got.result.point()[0], 0.5);
        EXPECT_EQ(got.result.point()[2], 0.25);
    }
    LocalProblem none = one;
    // Makes lower, upper and start equal, so no variable is free. The step of 0.5 copied from the
    // previous problem now belongs to a fixed variable and must still be accepted.
    none.upper = none.lower = none.start = {0.5, 1.0, 0.25};
    const LocalCall got = local(none);
    ASSERT_EQ(got.result.outcome, Outcome::Returned) << describe(got.result);
    // The start's cost came in as an input, so fun need not be called: the count is 0 and that
    // cost comes back bit for bit.
    EXPECT_TRUE(fun_log.calls.empty());
    EXPECT_EQ(got.result.evaluations(), 0.0);
    EXPECT_EQ(bits(got.result.cost()), bits(bowl_cost(none.start)));
}

// NaN and Inf costs reach NLopt as a large finite cost and are never the
// result, whichever evaluations they come at; the start's cost is returned
// when nothing finite is lower.
TEST_F(TarvominLocal, NonFiniteCostsNeverBecomeTheResult) {
    const struct {
        const char* what;
        std::function<double(int call, const std::vector<double>& point)> cost;
        bool lowers;
    } cases[] = {
        {"all NaN", [](int, const std::vector<double>&) { return kNaN; }, false},
        {"all +Inf", [](int, const std::vector<double>&) { return kInf; }, false},
        {"every third NaN",
         [](int call, const std::vector<double>& x) { return call % 3 == 0 ? kNaN : bowl_cost(x); },
         true},
        {"+Inf on part of the box",
         [](int, const std::vector<double>& x) { return x[1] > 0.5 ? kInf : bowl_cost(x); }, true},
    };
    for (const auto& c : cases) {
        for (const char* method : {"bobyqa", "sbplx", "cobyla"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + method);
            standin::clear_functions();
            register_fun(gateway_test::scalar_reply(fun_log, c.cost));
            LocalProblem p;
            p.method = method;
            p.max_evaluations = 120;
            const double start_cost = bowl_cost(p.start);
            const LocalCall got = local_with(local_inputs(p, start_cost));
            ASSERT_EQ(got.result.outcome, Outcome::Returned) << describe(got.result);
            EXPECT_TRUE(std::isfinite(got.result.cost()));
            EXPECT_LE(got.result.cost(), start_cost);
            EXPECT_LE(fun_log.calls.size(), 120u);
            if (!c.lowers) {
                EXPECT_EQ(bits(got.result.cost()), bits(start_cost));
                expect_same_values(p.start, got.result.point(), "x");
            } else {
                EXPECT_LT(got.result.cost(), start_cost);
                expect_evaluated(got);
            }
        }
    }
}

// -Inf is the lowest cost: it is the result, and the run ends at the
// evaluation that gave it as at the objective limit, whichever limit it was
// given; and so when it is the start's cost's only improvement on NaN.
TEST_F(TarvominLocal, MinusInfIsTheResultAndEndsTheRun) {
    const struct {
        const char* what;
        int at;  // the evaluation that returns -Inf
        double target;
    } cases[] = {
        {"the first evaluation", 1, -kInf},
        {"the 7th, no limit", 7, -kInf},
        {"the 25th, a limit below every cost", 25, -1.0},
    };
    for (const auto& c : cases) {
        for (const char* method : {"bobyqa", "sbplx", "cobyla"}) {
            for (const double start_cost : {1.0, kNaN, kInf}) {
                SCOPED_TRACE(std::string(c.what) + ", " + method + ", start cost " +
                             std::to_string(start_cost));
                standin::clear_functions();
                const int at = c.at;
                register_fun(gateway_test::scalar_reply(fun_log, [at](int call, const std::vector<double>& x) {
                    return call == at ? -kInf : bowl_cost(x);
                }));
                LocalProblem p;
                p.method = method;
                p.target = c.target;
                const LocalCall got = local_with(local_inputs(p, start_cost));
                ASSERT_EQ(got.result.outcome, Outcome::Returned) << describe(got.result);
                EXPECT_EQ(got.result.cost(), -kInf);
                EXPECT_EQ(fun_log.calls.size(), static_cast<std::size_t>(c.at));
                EXPECT_EQ(got.result.evaluations(), static_cast<double>(c.at));
                expect_same_values(fun_log.calls.back().input.values, got.result.point(), "x");
                EXPECT_EQ(code_of(got), 2) << got.message;
                const std::string reason = "the cost reached the objective limit.";
                EXPECT_EQ(got.message.substr(got.message.size() - reason.size()), reason) << got.message;
            }
        }
    }
}

// A start whose cost is NaN or +Inf is improved on by the first finite
// cost: the run goes on from it as from any start, and returns the lowest
// cost it evaluated.
TEST_F(TarvominLocal, AStartWithoutAFiniteCostIsImprovedOn) {
    for (const double start_cost : {kNaN, kInf}) {
        for (const char* method : {"bobyqa", "sbplx", "cobyla"}) {
            SCOPED_TRACE(std::string(method) + ", start cost " + std::to_string(start_cost));
            LocalProblem p;
            p.method = method;
            const LocalCall got = local_with(local_inputs(p, start_cost));
            ASSERT_EQ(got.result.outcome, Outcome::Returned) << describe(got.result);
            EXPECT_LT(got.result.cost(), 0.5 * bowl_cost(p.start));
            expect_evaluated(got);
            double lowest = kInf;
            for (double cost : fun_log.costs) lowest = std::min(lowest, cost);
            EXPECT_EQ(bits(got.result.cost()), bits(lowest));
        }
    }
}

// A variable whose range is a few subnormal steps wide: a step that rounded
// to 0 becomes the smallest one, and the run keeps to the box.
TEST_F(TarvominLocal, AStepThatRoundedToZeroIsTheSmallestStep) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    LocalProblem p;
    p.shape = {1, 2};
    p.lower = {0.0, 0.0};
    p.upper = {3 * tiny, 1.0};
    p.start = {tiny, 0.5};
    p.step = {0.0, 0.2};
    p.tolerance = {0.0, 1e-9};
    for (const char* method : {"bobyqa", "sbplx", "cobyla"}) {
        SCOPED_TRACE(method);
        p.method = method;
        const LocalCall got = local(p);
        ASSERT_EQ(got.result.outcome, Outcome::Returned) << describe(got.result);
        EXPECT_TRUE(in_box(got.result.point(), p));
        EXPECT_LE(got.result.cost(), bowl_cost(p.start));
        for (const auto& call : fun_log.calls) EXPECT_TRUE(in_box(call.input.values, p));
    }
}

// ---------------------------------------------------------------------------
// Failures inside fun during the local phase.

class TarvominLocalFailures : public TarvominLocal {
protected:
    // Records a clean run before each test, for expect_recovered to compare with. A fatal failure
    // here makes GoogleTest skip the test body, so no test goes on without its reference.
    void SetUp() override {
        TarvominLocal::SetUp();
        reference = local(LocalProblem{});
        ASSERT_EQ(reference.result.outcome, Outcome::Returned);
        reference_evaluations = fun_log.calls.size();
        // The latest failure point in kLocalFailAt is 30, so the default run must be longer than
        // that, or the failure would not be reached.
        ASSERT_GT(reference_evaluations, 30u);
    }

    // Puts a healthy fun back and repeats the reference run. Anything left over from the failed
    // search, such as a stored error or a half-finished state, would show as a different result,
    // message or evaluation count. It overwrites fun_log, so checks on the failed run must come
    // before it.
    void expect_recovered() {
        standin::clear_functions();
        register_cost(bowl_cost);
        const LocalCall again = local(LocalProblem{});
        gateway_test::expect_same_results(reference.result, again.result);
        EXPECT_EQ(again.message, reference.message);
        EXPECT_EQ(fun_log.calls.size(), reference_evaluations);
    }

    LocalCall reference;
    std::size_t reference_evaluations = 0;
};

// Counted from 1: the very first evaluation, an early one, and one well into the run. Raising the
// largest value means raising the bound in SetUp as well.
const int kLocalFailAt[] = {1, 6, 30};

// Crosses the three methods with the host failures and the failure points, because each method
// calls fun from different places in NLopt's code.
TEST_F(TarvominLocalFailures, ErrorsAndInterruptsReachTheCallerUnchanged) {
    for (const char* method : {"bobyqa", "sbplx", "cobyla"}) {
        for (const HostFailure& c : gateway_test::host_failures(id::PRIVATE_INPUTS)) {
            for (int fail_at : kLocalFailAt) {
                SCOPED_TRACE(std::string(method) + ", " + c.what + " at evaluation " +
                             std::to_string(fail_at));
                standin::clear_functions();
                // fun answers with the bowl's cost until evaluation fail_at, which then fails in
                // the way the case describes.
                register_fun(gateway_test::failing_at(fail_at, c.fail, cost_reply(bowl_cost)));
                LocalProblem p;
                p.method = method;
                const LocalCall got = local(p);
                gateway_test::expect_failed(got.result, c.outcome, c.identifier, c.message);
                // fun is not asked again once it has failed.
                EXPECT_EQ(fun_log.calls.size(), static_cast<std::size_t>(fail_at));
                expect_recovered();
            }
        }
    }
}

// Here fun returns normally but with something that is not a cost, so the error is raised by the
// gateway's own check of the reply. Returning no value at all has its own identifier, apart from
// the one for a value of the wrong kind.
TEST_F(TarvominLocalFailures, UnusableResultsAreRejectedAsInTheGlobalSearch) {
    const struct {
        const char* what;
        std::function<mxArray*()> reply;
        const char* identifier;
        const char* message;
    } cases[] = {
        {"empty", [] { return standin::create_matrix(0, 0, {}); }, id::BAD_OBJECTIVE_RESULT,
         "fun returned an empty double array; it must return a real numeric scalar, the cost"},
        {"complex", [] { return standin::create_array("double", 1, 1, {1.0}, true); },
         id::BAD_OBJECTIVE_RESULT,
         "fun returned a complex double value; it must return a real numeric scalar, the cost"},
        {"row", [] { return standin::create_matrix(1, 2, {1, 2}); }, id::BAD_OBJECTIVE_RESULT,
         "fun returned a 1-by-2 double array; it must return a real numeric scalar, the cost"},
        {"char", [] { return standin::create_string("1"); }, id::BAD_OBJECTIVE_RESULT,
         "fun returned a value of class char; it must return a real numeric scalar, the cost"},
        {"nothing", []() -> mxArray* { return nullptr; }, id::OBJECTIVE_NO_RESULT,
         "fun returned no value"},
    };
    for (const auto& c : cases) {
        for (int fail_at : kLocalFailAt) {
            SCOPED_TRACE(std::string(c.what) + " at evaluation " + std::to_string(fail_at));
            standin::clear_functions();
            register_fun(gateway_test::failing_at(fail_at, c.reply, cost_reply(bowl_cost)));
            const LocalCall got = local(LocalProblem{});
            gateway_test::expect_failed(got.result, Outcome::HostError, c.identifier, c.message);
            EXPECT_EQ(fun_log.calls.size(), static_cast<std::size_t>(fail_at));
            expect_recovered();
        }
    }
}

// The inner call has well-formed inputs, so the search already running is the reason it is
// refused.
TEST_F(TarvominLocalFailures, ASearchFromInsideFunIsRefused) {
    gateway_test::NestedAttempt attempt;
    standin::clear_functions();
    // attempt is captured by reference and must outlive the registered function's use;
    // expect_recovered replaces that function before attempt goes out of scope.
    register_fun([&attempt](int call, const std::vector<double>& point) -> mxArray* {
        if (call == 3) {
            gateway_test::call_entry_from_inside(
                &attempt, local_inputs(LocalProblem{}, 1.0), 5, true);
        }
        return standin::create_scalar(bowl_cost(point));
    });
    const LocalCall got = local(LocalProblem{});
    // The nested call's refusal also ends the outer search, which reports it as its own error.
    gateway_test::expect_failed(got.result, Outcome::HostError, id::NESTED_CALL,
                                "cannot start a search from inside the cost function or an "
                                "output function of another search: one search runs at a time");
    // One refusal, no change in the number of live arrays and no results made: the inner call must
    // stop before it creates anything that would need cleaning up.
    EXPECT_EQ(attempt.refusals, 1);
    EXPECT_EQ(attempt.live_change, 0);
    EXPECT_FALSE(attempt.created_results);
    expect_recovered();
}

#else

// The inputs are the same valid ones the NLopt tests use, so the missing library is the one reason
// left for a refusal.
TEST_F(TarvominLocal, WithoutNloptTheFinishIsRefusedBeforeAnyEvaluation) {
    const LocalCall got = local(LocalProblem{});
    gateway_test::expect_failed(got.result, Outcome::HostError, id::HYBRID_UNAVAILABLE,
                                id::NLOPT_MISSING);
    EXPECT_TRUE(fun_log.calls.empty());
}

#endif

// ---------------------------------------------------------------------------
// Inputs tarvomin.m would never pass.

mxArray* row(std::vector<double> values) {
    return standin::create_matrix(1, values.size(), values);
}

TEST_F(TarvominLocal, BadInputsAreRefusedNamingTheInput) {
    const std::string prefix = "tarvomin_mex is tarvomin's own: call tarvomin instead (";
    const struct {
        const char* what;
        int slot;
        std::function<mxArray*()> value;
        const char* reported;
    } cases[] = {
        {"fun a name", 1, [] { return standin::create_string("fun"); }, "input 2, fun"},
        {"lb empty", 2, [] { return standin::create_matrix(0, 0, {}); }, "input 3, lower bounds"},
        {"lb single", 2, [] { return standin::create_array("single", 2, 2, {0, 0, 0, 0}); },
         "input 3, lower bounds"},
        {"ub too few", 3, [] { return row({1, 1}); }, "input 4, upper bounds"},
        {"ub below lb", 3, [] { return row({2, -3, 0.25, 3}); }, "input 4, upper bounds"},
        {"ub Inf", 3, [] { return row({2, 1, 0.25, kInf}); }, "input 4, upper bounds"},
        {"x0 outside", 4, [] { return row({1.5, -1.5, 0.3, 2.5}); }, "input 5, start point"},
        {"x0 NaN", 4, [] { return row({kNaN, -1.5, 0.25, 2.5}); }, "input 5, start point"},
        {"f0 row", 5, [] { return row({1, 2}); }, "input 6, start cost"},
        {"f0 a char", 5, [] { return standin::create_string("1"); }, "input 6, start cost"},
        {"method unknown", 6, [] { return standin::create_string("newuoa"); }, "input 7, method"},
        {"method long", 6, [] { return standin::create_string(std::string(40, 'b')); },
         "input 7, method"},
        {"method a number", 6, [] { return standin::create_scalar(1); }, "input 7, method"},
        {"step negative", 7, [] { return row({0.3, 0.3, 0, -0.4}); }, "input 8, steps"},
        {"step NaN", 7, [] { return row({0.3, 0.3, kNaN, 0.4}); }, "input 8, steps"},
        {"evaluations zero", 8, [] { return standin::create_scalar(0); }, "input 9, evaluations"},
        {"evaluations fraction", 8, [] { return standin::create_scalar(2.5); },
         "input 9, evaluations"},
        {"evaluations 2^31", 8, [] { return standin::create_scalar(2147483648.0); },
         "input 9, evaluations"},
        {"evaluations Inf", 8, [] { return standin::create_scalar(kInf); },
         "input 9, evaluations"},
        {"tolerance negative", 9, [] { return row({0, 0, -1, 0}); }, "input 10, tolerances"},
        {"tolerance Inf", 9, [] { return row({0, kInf, 0, 0}); }, "input 10, tolerances"},
        {"target NaN", 10, [] { return standin::create_scalar(kNaN); },
         "input 11, objective limit"},
        {"target char", 10, [] { return standin::create_string("0"); },
         "input 11, objective limit"},
        {"time zero", 11, [] { return standin::create_scalar(0); }, "input 12, time limit"},
        {"time NaN", 11, [] { return standin::create_scalar(kNaN); }, "input 12, time limit"},
        {"progress a number", 12, [] { return standin::create_scalar(3); }, "input 13, progress"},
        {"interval zero", 13, [] { return standin::create_scalar(0); }, "input 14, report interval"},
        {"interval 2.5", 13, [] { return standin::create_scalar(2.5); }, "input 14, report interval"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<mxArray*> inputs = local_inputs(LocalProblem{}, 1.0);
        const LocalCall got = local_with(gateway_test::with_input(std::move(inputs), c.slot, c.value()));
        EXPECT_EQ(got.result.outcome, Outcome::HostError);
        EXPECT_EQ(got.result.identifier, id::PRIVATE_INPUTS);
        EXPECT_EQ(got.result.message.rfind(prefix + c.reported + ", must be ", 0), 0u)
            << got.result.message;
        EXPECT_TRUE(fun_log.calls.empty());
    }
    for (int nrhs : {2, 12, 15}) {
        SCOPED_TRACE("nrhs " + std::to_string(nrhs));
        std::vector<mxArray*> inputs = local_inputs(LocalProblem{}, 1.0);
        while (static_cast<int>(inputs.size()) > nrhs) {
            mxDestroyArray(inputs.back());
            inputs.pop_back();
        }
        while (static_cast<int>(inputs.size()) < nrhs) inputs.push_back(standin::create_scalar(1));
        const LocalCall got = local_with(inputs);
        EXPECT_EQ(got.result.identifier, id::PRIVATE_INPUTS);
        EXPECT_EQ(got.result.message, prefix + "the local form: it takes 1 or 14 inputs)");
    }
    const LocalCall six = local_with(local_inputs(LocalProblem{}, 1.0), 6);
    EXPECT_EQ(six.result.message, prefix + "the local form: it gives 5 results)");
    EXPECT_TRUE(fun_log.calls.empty());
}

}  // namespace
}  // namespace tarvomin_test
