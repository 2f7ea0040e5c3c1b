// The progress function: which cycles it hears of, what it is shown, how its
// answer ends the search, how its failures reach the caller, and the reason
// the search reports for ending.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "error_ids.h"
#include "host_failure_cases.h"
#include "tarvomin_test_support.h"

namespace tarvomin_test {
namespace {

// Narrows and restarts: box widths below 1 and back to 1.
Problem restarting_problem() {
    // Each cycle makes 2 * refinement evaluations, so these settings give 14 cycles of 6, or 84 in
    // all. The tests below count on both numbers: they stop or fail at cycles up to 14 and expect
    // 6 evaluations for each cycle run. The resolution of 0.4 on sides 3 to 3.75 long is coarse
    // enough for the axes to converge and the box to restart.
    Problem p = shaped({2, 2});
    p.resolution = {0.4, 0.4, 0.4, 0.4};
    p.refinement = 3;
    p.subdomain = 14;
    p.seed = 17;
    p.progress = true;
    p.each_cycle = true;
    return p;
}

class TarvominProgress : public TarvominTest {};

// One 'iter' call: what it must have been shown at the end of cycle `cycle`.
void expect_shown(const ProgressCall& seen, const CycleSnapshot& snapshot, std::size_t cycle,
                  const Problem& p) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    EXPECT_EQ(seen.nrhs, 7);
    EXPECT_EQ(seen.nlhs, 1);
    EXPECT_EQ(seen.state, "iter");
    EXPECT_TRUE(seen.scalars_are_doubles);
    EXPECT_TRUE(seen.show_line_is_logical);
    EXPECT_EQ(seen.x.class_name, "double");
    // host_shape pads the shape to two dimensions, since the host has no array with fewer.
    EXPECT_EQ(seen.x.dimensions, host_shape(p.shape));
    expect_same_values(snapshot.best_point, seen.x.values, "x");
    // Costs and box widths are compared by their bits, with no tolerance: the gateway must pass on
    // the engine's own number, not one close to it.
    EXPECT_EQ(bits(seen.fval), bits(snapshot.best_cost));
    EXPECT_EQ(seen.funccount, static_cast<double>(snapshot.evaluations));
    // funccount is what the gateway claims, while fun_calls is the length of fun's log when the
    // call came. Checking both shows that the call falls after the cycle's last evaluation and
    // before the next cycle's first.
    EXPECT_EQ(seen.fun_calls, static_cast<std::size_t>(snapshot.evaluations));
    EXPECT_EQ(seen.iteration, static_cast<double>(cycle));
    EXPECT_EQ(bits(seen.boxwidth), bits(snapshot.box_width));
}

TEST_F(TarvominProgress, EachCycleShowsTheBestSoFar) {
    std::vector<Problem> problems = {restarting_problem()};
    {
        // 9 cycles of 8 evaluations over five variables, with the fine default resolution of 1e-3.
        // This problem has to narrow, but no restart is asked of it.
        Problem p = shaped({1, 5});
        p.refinement = 4;
        p.subdomain = 9;
        p.progress = true;
        p.each_cycle = true;
        problems.push_back(p);
    }
    for (std::size_t i = 0; i < problems.size(); ++i) {
        SCOPED_TRACE("problem " + std::to_string(i));
        const Problem& p = problems[i];
        const CallResult result = run(p);
        // The reference run hands the bowl straight to the engine and never goes through the
        // host's functions, so the logs still hold what the MEX call just above recorded.
        const EngineRun engine = run_engine(p);
        expect_results_of_engine(result, engine, p);
        // Fatal on a mismatch, because the loop below uses one index for both lists: call j
        // belongs to cycle j + 1.
        ASSERT_EQ(progress_log.size(), engine.cycles.size());
        bool narrowed = false;
        bool widened = false;
        for (std::size_t j = 0; j < progress_log.size(); ++j) {
            expect_shown(progress_log[j], engine.cycles[j], j + 1, p);
            // Display lines are off in both problems, so a call made only because each cycle was
            // asked for must not request a line.
            EXPECT_FALSE(progress_log[j].show_line);
            EXPECT_GT(progress_log[j].boxwidth, 0.0);
            EXPECT_LE(progress_log[j].boxwidth, 1.0);
            if (j > 0 && progress_log[j].boxwidth < progress_log[j - 1].boxwidth) narrowed = true;
            if (j > 0 && progress_log[j].boxwidth > progress_log[j - 1].boxwidth) widened = true;
        }
        EXPECT_EQ(progress_log.front().boxwidth, 1.0) << "the first cycle narrows nothing";
        EXPECT_TRUE(narrowed);
        if (i == 0) {
            EXPECT_TRUE(widened) << "no restart seen";
        }
    }
}

TEST_F(TarvominProgress, CalledForTheCyclesItIsMeantFor) {
    // The display cases stay within ten cycles, where each cycle has its line whatever the clock
    // says, so the number of calls is exact. With both wishes set, 10 cycles still give 10 calls:
    // one call serves both, and no closing call follows.
    const struct {
        const char* what;
        bool progress, each_cycle, display_lines;
        double subdomain;
        std::size_t calls;
        bool shown;
    } cases[] = {
        {"no function", false, true, true, 6, 0, false},
        {"neither wanted", true, false, false, 6, 0, false},
        {"each cycle", true, true, false, 6, 6, false},
        {"display, short run", true, false, true, 6, 6, true},
        {"both, short run", true, true, true, 10, 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Problem p;
        p.subdomain = c.subdomain;
        p.progress = c.progress;
        p.each_cycle = c.each_cycle;
        p.display_lines = c.display_lines;
        const CallResult result = run(p);
        EXPECT_EQ(reason_of(result), 0.0);
        ASSERT_EQ(progress_log.size(), c.calls);
        // With no calls expected the log is empty, and the assertion above has already checked all
        // there is.
        for (std::size_t j = 0; j < c.calls; ++j) {
            EXPECT_EQ(progress_log[j].state, "iter");
            EXPECT_EQ(progress_log[j].iteration, static_cast<double>(j + 1));
            EXPECT_EQ(progress_log[j].show_line, c.shown);
        }
    }
}

// Past its first ten cycles a run shows a line at most every half second;
// however fast the machine, the last cycle is shown once, by its own line or
// by the closing 'last' call.
TEST_F(TarvominProgress, DisplayShowsTheFirstTenCyclesAndTheLast) {
    for (bool each_cycle : {false, true}) {
        SCOPED_TRACE(each_cycle ? "each cycle too" : "display only");
        Problem p;
        p.refinement = 2;
        p.subdomain = 40;
        p.progress = true;
        p.each_cycle = each_cycle;
        p.display_lines = true;
        const CallResult result = run(p);
        const EngineRun engine = run_engine(p);
        // Fatal if shorter, since the next loop indexes the first ten entries and back() is read
        // further down.
        ASSERT_GE(progress_log.size(), 10u);
        for (std::size_t j = 0; j < 10; ++j) {
            EXPECT_EQ(progress_log[j].iteration, static_cast<double>(j + 1));
            EXPECT_TRUE(progress_log[j].show_line);
        }
        // Starts at 0 so that the first call passes the same test as the others: its iteration
        // must be above 0, and exactly 1 when each cycle is reported.
        double previous = 0;
        std::size_t last_calls = 0;
        for (std::size_t j = 0; j < progress_log.size(); ++j) {
            const ProgressCall& seen = progress_log[j];
            if (seen.state == "last") {
                ++last_calls;
                EXPECT_EQ(j + 1, progress_log.size()) << "'last' is not the last call";
                // The closing call names cycle 40 again when that cycle already had an 'iter' call
                // without a line, so it must skip the check that iterations rise.
                continue;
            }
            EXPECT_EQ(seen.state, "iter");
            EXPECT_GT(seen.iteration, previous);
            // With each cycle reported there may be no gap, and a call may come without a line.
            // With display only, cycles may be skipped, but then a call has no purpose other than
            // its line.
            if (each_cycle) {
                EXPECT_EQ(seen.iteration, previous + 1);
            } else {
                EXPECT_TRUE(seen.show_line) << "a call for a line not due";
            }
            previous = seen.iteration;
            // The iteration picks the snapshot, because the position in the log no longer does
            // once cycles are skipped. at() throws if the iteration lies beyond the engine's
            // cycles.
            expect_shown(seen, engine.cycles.at(static_cast<std::size_t>(seen.iteration) - 1),
                         static_cast<std::size_t>(seen.iteration), p);
        }
        // Only checked here because with display only the last 'iter' call may belong to an
        // earlier cycle, with the closing call standing in for cycle 40.
        if (each_cycle) {
            EXPECT_EQ(previous, 40.0);
        }
        const ProgressCall& final_call = progress_log.back();
        EXPECT_TRUE(final_call.show_line);
        EXPECT_EQ(final_call.iteration, 40.0);
        // Zero or one, depending on whether cycle 40 happened to be due a line of its own.
        EXPECT_LE(last_calls, 1u);
        if (final_call.state == "last") {
            // The closing line shows the results.
            EXPECT_TRUE(final_call.scalars_are_doubles);
            EXPECT_EQ(bits(final_call.fval), bits(result.cost()));
            expect_same_values(result.point(), final_call.x.values, "x");
            EXPECT_EQ(final_call.funccount, result.evaluations());
            EXPECT_EQ(bits(final_call.boxwidth), bits(engine.cycles.back().box_width));
        }
        expect_results_of_engine(result, engine, p);
        EXPECT_EQ(reason_of(result), 0.0);
    }
}

TEST_F(TarvominProgress, LineIsDueAgainAfterHalfASecond) {
    // A cycle is 4 evaluations here, so cycle 12 covers evaluations 45 to 48. With 14 cycles it is
    // neither among the first ten nor the last, so only the elapsed time can give it a line.
    Problem p;
    p.refinement = 2;
    p.subdomain = 14;
    p.progress = true;
    p.display_lines = true;
    // Cycle 12 takes longer than the gap between lines.
    standin::clear_functions();
    // Clearing removed both functions that SetUp registered, so both have to be put back before
    // the run.
    register_progress(keep_going);
    register_fun([](int call, const std::vector<double>& point) {
        // Evaluation 45 = 11 * 4 + 1 opens cycle 12. Waiting 0.6 s there puts the end of the cycle
        // more than half a second after any earlier line.
        if (call == 45) spend(0.6);
        return cost_reply(bowl_cost)(call, point);
    });
    run(p);
    bool shown = false;
    // Searches the whole log, since whether cycle 11 also got a line depends on the machine and
    // shifts the position of cycle 12.
    for (const ProgressCall& seen : progress_log) {
        shown = shown || (seen.state == "iter" && seen.iteration == 12 && seen.show_line);
    }
    EXPECT_TRUE(shown) << "no line for cycle 12";
}

// ---------------------------------------------------------------------------
// The answer.

TEST_F(TarvominProgress, TrueScalarAnswerStopsAfterThatCycle) {
    // The answers are functions rather than arrays, so that each run builds a fresh array. Any
    // nonzero real scalar counts as true, whatever its class, including negative and infinite
    // ones.
    const struct {
        const char* what;
        std::function<mxArray*()> answer;
    } cases[] = {
        {"logical true", [] { return mxCreateLogicalScalar(true); }},
        {"double 1", [] { return standin::create_scalar(1); }},
        {"double -2.5", [] { return standin::create_scalar(-2.5); }},
        {"int32 1", [] { return standin::create_array("int32", 1, 1, {1}); }},
        {"single Inf", [] { return standin::create_array("single", 1, 1, {kInf}); }},
    };
    const Problem p = restarting_problem();
    // One reference run serves all cases: the answers do not affect the engine's path, and a
    // stopped search is compared with the snapshot of the cycle it stopped at.
    const EngineRun engine = run_engine(p);
    for (const auto& c : cases) {
        // The first cycle, one midway and the last but one of 14, so that a stop always cuts the
        // search short.
        for (std::size_t stop_at : {std::size_t{1}, std::size_t{6}, std::size_t{13}}) {
            SCOPED_TRACE(std::string(c.what) + " at cycle " + std::to_string(stop_at));
            standin::clear_functions();
            register_cost(bowl_cost);
            register_progress([&](int call, const ProgressCall& seen) {
                // Calls are counted from 1 and each cycle makes one, so the call number equals the
                // cycle number.
                return static_cast<std::size_t>(call) == stop_at ? c.answer()
                                                                 : keep_going(call, seen);
            });
            const CallResult result = run(p);
            EXPECT_EQ(reason_of(result), 2.0);
            expect_results_of_engine(result, engine, p, stop_at);
            // Requires the exact number of evaluations, for example 36 for a stop at cycle 6, so
            // one made after the answer would fail the test.
            expect_engine_points(engine, static_cast<std::size_t>(engine.cycles[stop_at - 1].evaluations));
            EXPECT_EQ(progress_log.size(), stop_at);
        }
    }
}

TEST_F(TarvominProgress, OtherAnswersLetTheSearchGoOn) {
    // Only a nonzero scalar stops the search. Two trues are not a scalar, text is no answer even
    // when it reads "stop", and a null pointer stands for a function that set no result.
    const struct {
        const char* what;
        std::function<mxArray*()> answer;
    } cases[] = {
        {"logical false", [] { return mxCreateLogicalScalar(false); }},
        {"double 0", [] { return standin::create_scalar(0); }},
        {"double -0", [] { return standin::create_scalar(-0.0); }},
        {"empty", [] { return standin::create_matrix(0, 0, {}); }},
        {"two trues", [] { return standin::create_array("logical", 1, 2, {1, 1}); }},
        {"char", [] { return standin::create_string("stop"); }},
        {"cell", [] { return standin::create_array("cell", 1, 1); }},
        {"nothing", []() -> mxArray* { return nullptr; }},
    };
    const Problem p = restarting_problem();
    const EngineRun engine = run_engine(p);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standin::clear_functions();
        register_cost(bowl_cost);
        // The same answer is given after each cycle, so being taken for a stop even once would
        // shorten the run and change its reason.
        register_progress([&](int, const ProgressCall&) { return c.answer(); });
        const CallResult result = run(p);
        EXPECT_EQ(reason_of(result), 0.0);
        expect_results_of_engine(result, engine, p);
        EXPECT_EQ(progress_log.size(), engine.cycles.size());
    }
}

TEST_F(TarvominProgress, StopOnADisplayLineNeedsNoClosingLine) {
    Problem p;
    // Twenty cycles, so the run would go well past the stop at cycle 3 if the answer were ignored.
    p.subdomain = 20;
    p.progress = true;
    p.display_lines = true;
    standin::clear_functions();
    register_cost(bowl_cost);
    register_progress([](int call, const ProgressCall& seen) {
        return call == 3 ? mxCreateLogicalScalar(true) : keep_going(call, seen);
    });
    const CallResult result = run(p);
    EXPECT_EQ(reason_of(result), 2.0);
    EXPECT_EQ(iterations_of(result), 3.0);
    ASSERT_EQ(progress_log.size(), 3u);
    // Cycle 3 had its line already, and it is the last cycle of the stopped search, so a 'last'
    // call would show the same thing twice.
    EXPECT_EQ(progress_log.back().state, "iter");
}

// ---------------------------------------------------------------------------
// Failures of the progress function reach the caller, with nothing left
// alive and no result.

TEST_F(TarvominProgress, FailuresReachTheCallerUnchanged) {
    const Problem p = restarting_problem();
    for (const gateway_test::HostFailure& c :
         gateway_test::host_failures(tarvomin_error_id::OUTPUT_FCN_FAILED)) {
        // The first cycle, one midway and the very last, after which no evaluation remains but the
        // failure must still replace the results.
        for (int fail_at : {1, 9, 14}) {
            SCOPED_TRACE(std::string(c.what) + " at call " + std::to_string(fail_at));
            standin::clear_functions();
            register_cost(bowl_cost);
            register_progress([&](int call, const ProgressCall& seen) {
                return call == fail_at ? c.fail() : keep_going(call, seen);
            });
            // Uses call and not run, because run itself expects the MEX to return normally.
            gateway_test::expect_failed(call(p), c);
            EXPECT_EQ(progress_log.size(), static_cast<std::size_t>(fail_at));
            // 6, 54 or 84 evaluations: the failing cycle was complete, and nothing was evaluated
            // after it.
            EXPECT_EQ(fun_log.calls.size(), static_cast<std::size_t>(6 * fail_at));
        }
    }
}

TEST_F(TarvominProgress, MissingProgressFunctionGivesTheHostsError) {
    // Removes the progress function that SetUp registered, while the inputs still carry a handle
    // with its name.
    standin::clear_functions();
    register_cost(bowl_cost);
    const CallResult result = call(restarting_problem());
    EXPECT_EQ(result.outcome, Outcome::HostError);
    EXPECT_EQ(result.message, "feval: function 'progress' not found");
    // The handle is first called at the end of cycle 1, so the missing function is noticed only
    // after that cycle's 6 evaluations.
    EXPECT_EQ(fun_log.calls.size(), 6u);
}

// The closing call comes after the search has ended; its failure still
// leaves no result behind. Whether it comes depends on the clock, so the
// test takes either course, and checks the one taken.
TEST_F(TarvominProgress, FailureOfTheClosingCall) {
    Problem p;
    p.refinement = 2;
    p.subdomain = 40;
    p.progress = true;
    p.display_lines = true;
    standin::clear_functions();
    register_cost(bowl_cost);
    register_progress([](int call, const ProgressCall& seen) -> mxArray* {
        // Throws only for the closing call, so the search itself runs undisturbed to its end.
        if (seen.state == "last") throw standin::HostError{"out:last", "closing line failed"};
        return keep_going(call, seen);
    });
    const CallResult result = call(p);
    ASSERT_FALSE(progress_log.empty());
    if (progress_log.back().state == "last") {
        EXPECT_EQ(result.outcome, Outcome::HostError);
        EXPECT_EQ(result.identifier, "out:last");
        for (const auto& slot : result.slots) EXPECT_FALSE(slot.has_value());
    } else {
        // No closing call came, so nothing threw: cycle 40 had its own line and the results are
        // returned as usual.
        EXPECT_EQ(result.outcome, Outcome::Returned) << describe(result);
        EXPECT_EQ(progress_log.back().iteration, 40.0);
    }
    // 40 cycles of 4 evaluations on either course, as the closing call can only fail once the
    // search is complete.
    EXPECT_EQ(fun_log.calls.size(), 160u);
}

// ---------------------------------------------------------------------------
// The reason of a search that reaches the target: the target ended it,
// whatever else the end of that cycle brought.

TEST_F(TarvominProgress, TargetCycleReportsTheTarget) {
    const struct {
        const char* what;
        double target;
        bool stop_request;
        double max_time;
    } cases[] = {
        {"nothing else", 0.25, false, kInf},
        {"a stop request in that cycle", 0.25, true, kInf},
        // Reached by the first evaluation, which outlasts the limit and so
        // ends the search there.
        {"the time limit past in that cycle", 1e300, false, 1e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Problem p;
        p.refinement = 20;
        p.subdomain = 10;
        p.target = c.target;
        p.max_time = c.max_time;
        p.progress = true;
        p.each_cycle = true;
        // The reference run takes the target but no time limit, so it gives the cycle in which the
        // target alone ends the search.
        const EngineRun engine = run_engine(p);
        ASSERT_TRUE(p.target >= engine.cost);
        const std::size_t target_cycle = engine.cycles.size();
        // Ending in cycle 10 would look the same as running out of cycles, so the target has to be
        // met sooner.
        ASSERT_LT(target_cycle, 10u) << "the target is not reached before the last cycle";
        standin::clear_functions();
        register_fun([&](int call, const std::vector<double>& point) {
            // A wait of 1e-4 s exceeds the limit of 1e-6 s on any machine, so time is up as soon
            // as the first evaluation returns.
            if (call == 1 && c.max_time < kInf) spend(1e-4);
            return cost_reply(bowl_cost)(call, point);
        });
        register_progress([&](int call, const ProgressCall& seen) {
            const bool stop = c.stop_request && static_cast<std::size_t>(call) == target_cycle;
            return stop ? mxCreateLogicalScalar(true) : keep_going(call, seen);
        });
        const CallResult result = run(p);
        if (c.max_time < kInf) {
            // The time limit cuts the search inside its first cycle, at a point where the
            // reference run has no snapshot, so the result is compared with the engine's first
            // point instead.
            EXPECT_EQ(result.evaluations(), 1.0);
            EXPECT_EQ(bits(result.cost()), bits(bowl_cost(engine.points[0])));
        } else {
            expect_results_of_engine(result, engine, p);
            EXPECT_EQ(progress_log.size(), target_cycle);
        }
        // A stop request alone would give 2 and the time limit alone 3. The target takes
        // precedence over both.
        EXPECT_EQ(reason_of(result), 1.0) << "the search stopped at the target";
    }
}

}  // namespace
}  // namespace tarvomin_test
