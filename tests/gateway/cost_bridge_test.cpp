// The bridge to objective1: which results are costs, how its failures and
// interrupts reach the caller, what a call of tarvomex from inside it does,
// and that none of this leaves host arrays behind or grows with the number
// of evaluations.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "error_ids.h"
#include "gateway_test_support.h"
#include "host_failure_cases.h"

namespace gateway_test {
namespace {

// Long enough to narrow and restart between subdomain cycles, so that a
// failure late in the run unwinds through every stage.
Problem long_problem() {
    Problem p;
    // A refinement cycle takes two evaluations, so 10 refinement cycles in each of 5 subdomain
    // cycles give 10 * 5 * 2 = 100, the count that the test of non-finite costs expects.
    p.refinement = 10;
    p.subdomain = 5;
    return p;
}

// Evaluation numbers counted from 1: the first, an early one and one near the middle of the run.
// Each must stay within the 100 evaluations of long_problem(), or the failure would not happen and
// the checks on the logged count would fail.
const int kFailAt[] = {1, 7, 45};

// objective1 that answers with the bowl's cost, except at evaluation
// `fail_at`, where it does `fail` instead.
Reply bowl_failing_at(int fail_at, std::function<mxArray*()> fail) {
    return failing_at(fail_at, std::move(fail), scalar_reply(bowl_cost));
}

class CostBridge : public GatewayTest {
protected:
    void SetUp() override {
        // The base fixture is set up before anything is registered or run. The bowl stays
        // registered afterwards, so a test that needs another objective1, or none, calls
        // clear_functions first.
        GatewayTest::SetUp();
        register_cost(bowl_cost);
        reference = run(long_problem());
        // The log holds the evaluations of the latest run, so the count is taken before a test
        // makes its own call.
        reference_evaluations = objective_log.calls.size();
    }

    // After a failed call the next one must behave exactly as a fresh one.
    void expect_recovered() {
        // Drops the failing objective1, and with it any references its callback holds to locals of
        // the test. The rerun must then match the reference in its results and in its number of
        // evaluations, so state left over from the failed call shows up in either.
        standin::clear_functions();
        register_cost(bowl_cost);
        expect_same_results(reference, run(long_problem()));
        EXPECT_EQ(objective_log.calls.size(), reference_evaluations);
    }

