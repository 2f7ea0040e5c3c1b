// How a tarvomin_mex call fails: results of fun it cannot use, errors and
// interrupts inside fun, a search started from inside fun or the progress
// function, and inputs that tarvomin.m would never pass. Every failure must
// leave no host array alive, and the next call must be a fresh one.
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "error_ids.h"
#include "host_failure_cases.h"
#include "search.h"
#include "tarvomin_test_support.h"

namespace tarvomin_test {
namespace {

namespace id = tarvomin_error_id;

using gateway_test::HostFailure;

// Long enough to narrow and restart between cycles, so that a failure late
// in the run unwinds through every stage.
Problem long_problem() {
    // Two variables with a coarse resolution. A cycle takes 12 evaluations here, a number that
    // several expectations below are built on, so changing this problem means working them out
    // again.
    Problem p = shaped({1, 2});
    p.resolution = {0.2, 0.2};
    p.refinement = 6;
    p.subdomain = 8;
    return p;
}

// The first evaluation, one inside the first cycle, and the first of the sixth cycle: five cycles
// of 12 make 60. The set-up relies on the last entry being the largest.
const int kFailAt[] = {1, 8, 61};

// fun on the bowl, except at evaluation `fail_at`, where it does `fail`.
FunReply bowl_failing_at(int fail_at, std::function<mxArray*()> fail) {
    // Evaluations are counted from 1, so fail_at = 1 fails on the very first call of fun.
    return gateway_test::failing_at(fail_at, std::move(fail), cost_reply(bowl_cost));
}

// Holds one undisturbed run of the long problem. Each failing case is followed by a repeat of that
// run, so a leftover is caught by the case that caused it and not by some later test.
class TarvominFailures : public TarvominTest {
protected:
    void SetUp() override {
        TarvominTest::SetUp();
        reference = run(long_problem());
        // Read straight after the reference run, before another call starts the log afresh.
        reference_evaluations = fun_log.calls.size();
        // If the run ended at or before evaluation 61, the latest failure would never happen and
        // its cases would prove nothing.
        ASSERT_GT(reference_evaluations, static_cast<std::size_t>(kFailAt[2]));
    }

    // After a failed call the next one must behave exactly as a fresh one.
    void expect_recovered() {
        // The failing fun and any special progress function are dropped first, so the repeat
        // differs from the reference only by what went before it.
        standin::clear_functions();
        register_cost(bowl_cost);
        register_progress(keep_going);
        gateway_test::expect_same_results(reference, run(long_problem()));
        // Must follow the run above, since it reads the log that the run fills. Equal results with
        // another number of evaluations would still mean a different search.
        EXPECT_EQ(fun_log.calls.size(), reference_evaluations);
    }

    // A failed call: the error, no result, fun asked `evaluations` times.
    void expect_failure(const CallResult& result, Outcome outcome, const std::string& identifier,
                        const std::string& message, std::size_t evaluations) {
        gateway_test::expect_failed(result, outcome, identifier, message);
        // The count includes the failing evaluation itself, so a failure at evaluation 8 expects 8
        // calls, and a failure before fun could run expects 0.
        EXPECT_EQ(fun_log.calls.size(), evaluations);
    }