    CallResult reference;
    std::size_t reference_evaluations = 0;
};

TEST_F(CostBridge, NumericResultsGiveTheirFirstElementAsTheCost) {
    // Whole-number costs, so that every numeric class holds them exactly.
    const auto cost = [](const std::vector<double>& point) {
        // A bowl value of 0.12345 becomes floor(1234.5) = 1234. Single holds whole numbers exactly
        // only up to 16777216, so the scale must keep the costs below that; a rounded cost could
        // change the search and break the comparison with the double run.
        return std::floor(1e4 * bowl(point.data(), point.size()));
    };
    // The first element is the true cost and the others are decoys. A bridge that read the last
    // element, the smallest or a sum would steer the search differently and miss the scalar
    // results.
    const struct {
        const char* what;
        std::function<mxArray*(double)> reply;
    } cases[] = {
        {"1x3 row", [](double c) { return standin::create_matrix(1, 3, {c, -99, -99}); }},
        {"3x1 column", [](double c) { return standin::create_matrix(3, 1, {c, -99, 99}); }},
        {"2x2 matrix", [](double c) { return standin::create_matrix(2, 2, {c, -99, -99, -99}); }},
        {"int32 scalar", [](double c) { return standin::create_array("int32", 1, 1, {c}); }},
        {"single row", [](double c) { return standin::create_array("single", 1, 2, {c, -99}); }},
    };
    standin::clear_functions();
    register_cost([cost](int, const std::vector<double>& point) { return cost(point); });
    // The rounded costs differ from the plain bowl's, so the fixture's reference cannot serve
    // here; the scalar double reply gives the baseline instead.
    const CallResult scalar = run(long_problem());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standin::clear_functions();
        register_objective([&c, cost](int, const std::vector<double>& point) {
            return c.reply(cost(point));
        });
        expect_same_results(scalar, run(long_problem()));
    }
}

// An infinite or NaN cost is a legal answer: the search must run its full length and return that
// value as the best, not raise an error.
TEST_F(CostBridge, NonFiniteCostsAreAcceptedAsCosts) {
    for (double cost : {kNaN, kInf}) {
        SCOPED_TRACE(cost);
        standin::clear_functions();
        register_cost([cost](int, const std::vector<double>&) { return cost; });
        const CallResult result = run(long_problem());
        EXPECT_EQ(result.evaluations(), 100.0);
        // NaN compares unequal to itself, so the costs are compared by their bits. This also
        // demands that the value comes back with its sign and payload untouched.
        EXPECT_EQ(bits(result.cost()), bits(cost));
    }
}

// Pairs each kind of host failure with each position in the run. The caller must see the failure
// that objective1 produced, and the next call must work as if nothing had happened.
TEST_F(CostBridge, ErrorsAndInterruptsInsideObjectiveReachTheCallerUnchanged) {
    for (const HostFailure& c : host_failures(error_id::OBJECTIVE_FAILED)) {
        for (int fail_at : kFailAt) {
            SCOPED_TRACE(std::string(c.what) + " at evaluation " + std::to_string(fail_at));
            standin::clear_functions();
            register_objective(bowl_failing_at(fail_at, c.fail));
            expect_failed(call(long_problem()), c);
            // The failing evaluation is logged too, so a failure at 7 leaves exactly 7 entries; an
            // eighth would mean that the search went on after it.
            EXPECT_EQ(objective_log.calls.size(), static_cast<std::size_t>(fail_at));
            expect_recovered();
        }
    }
}

TEST_F(CostBridge, MissingObjectiveGivesTheHostsOwnError) {
    // The fixture has already registered objective1, so it must be removed for the lookup to fail.
    standin::clear_functions();
    const standin::HostError expected = missing_function_error("objective1");
    expect_failed(call(long_problem()), Outcome::HostError, expected.identifier, expected.message);
    expect_recovered();
}

TEST_F(CostBridge, UnusableResultsAreRejected) {
    const struct {
        const char* what;
        std::function<mxArray*()> reply;
        // A missing value has an identifier of its own; a value of the wrong class, an empty one
        // or a complex one shares BAD_OBJECTIVE_RESULT, and only the message tells those apart.
        const char* identifier;
        const char* message_part;
    } cases[] = {
        {"empty double", [] { return standin::create_matrix(0, 0, {}); },
         error_id::BAD_OBJECTIVE_RESULT, "objective1 returned an empty double"},
        {"empty 1x0 double", [] { return standin::create_matrix(1, 0, {}); },
         error_id::BAD_OBJECTIVE_RESULT, "objective1 returned an empty double"},
        {"empty int32", [] { return standin::create_array("int32", 0, 1); },
         error_id::BAD_OBJECTIVE_RESULT, "objective1 returned an empty int32"},
        {"char", [] { return standin::create_string("1"); }, error_id::BAD_OBJECTIVE_RESULT,
         "objective1 returned a value of class char"},
        {"cell", [] { return standin::create_array("cell", 1, 1); },
         error_id::BAD_OBJECTIVE_RESULT, "objective1 returned a value of class cell"},
        {"logical", [] { return standin::create_array("logical", 1, 1, {1.0}); },
         error_id::BAD_OBJECTIVE_RESULT, "objective1 returned a value of class logical"},
        {"struct", [] { return standin::create_array("struct", 1, 1); },
         error_id::BAD_OBJECTIVE_RESULT, "objective1 returned a value of class struct"},
        {"complex scalar", [] { return standin::create_array("double", 1, 1, {1.0}, true); },
         error_id::BAD_OBJECTIVE_RESULT, "objective1 returned a complex double value"},
        {"complex single row", [] { return standin::create_array("single", 1, 2, {1, 2}, true); },
         error_id::BAD_OBJECTIVE_RESULT, "objective1 returned a 1-by-2 complex single array"},
        {"nothing", []() -> mxArray* { return nullptr; }, error_id::OBJECTIVE_NO_RESULT,
         "objective1 returned no value"},
    };
    for (const auto& c : cases) {
        for (int fail_at : kFailAt) {
            SCOPED_TRACE(std::string(c.what) + " at evaluation " + std::to_string(fail_at));
            standin::clear_functions();
            // These replies return normally instead of raising anything, so the error has to come
            // from the bridge's own check of the result. The evaluations before `fail_at` give
            // usable costs.
            register_objective(bowl_failing_at(fail_at, c.reply));
            const CallResult result = call(long_problem());
            EXPECT_EQ(result.outcome, Outcome::HostError);
            EXPECT_EQ(result.identifier, c.identifier);
            EXPECT_NE(result.message.find(c.message_part), std::string::npos)
                << "message: " << result.message;
            EXPECT_EQ(objective_log.calls.size(), static_cast<std::size_t>(fail_at));
            // Even after 44 good evaluations, a rejection at the 45th must hand back no partial
            // results.
            for (const auto& slot : result.slots) EXPECT_FALSE(slot.has_value());
            expect_recovered();
        }
    }
}

// Calls tarvomex from inside objective1 with seven valid inputs of its own;
// the rejection is recorded and, when `rethrow`, passed on.
mxArray* call_tarvomex_from_objective(NestedAttempt* attempt, bool rethrow) {
    // The inputs are valid and three outputs are allowed, so nesting is the only ground for
    // refusing the call.
    call_entry_from_inside(attempt, make_inputs(Problem{}), 3, rethrow);
    // Reached only when nothing is rethrown. The test that keeps the outer search alive discards
    // this value; in the rethrowing test it would surface as OBJECTIVE_NO_RESULT, so a swallowed
    // rejection cannot pass for a NESTED_CALL error.
    return nullptr;
}

TEST_F(CostBridge, CallingTarvomexFromObjectiveIsRejected) {
    for (int fail_at : kFailAt) {
        SCOPED_TRACE("nested call at evaluation " + std::to_string(fail_at));
        // A fresh record for each position, since the counts below are expected to be exactly 1.
        NestedAttempt attempt;
        standin::clear_functions();
        register_objective(bowl_failing_at(
            fail_at, [&attempt] { return call_tarvomex_from_objective(&attempt, true); }));
        const CallResult result = call(long_problem());
        EXPECT_EQ(attempt.attempts, 1);
        EXPECT_EQ(attempt.refusals, 1);
        EXPECT_EQ(attempt.identifier, error_id::NESTED_CALL);
        EXPECT_EQ(attempt.live_change, 0) << "the rejected call created arrays";
        EXPECT_EQ(result.outcome, Outcome::HostError);
        EXPECT_EQ(result.identifier, error_id::NESTED_CALL);
        // The outer call must pass on the inner rejection word for word, without wrapping it in a
        // message of its own.
        EXPECT_EQ(result.message, attempt.message);
        EXPECT_EQ(objective_log.calls.size(), static_cast<std::size_t>(fail_at));
        expect_recovered();
    }
}

TEST_F(CostBridge, RejectedNestedCallLeavesTheOuterSearchIntact) {
    // objective1 catches the rejection and answers normally; the outer
    // search must not notice.
    NestedAttempt attempt;
    standin::clear_functions();
    register_objective([&attempt](int call, const std::vector<double>& point) {
        // Ten of the 100 evaluations make a nested call, spread over the whole run, so the outer
        // search is disturbed at many stages and not just once.
        if (call % 10 == 3) call_tarvomex_from_objective(&attempt, false);
        return scalar_reply(bowl_cost)(call, point);
    });
    const CallResult result = run(long_problem());
    // Without this check the next one would also hold for 0 refusals in 0 attempts.
    EXPECT_GT(attempt.refusals, 0);
    EXPECT_EQ(attempt.refusals, attempt.attempts);
    EXPECT_EQ(attempt.identifier, error_id::NESTED_CALL);
    EXPECT_FALSE(attempt.created_results);
    expect_same_results(reference, result);
    EXPECT_EQ(objective_log.calls.size(), reference_evaluations);
}

TEST_F(CostBridge, LiveArraysDoNotGrowWithEvaluations) {
    // 100 refinement cycles times 10 subdomain cycles times 2 gives the 2000 evaluations checked
    // below.
    Problem p;
    p.refinement = 100;
    p.subdomain = 10;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("call " + std::to_string(round + 1));
        run(p);
        // Stops the test here if the count is wrong, because entries 9 and 1999 are indexed next.
        // The second round also needs a log that starts afresh with each call.
        ASSERT_EQ(objective_log.calls.size(), 2000u);
        std::size_t most = 0;
        for (const ObjectiveCall& evaluation : objective_log.calls) {
            most = std::max(most, evaluation.live_at_entry);
        }
        // The tenth evaluation stands for the settled state. Comparing only the last one with it
        // would miss a rise that is undone before the end, so the maximum is compared as well.
        const std::size_t at_10 = objective_log.calls[9].live_at_entry;
        EXPECT_EQ(objective_log.calls[1999].live_at_entry, at_10);
        EXPECT_EQ(most, at_10);
        // The seven inputs and the bridge's own arrays, nothing per evaluation.
        EXPECT_LE(most, 7u + 2u);
    }
}

}  // namespace
}  // namespace gateway_test