    // Compared with later runs by gateway_test::expect_same_results, both after failures and after
    // nested calls that were caught.
    CallResult reference;
    std::size_t reference_evaluations = 0;
};

// The message must say what fun gave back. Class comes before size for values that are not
// numeric: an empty char array is described by its class, while an empty double, single or int32
// is described as empty.
TEST_F(TarvominFailures, UnusableResultsAreRejectedNamingWhatCameBack) {
    const struct {
        const char* what;
        // Makes a new array on each call, because every case is run at three different evaluations
        // and an array handed to the search cannot be handed out again.
        std::function<mxArray*()> reply;
        // Only the part of the message that varies; the words around it are added where the call
        // is checked.
        const char* description;
    } cases[] = {
        {"empty double", [] { return standin::create_matrix(0, 0, {}); },
         "an empty double array"},
        {"empty 1x0 single", [] { return standin::create_array("single", 1, 0); },
         "an empty single array"},
        {"empty int32", [] { return standin::create_array("int32", 0, 1); },
         "an empty int32 array"},
        {"char", [] { return standin::create_string("1"); }, "a value of class char"},
        {"empty char", [] { return standin::create_string(""); }, "a value of class char"},
        {"cell", [] { return standin::create_array("cell", 1, 1); }, "a value of class cell"},
        {"struct", [] { return standin::create_array("struct", 1, 1); },
         "a value of class struct"},
        {"logical", [] { return standin::create_array("logical", 1, 1, {1.0}); },
         "a value of class logical"},
        {"function handle", [] { return standin::create_handle("fun"); },
         "a value of class function_handle"},
        {"complex double", [] { return standin::create_array("double", 1, 1, {1.0}, true); },
         "a complex double value"},
        {"complex single", [] { return standin::create_array("single", 1, 1, {1.0}, true); },
         "a complex single value"},
        {"1x3 double", [] { return standin::create_matrix(1, 3, {1, 2, 3}); },
         "a 1-by-3 double array"},
        {"2x1 int32", [] { return standin::create_array("int32", 2, 1, {1, 2}); },
         "a 2-by-1 int32 array"},
        {"2x2x2 double", [] { return standin::create_shaped("double", {2, 2, 2}); },
         "a 2-by-2-by-2 double array"},
    };
    for (const auto& c : cases) {
        for (int fail_at : kFailAt) {
            SCOPED_TRACE(std::string(c.what) + " at evaluation " + std::to_string(fail_at));
            standin::clear_functions();
            register_fun(bowl_failing_at(fail_at, c.reply));
            // The replies before fail_at are good costs, so the bad value arrives in a search
            // already under way, except at evaluation 1.
            const CallResult result = call(long_problem());
            expect_failure(result, Outcome::HostError, id::BAD_OBJECTIVE_RESULT,
                           std::string("fun returned ") + c.description +
                               "; it must return a real numeric scalar, the cost",
                           static_cast<std::size_t>(fail_at));
            // Runs after each combination, so a leftover is pinned to the value and the evaluation
            // shown in the trace.
            expect_recovered();
        }
    }
}

// Giving back no array at all is a separate error with its own identifier, distinct from an array
// that cannot be used as a cost.
TEST_F(TarvominFailures, NoResultIsRejected) {
    for (int fail_at : kFailAt) {
        SCOPED_TRACE("at evaluation " + std::to_string(fail_at));
        standin::clear_functions();
        // The null pointer stands for a function that ended normally without setting its output.
        register_fun(bowl_failing_at(fail_at, []() -> mxArray* { return nullptr; }));
        expect_failure(call(long_problem()), Outcome::HostError, id::OBJECTIVE_NO_RESULT,
                       "fun returned no value", static_cast<std::size_t>(fail_at));
        expect_recovered();
    }
}

// The identifier and message of an error raised inside fun must arrive as they were thrown, not
// wrapped in the gateway's own words, and interrupts must keep their kind.
TEST_F(TarvominFailures, ErrorsAndInterruptsInsideFunReachTheCallerUnchanged) {
    for (const HostFailure& c : gateway_test::host_failures(id::PRIVATE_INPUTS)) {
        for (int fail_at : kFailAt) {
            SCOPED_TRACE(std::string(c.what) + " at evaluation " + std::to_string(fail_at));
            standin::clear_functions();
            register_fun(bowl_failing_at(fail_at, c.fail));
            register_progress(keep_going);
            Problem p = long_problem();
            p.progress = true;
            // With progress on each cycle, the log counts the cycles that ended. A failure at
            // evaluation 1 or 8 gives 0 entries, and one at 61 gives (61 - 1) / 12 = 5.
            p.each_cycle = true;
            expect_failure(call(p), c.outcome, c.identifier, c.message,
                           static_cast<std::size_t>(fail_at));
            // The progress function heard only of the cycles that ended.
            EXPECT_EQ(progress_log.size(), static_cast<std::size_t>((fail_at - 1) / 12));
            expect_recovered();
        }
    }
}

TEST_F(TarvominFailures, HandleToAMissingFunctionGivesTheHostsError) {
    // Nothing is registered afterwards, so the handle to "fun" names a function that does not
    // exist.
    standin::clear_functions();
    const standin::HostError expected = gateway_test::missing_function_error("fun");
    // No evaluation is logged, because the call never gets as far as a function body.
    expect_failure(call(long_problem()), Outcome::HostError, expected.identifier, expected.message,
                   0);
    expect_recovered();
}

// ---------------------------------------------------------------------------
// One search at a time.

TEST_F(TarvominFailures, SearchFromInsideFunOrProgressIsRefused) {
    const struct {
        const char* what;
        // Selects which of the two callbacks makes the inner call; the other behaves normally.
        bool from_progress;
        // Both kinds must give the same refusal. With no inputs the inner call would also fail its
        // input check, so this shows that the check for a running search comes first.
        bool valid_inputs;  // an inner call that would otherwise run
    } cases[] = {
        {"fun, valid inputs", false, true},
        {"fun, no inputs", false, false},
        {"progress, valid inputs", true, true},
        {"progress, no inputs", true, false},
    };
    for (const auto& c : cases) {
        // Once the refusal is passed on and ends the outer search, and once it is caught inside
        // the callback, where the outer search must go on undisturbed.
        for (bool rethrow : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (rethrow ? ", refusal passed on" : ", caught"));
            // Gathers what the inner calls did; it is new for each combination, so the counts do
            // not add up across cases.
            gateway_test::NestedAttempt attempt;
            // Captures by reference, so it may be used only while this pass of the loop lasts. The
            // callbacks registered below refer to it and are cleared before the next pass
            // registers its own.
            const auto attempt_inner = [&] {
                gateway_test::call_entry_from_inside(
                    &attempt, c.valid_inputs ? make_inputs(Problem{}) : std::vector<mxArray*>{},
                    kOutputCount, rethrow);
            };
            standin::clear_functions();
            register_fun([&](int call, const std::vector<double>& point) {
                // True at evaluations 5, 18, 31 and so on. A refusal that is passed on ends the
                // search at 5, and one that is caught is followed by further attempts deeper in
                // the run.
                if (!c.from_progress && call % 13 == 5) attempt_inner();
                return cost_reply(bowl_cost)(call, point);
            });
            register_progress([&](int call, const ProgressCall& seen) {
                // The second progress call comes after two cycles, which is 24 evaluations.
                if (c.from_progress && call == 2) attempt_inner();
                return keep_going(call, seen);
            });
            Problem p = long_problem();
            // Progress is switched on in every case, also when fun makes the inner call, so all
            // four cases run the same outer search.
            p.progress = true;
            p.each_cycle = true;
            const CallResult result = call(p);
            // Without this the equality below would also hold for zero attempts and zero refusals.
            ASSERT_GT(attempt.attempts, 0);
            EXPECT_EQ(attempt.refusals, attempt.attempts);
            EXPECT_EQ(attempt.identifier, id::NESTED_CALL);
            // The change in live host arrays across the refused call must be zero, as the outer
            // search is still using its own.
            EXPECT_EQ(attempt.live_change, 0) << "the refused call created arrays";
            EXPECT_FALSE(attempt.created_results);
            if (rethrow) {
                EXPECT_EQ(result.outcome, Outcome::HostError);
                EXPECT_EQ(result.identifier, id::NESTED_CALL);
                // The outer call passes on the inner refusal word for word, as it does with any
                // other error raised inside a callback.
                EXPECT_EQ(result.message, attempt.message);
                // 24 is two cycles of 12, ended by the second progress call; 5 is the first
                // evaluation at which fun tries the inner call.
                EXPECT_EQ(fun_log.calls.size(), c.from_progress ? 24u : 5u);
            } else {
                // Caught inside, the refusal leaves the outer search as it was.
                gateway_test::expect_same_results(reference, result);
            }
            expect_recovered();
        }
    }
}

// ---------------------------------------------------------------------------
// Inputs only tarvomin.m should pass: anything else is refused before fun
// runs, naming the input.

std::vector<mxArray*> with_input(std::vector<mxArray*> inputs, int slot, mxArray* array) {
    // The vector is moved through and handed back, so the caller must go on with the returned one.
    // The slot counts from 0.
    return gateway_test::with_input(std::move(inputs), slot, array);
}

mxArray* row(std::vector<double> values) {
    return standin::create_matrix(1, values.size(), values);
}

// The default third lower bound is 0, so an upper bound of kMax / 4 is itself the width of that
// range, finite but too wide.
const double kMax = std::numeric_limits<double>::max();

// Each case starts from good inputs and spoils one of them, so the error can only come from that
// input. Integer limits are tried just past their edge: 2^31 for the counts, and 2^31 and -2^31 -
// 1 for the seed.
TEST_F(TarvominFailures, PrivateInputsAreCheckedInputByInput) {
    const std::string prefix = "tarvomin_mex is tarvomin's own: call tarvomin instead";
    const struct {
        const char* what;
        int slot;  // 0-based
        // Called only when its case runs. Arrays made while the table is built would all be alive
        // at once and would upset the check that a call leaves none behind.
        std::function<mxArray*()> value;
        // Messages count from 1, so this is usually slot + 1. Faults in the box itself are the
        // exception: a NaN lower bound in slot 1 is reported as input 3, because the bounds are
        // judged together after they have been read.
        const char* reported;  // the input named in the message
    } cases[] = {
        {"fun a double", 0, [] { return standin::create_scalar(1); }, "input 1, fun"},
        {"fun a name", 0, [] { return standin::create_string("fun"); }, "input 1, fun"},
        {"fun empty", 0, [] { return standin::create_matrix(0, 0, {}); }, "input 1, fun"},
        {"fun two handles", 0, [] { return standin::create_array("function_handle", 1, 2); },
         "input 1, fun"},
        {"lb empty", 1, [] { return standin::create_matrix(0, 0, {}); }, "input 2, lower bounds"},
        {"lb 1x0", 1, [] { return standin::create_matrix(1, 0, {}); }, "input 2, lower bounds"},
        {"lb single", 1, [] { return standin::create_array("single", 1, 3); },
         "input 2, lower bounds"},
        {"lb complex", 1, [] { return standin::create_array("double", 1, 3, {}, true); },
         "input 2, lower bounds"},
        {"lb sparse", 1, [] { return standin::create_array("double", 1, 3, {}, false, true); },
         "input 2, lower bounds"},
        {"lb int32", 1, [] { return standin::create_array("int32", 1, 3); },
         "input 2, lower bounds"},
        {"lb char", 1, [] { return standin::create_string("abc"); }, "input 2, lower bounds"},
        {"ub too few", 2, [] { return row({1, 1}); }, "input 3, upper bounds"},
        {"ub too many", 2, [] { return row({1, 1, 1, 1}); }, "input 3, upper bounds"},
        {"ub single", 2, [] { return standin::create_array("single", 1, 3, {1, 1, 1}); },
         "input 3, upper bounds"},
        {"ub complex", 2, [] { return standin::create_array("double", 1, 3, {1, 1, 1}, true); },
         "input 3, upper bounds"},
        {"resolution too few", 3, [] { return row({1e-3}); }, "input 4, resolution"},
        {"resolution int32", 3, [] { return standin::create_array("int32", 1, 3, {1, 1, 1}); },
         "input 4, resolution"},
        // The box itself is checked once all three arrays are read.
        {"lb NaN", 1, [] { return row({-1, kNaN, 0}); }, "input 3, upper bounds"},
        {"lb -Inf", 1, [] { return row({-kInf, -1, 0}); }, "input 3, upper bounds"},
        {"ub Inf", 2, [] { return row({1, 1, kInf}); }, "input 3, upper bounds"},
        {"ub NaN", 2, [] { return row({kNaN, 1, 1}); }, "input 3, upper bounds"},
        {"ub below lb", 2, [] { return row({1, -0.75, 2}); }, "input 3, upper bounds"},
        {"range too wide", 2, [] { return row({1, 1, kMax / 4}); }, "input 3, upper bounds"},
        {"R zero", 4, [] { return standin::create_scalar(0); }, "input 5, refinement cycles"},
        {"R negative", 4, [] { return standin::create_scalar(-3); }, "input 5, refinement cycles"},
        {"R fraction", 4, [] { return standin::create_scalar(1.5); }, "input 5, refinement cycles"},
        {"R NaN", 4, [] { return standin::create_scalar(kNaN); }, "input 5, refinement cycles"},
        {"R Inf", 4, [] { return standin::create_scalar(kInf); }, "input 5, refinement cycles"},
        {"R 2^31", 4, [] { return standin::create_scalar(2147483648.0); },
         "input 5, refinement cycles"},
        {"R false", 4, [] { return mxCreateLogicalScalar(false); }, "input 5, refinement cycles"},
        {"R row", 4, [] { return row({1, 2}); }, "input 5, refinement cycles"},
        {"R empty", 4, [] { return standin::create_matrix(0, 0, {}); },
         "input 5, refinement cycles"},
        {"R char", 4, [] { return standin::create_string("3"); }, "input 5, refinement cycles"},
        {"R complex", 4, [] { return standin::create_array("double", 1, 1, {3}, true); },
         "input 5, refinement cycles"},
        {"S zero", 5, [] { return standin::create_scalar(0); }, "input 6, subdomain cycles"},
        {"S fraction", 5, [] { return standin::create_scalar(2.5); }, "input 6, subdomain cycles"},
        {"S 2^31", 5, [] { return standin::create_scalar(2147483648.0); },
         "input 6, subdomain cycles"},
        {"seed fraction", 6, [] { return standin::create_scalar(0.5); }, "input 7, seed"},
        {"seed NaN", 6, [] { return standin::create_scalar(kNaN); }, "input 7, seed"},
        {"seed 2^31", 6, [] { return standin::create_scalar(2147483648.0); }, "input 7, seed"},
        {"seed below int32", 6, [] { return standin::create_scalar(-2147483649.0); },
         "input 7, seed"},
        {"seed -Inf", 6, [] { return standin::create_scalar(-kInf); }, "input 7, seed"},
        {"seed char", 6, [] { return standin::create_string("1"); }, "input 7, seed"},
        {"target row", 7, [] { return row({0, 0}); }, "input 8, objective limit"},
        {"target char", 7, [] { return standin::create_string("0"); }, "input 8, objective limit"},
        {"target complex", 7, [] { return standin::create_array("double", 1, 1, {0}, true); },
         "input 8, objective limit"},
        {"max_time zero", 8, [] { return standin::create_scalar(0); }, "input 9, time limit"},
        {"max_time -0", 8, [] { return standin::create_scalar(-0.0); }, "input 9, time limit"},
        {"max_time negative", 8, [] { return standin::create_scalar(-1); }, "input 9, time limit"},
        {"max_time NaN", 8, [] { return standin::create_scalar(kNaN); }, "input 9, time limit"},
        {"max_time -Inf", 8, [] { return standin::create_scalar(-kInf); }, "input 9, time limit"},
        {"max_time empty", 8, [] { return standin::create_matrix(0, 0, {}); },
         "input 9, time limit"},
        {"progress a double", 9, [] { return standin::create_scalar(1); },
         "input 10, progress function"},
        {"progress a name", 9, [] { return standin::create_string("progress"); },
         "input 10, progress function"},
        {"progress two handles", 9,
         [] { return standin::create_array("function_handle", 1, 2); },
         "input 10, progress function"},
        {"each cycle char", 10, [] { return standin::create_string("y"); },
         "input 11, progress each cycle"},
        {"each cycle row", 10, [] { return row({1, 1}); }, "input 11, progress each cycle"},
        {"each cycle empty", 10, [] { return standin::create_matrix(0, 0, {}); },
         "input 11, progress each cycle"},
        {"display cell", 11, [] { return standin::create_array("cell", 1, 1); },
         "input 12, display lines"},
        {"display complex", 11, [] { return standin::create_array("double", 1, 1, {1}, true); },
         "input 12, display lines"},
        {"evaluation limit zero", 12, [] { return standin::create_scalar(0); },
         "input 13, evaluation limit"},
        {"evaluation limit a fraction", 12, [] { return standin::create_scalar(2.5); },
         "input 13, evaluation limit"},
        {"evaluation limit NaN", 12, [] { return standin::create_scalar(kNaN); },
         "input 13, evaluation limit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The problem is built anew for each case, since the arrays of one call are not used again
        // in the next.
        const CallResult result = call(with_input(make_inputs(Problem{}), c.slot, c.value()));
        EXPECT_EQ(result.outcome, Outcome::HostError);
        EXPECT_EQ(result.identifier, id::PRIVATE_INPUTS);
        // A search from the end that may only match at position 0 is a test for a prefix: it gives
        // 0 when the message begins with the text and npos otherwise.
        EXPECT_EQ(result.message.rfind(prefix, 0), 0u) << result.message;
        // The opening bracket and the words after the name pin down the whole name, so a message
        // about a different input cannot match by sharing a part of it.
        EXPECT_NE(result.message.find(std::string("(") + c.reported + ", must be "),
                  std::string::npos)
            << result.message;
        EXPECT_TRUE(fun_log.calls.empty());
        // Neither callback may run on a refused call, so the progress function is checked along
        // with fun.
        EXPECT_TRUE(progress_log.empty());
        // A refused call must not have set even one of its results.
        for (const auto& slot : result.slots) EXPECT_FALSE(slot.has_value());
    }
}

TEST_F(TarvominFailures, InputAndResultCountsAreChecked) {
    const std::string prefix = "tarvomin_mex is tarvomin's own: call tarvomin instead";
    // Nothing, a lone function handle, and one input on either side of the 13 that the plain form
    // takes.
    for (int nrhs : {0, 1, 12, 14}) {
        SCOPED_TRACE("nrhs " + std::to_string(nrhs));
        std::vector<mxArray*> inputs = make_inputs(Problem{});
        // Surplus arrays are destroyed before they leave the vector, which is the only thing that
        // still refers to them.
        while (static_cast<int>(inputs.size()) > nrhs) {
            mxDestroyArray(inputs.back());
            inputs.pop_back();
        }
        while (static_cast<int>(inputs.size()) < nrhs) inputs.push_back(standin::create_scalar(1));
        const CallResult result = call(inputs);
        EXPECT_EQ(result.identifier, id::PRIVATE_INPUTS);
        // The whole message is compared, which also shows that the count is judged before any
        // single input; with 12 or 14 inputs none of the first twelve is at fault.
        EXPECT_EQ(result.message, prefix + " (it takes 13 inputs)");
        EXPECT_TRUE(fun_log.calls.empty());
    }
    // The inputs are good here, so the refusal is about asking for a sixth result.
    const CallResult result = call(make_inputs(Problem{}), 6);
    EXPECT_EQ(result.identifier, id::PRIVATE_INPUTS);
    EXPECT_EQ(result.message, prefix + " (it gives 5 results)");
    EXPECT_TRUE(fun_log.calls.empty());
}

// Three inputs are spoiled out of order, at slots 11, 4 and 6. The report must name slot 4, input
// 5, so the checks go by position and stop at the first fault.
TEST_F(TarvominFailures, FirstBadInputIsTheOneReported) {
    std::vector<mxArray*> inputs = make_inputs(Problem{});
    inputs = with_input(std::move(inputs), 11, standin::create_string("x"));
    inputs = with_input(std::move(inputs), 4, standin::create_scalar(0));
    // A fraction is no valid seed, but it comes after the refinement cycles and so must go
    // unmentioned.
    inputs = with_input(std::move(inputs), 6, standin::create_scalar(0.5));
    const CallResult result = call(inputs);
    EXPECT_NE(result.message.find("(input 5, refinement cycles"), std::string::npos)
        << result.message;
}

// The edges of what is accepted: each call reaches fun, which ends it with
// an error of its own.
TEST_F(TarvominFailures, EdgeInputsAreAccepted) {
    // Values at or just inside the limits that the refusal test steps over. The default lower
    // bounds are -1, -0.5 and 0, so an upper row repeating them makes every range zero wide, and
    // AXIS_MAX_RANGE in third place gives exactly the widest range allowed.
    const struct {
        const char* what;
        int slot;
        // Makes the array when its case runs, so that only one case's input is alive at a time.
        std::function<mxArray*()> value;
    } cases[] = {
        {"lb 3x1x1 padded shape", 1, [] { return standin::create_shaped("double", {3, 1, 1}, {-1, -1, -1}); }},
        {"ub as a 3x1 column", 2, [] { return standin::create_matrix(3, 1, {1, 1, 1}); }},
        {"ub equal to lb", 2, [] { return row({-1, -0.5, 0}); }},
        {"range at the limit", 2, [] { return row({-1, -0.5, AXIS_MAX_RANGE}); }},
        {"R 2^31 - 1", 4, [] { return standin::create_scalar(2147483647.0); }},
        {"R true", 4, [] { return mxCreateLogicalScalar(true); }},
        {"R int32", 4, [] { return standin::create_array("int32", 1, 1, {4}); }},
        {"S 2^31 - 1", 5, [] { return standin::create_scalar(2147483647.0); }},
        {"S single", 5, [] { return standin::create_array("single", 1, 1, {2}); }},
        {"seed -2^31", 6, [] { return standin::create_scalar(-2147483648.0); }},
        {"seed 2^31 - 1", 6, [] { return standin::create_scalar(2147483647.0); }},
        {"seed -0", 6, [] { return standin::create_scalar(-0.0); }},
        {"seed true", 6, [] { return mxCreateLogicalScalar(true); }},
        {"target Inf", 7, [] { return standin::create_scalar(kInf); }},
        {"target NaN", 7, [] { return standin::create_scalar(kNaN); }},
        {"target logical", 7, [] { return mxCreateLogicalScalar(false); }},
        {"max_time tiny", 8, [] { return standin::create_scalar(4.9e-324); }},
        {"max_time Inf", 8, [] { return standin::create_scalar(kInf); }},
        {"max_time int32", 8, [] { return standin::create_array("int32", 1, 1, {5}); }},
        {"progress 0x0 double", 9, [] { return standin::create_matrix(0, 0, {}); }},
        {"progress 1x0 double", 9, [] { return standin::create_matrix(1, 0, {}); }},
        {"progress empty char", 9, [] { return standin::create_string(""); }},
        {"progress a handle", 9, [] { return standin::create_handle("progress"); }},
        {"each cycle double 2", 10, [] { return standin::create_scalar(2); }},
        {"display int32", 11, [] { return standin::create_array("int32", 1, 1, {1}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standin::clear_functions();
        // The return type is spelled out because the body only throws: it would otherwise be
        // deduced as void, which does not fit a function that must return an array.
        register_fun([](int, const std::vector<double>&) -> mxArray* {
            // Ending at the first evaluation keeps the test short, since a case such as 2^31 - 1
            // cycles could otherwise run for a very long time.
            throw standin::HostError{"test:reached", "fun ran"};
        });
        const CallResult result = call(with_input(make_inputs(Problem{}), c.slot, c.value()));
        // Only fun throws this identifier, so seeing it proves that every input check was passed.
        EXPECT_EQ(result.identifier, "test:reached") << describe(result);
        // One logged call confirms that the search stopped at the first error and did not try
        // again.
        EXPECT_EQ(fun_log.calls.size(), 1u);
    }
}

}  // namespace
}  // namespace tarvomin_test
