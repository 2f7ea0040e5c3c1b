// What a tarvomin_mex call that runs to its end returns, and what fun is
// asked on the way: the engine's search over the bounds' box, point for
// point, with every point and x in the bounds' shape; the result slots the
// caller asked for; costs of every numeric class; the time limit after
// every evaluation; and a
// search that host calls cannot disturb through the engine's generator.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "search.h"
#include "tarvomin_test_support.h"

namespace tarvomin_test {
namespace {

struct NamedProblem {
    const char* what;
    Problem problem;
    bool restarts = false;
};

std::vector<NamedProblem> search_problems() {
    std::vector<NamedProblem> problems;
    problems.push_back({"1x3 row", Problem{}});
    {
        Problem p = shaped({2, 3});
        p.refinement = 4;
        p.subdomain = 6;
        p.seed = -11;
        problems.push_back({"2x3 matrix", p});
    }
    {
        Problem p = shaped({2, 2, 2});
        p.refinement = 2;
        p.subdomain = 5;
        p.seed = 0;
        problems.push_back({"2x2x2 array", p});
    }
    {
        // Coarse resolution: the axes converge and the run restarts.
        Problem p = shaped({1, 1});
        p.lower = {-4};
        p.upper = {3};
        p.resolution = {0.5};
        p.refinement = 7;
        p.subdomain = 14;
        p.seed = 123456;
        problems.push_back({"1x1 with restarts", p, true});
    }
    {
        // Only the first axis can converge, so restarts would show a
        // resolution given to the wrong axis.
        Problem p = shaped({4, 1});
        p.lower = {-3, 0, 2, -0.25};
        p.upper = {-1, 4, 2.5, 0.25};
        p.resolution = {1.0, 0.5, 1e-9, 1e-2};
        p.refinement = 5;
        p.subdomain = 12;
        p.seed = 2147483647;
        problems.push_back({"4x1 column, one coarse axis", p, false});
    }
    {
        Problem p;
        p.refinement = 20;
        p.subdomain = 10;
        p.seed = -2147483648.0;
        p.target = 0.25;  // reached part-way; the lowest cost is 0.2275
        problems.push_back({"target reached part-way", p});
    }
    {
        Problem p;
        p.lower = {-1, 0.5, 0};
        p.upper = {1, 0.5, 2};  // one axis of zero width
        problems.push_back({"zero-width axis", p});
    }
    return problems;
}

class TarvominResults : public TarvominTest {};

TEST_F(TarvominResults, SameSearchAsTheEngineInTheBoundsShape) {
    for (const NamedProblem& c : search_problems()) {
        SCOPED_TRACE(c.what);
        const Problem& p = c.problem;
        const CallResult result = run(p);
        const EngineRun engine = run_engine(p);
        ASSERT_FALSE(engine.points.empty());
        expect_engine_points(engine, engine.points.size());
        for (const FunCall& evaluation : fun_log.calls) {
            ASSERT_EQ(evaluation.nrhs, 1);
            ASSERT_EQ(evaluation.nlhs, 1);
            ASSERT_EQ(evaluation.input.class_name, "double");
            ASSERT_FALSE(evaluation.input.complex);
            ASSERT_EQ(evaluation.input.dimensions, host_shape(p.shape));
        }
        expect_results_of_engine(result, engine, p);
        bool restarted = false;  // the box back to its full width after narrowing
        for (std::size_t j = 1; j < engine.cycles.size(); ++j) {
            restarted = restarted || (engine.cycles[j].box_width == 1.0 &&
                                      engine.cycles[j - 1].box_width < 1.0);
        }
        EXPECT_EQ(restarted, c.restarts);
        const bool reached = p.target >= engine.cost;
        EXPECT_EQ(reached, p.target > -kInf) << "the table's targets are reached, no others";
        EXPECT_EQ(reason_of(result), reached ? 1.0 : 0.0);
        if (!reached) {
            EXPECT_EQ(iterations_of(result), p.subdomain);
            EXPECT_EQ(result.evaluations(), 2 * p.refinement * p.subdomain);
        }
    }
}

TEST_F(TarvominResults, ResultSlotsFollowTheResultCount) {
    Problem p;
    p.target = 0.3;
    const CallResult all = run(p);
    const std::size_t evaluations = fun_log.calls.size();
    for (int nlhs = 0; nlhs <= kOutputCount; ++nlhs) {
        SCOPED_TRACE("nlhs " + std::to_string(nlhs));
        const CallResult result = run(p, nlhs);
        EXPECT_EQ(fun_log.calls.size(), evaluations);
        const std::size_t filled = nlhs > 0 ? static_cast<std::size_t>(nlhs) : 1;
        ASSERT_EQ(result.slots.size(), filled);
        for (std::size_t i = 0; i < filled; ++i) {
            ASSERT_TRUE(result.slots[i].has_value()) << "slot " << i;
            EXPECT_EQ(result.slots[i]->dimensions, all.slots[i]->dimensions);
            expect_same_values(all.slots[i]->values, result.slots[i]->values, "values");
        }
    }
}

TEST_F(TarvominResults, CostsOfEveryNumericClassCount) {
    // Whole-number costs, so that every class holds them exactly.
    const auto cost = [](const std::vector<double>& point) {
        return std::floor(100 * bowl_cost(point));
    };
    Problem p;
    p.refinement = 5;
    p.subdomain = 6;
    standin::clear_functions();
    register_cost(cost);
    const CallResult reference = run(p);
    for (const char* class_name : {"single", "int32", "int64"}) {
        SCOPED_TRACE(class_name);
        standin::clear_functions();
        register_fun([&](int, const std::vector<double>& point) {
            return standin::create_array(class_name, 1, 1, {cost(point)});
        });
        gateway_test::expect_same_results(reference, run(p));
    }
}

// NaN is no value: the engine sees it as the worst cost, so that every
// finite cost improves on it, and a finite cost is the result once fun has
// given one, however the engine ranked it.
TEST_F(TarvominResults, AFiniteCostSeenIsTheResult) {
    const struct {
        const char* what;
        int finite_from;  // the first call with a finite cost
    } cases[] = {
        {"NaN first", 2},
        {"NaN for the first cycle", 7},
        {"NaN until the last evaluation", 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Problem p;  // 4 cycles of 6 evaluations
        standin::clear_functions();
        int call = 0;
        register_cost([&](const std::vector<double>& point) {
            return ++call < c.finite_from ? kNaN : bowl_cost(point);
        });
        const CallResult result = run(p);
        ASSERT_EQ(fun_log.calls.size(), 24u);
        double lowest = kInf;
        std::vector<double> at;
        for (std::size_t j = static_cast<std::size_t>(c.finite_from) - 1; j < 24; ++j) {
            const double cost = bowl_cost(fun_log.calls[j].input.values);
            if (cost < lowest) {
                lowest = cost;
                at = fun_log.calls[j].input.values;
            }
        }
        EXPECT_EQ(bits(result.cost()), bits(lowest));
        expect_same_values(at, result.point(), "x");
    }
}

TEST_F(TarvominResults, NonFiniteCostsAreCosts) {
    Problem p;
    p.refinement = 4;
    p.subdomain = 5;
    const struct {
        const char* what;
        double cost;
        double target;
        double evaluations;
        double reason;
    } cases[] = {
        {"NaN", kNaN, -kInf, 40, 0},
        {"Inf", kInf, -kInf, 40, 0},
        {"-Inf above the target", -kInf, -kInf, 2, 1},  // -Inf reaches a target of -Inf
        {"Inf with a NaN target", kInf, kNaN, 40, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standin::clear_functions();
        register_cost([&c](const std::vector<double>&) { return c.cost; });
        p.target = c.target;
        const CallResult result = run(p);
        EXPECT_EQ(bits(result.cost()), bits(c.cost));
        EXPECT_EQ(result.evaluations(), c.evaluations);
        EXPECT_EQ(reason_of(result), c.reason);
        ASSERT_FALSE(fun_log.calls.empty());
        if (std::isnan(c.cost)) {
            // Any NaN entry ranks below a later one, so x is some point of fun's.
            bool seen = false;
            for (const FunCall& evaluation : fun_log.calls) {
                seen = seen || evaluation.input.values == result.point();
            }
            EXPECT_TRUE(seen) << "x is not a point fun was asked about";
        } else {
            // Nothing ever improves on the first point, so it stays the result.
            expect_same_values(fun_log.calls[0].input.values, result.point(), "x");
        }
    }
}

// The time limit holds after every evaluation: the evaluation that passes
// it is the last, mid-cycle or not, and the result is the lowest cost
// evaluated up to there. A slow evaluation passes the limit however fast the
// machine; the evaluations before it have a generous margin.
TEST_F(TarvominResults, TimeLimitEndsTheSearchAfterTheEvaluationThatPassesIt) {
    const struct {
        const char* what;
        double max_time;
        int slow_call;
    } cases[] = {
        {"the first evaluation", 1e-6, 1},
        {"mid-cycle", 0.5, 5},      // a cycle here is 6 evaluations
        {"a later cycle", 0.5, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Problem p;
        p.refinement = 3;
        p.subdomain = 50;
        p.max_time = c.max_time;
        p.progress = true;
        p.each_cycle = true;
        p.display_lines = true;
        standin::clear_functions();
        register_progress(keep_going);
        register_fun([&c](int call, const std::vector<double>& point) {
            if (call == c.slow_call) spend(c.max_time + 0.1);
            return cost_reply(bowl_cost)(call, point);
        });
        const CallResult result = run(p);
        const EngineRun engine = run_engine(p);
        const std::size_t evaluations = static_cast<std::size_t>(c.slow_call);
        expect_engine_points(engine, evaluations);
        std::size_t best = 0;
        for (std::size_t j = 1; j < evaluations; ++j) {
            if (bowl_cost(engine.points[j]) < bowl_cost(engine.points[best])) best = j;
        }
        EXPECT_EQ(reason_of(result), 3.0);
        EXPECT_EQ(result.evaluations(), static_cast<double>(evaluations));
        EXPECT_EQ(iterations_of(result), static_cast<double>(evaluations / 6));
        EXPECT_EQ(bits(result.cost()), bits(bowl_cost(engine.points[best])));
        expect_same_values(engine.points[best], result.point(), "x");
        // One progress call per whole cycle, and the closing line shows the
        // search's end.
        ASSERT_EQ(progress_log.size(), evaluations / 6 + 1);
        EXPECT_EQ(progress_log.back().state, "last");
        EXPECT_EQ(progress_log.back().funccount, static_cast<double>(evaluations));
        EXPECT_EQ(bits(progress_log.back().fval), bits(result.cost()));
    }
}

// The evaluation limit ends the search after that many evaluations, with
// the engine's points up to there and the lowest cost among them; a limit
// at the search's own length changes nothing.
TEST_F(TarvominResults, EvaluationLimitCutsTheLastCycleShort) {
    for (const double limit : {1.0, 5.0, 13.0, 24.0}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        Problem p;  // 4 cycles of 6 evaluations
        p.max_evaluations = limit;
        const CallResult result = run(p);
        const EngineRun engine = run_engine(p);
        const std::size_t evaluations = static_cast<std::size_t>(limit);
        if (evaluations == engine.points.size()) {
            expect_results_of_engine(result, engine, p);
            continue;
        }
        expect_engine_points(engine, evaluations);
        std::size_t best = 0;
        for (std::size_t j = 1; j < evaluations; ++j) {
            if (bowl_cost(engine.points[j]) < bowl_cost(engine.points[best])) best = j;
        }
        EXPECT_EQ(reason_of(result), 0.0);
        EXPECT_EQ(result.evaluations(), limit);
        EXPECT_EQ(iterations_of(result), static_cast<double>(evaluations / 6));
        EXPECT_EQ(bits(result.cost()), bits(bowl_cost(engine.points[best])));
        expect_same_values(engine.points[best], result.point(), "x");
    }
}

// The engine's generator is one per process; a fun or progress function that
// seeds it, or runs a search of its own on it, must not change the search in
// progress.
int inner_searches = 0;

void run_inner_search() {
    SearchContext* inner = context_create(2, 3, 2, -1e300);
    inner->axes[0] = axis_create(0, 1);
    inner->axes[1] = axis_create(-5, 5);
    inner->cost_function = [](SearchContext*, const double* x) { return x[0] * x[1]; };
    inner->seed = 4242;
    run_search(inner);
    context_release(inner);
    ++inner_searches;
}

TEST_F(TarvominResults, HostCallsCannotDisturbTheGenerator) {
    Problem p = shaped({2, 2});
    p.refinement = 4;
    p.subdomain = 8;
    p.resolution.assign(4, 0.3);  // restarts too
    p.progress = true;
    p.each_cycle = true;
    const EngineRun engine = run_engine(p);
    const struct {
        const char* what;
        bool in_fun;
        std::function<void(int call)> disturb;
    } cases[] = {
        {"fun reseeds", true, [](int call) { random_seed(call); }},
        {"fun draws", true,
         [](int call) {
             for (int i = 0; i < call % 5 + 1; ++i) random_next();
         }},
        {"fun runs a search", true, [](int call) { if (call % 3 == 0) run_inner_search(); }},
        {"progress reseeds", false, [](int call) { random_seed(-call); }},
        {"progress runs a search", false, [](int) { run_inner_search(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standin::clear_functions();
        inner_searches = 0;
        register_fun([&c](int call, const std::vector<double>& point) {
            if (c.in_fun) c.disturb(call);
            return cost_reply(bowl_cost)(call, point);
        });
        register_progress([&c](int call, const ProgressCall& seen) {
            if (!c.in_fun) c.disturb(call);
            return keep_going(call, seen);
        });
        const CallResult result = run(p);
        expect_engine_points(engine, engine.points.size());
        expect_results_of_engine(result, engine, p);
        EXPECT_EQ(progress_log.size(), engine.cycles.size());
    }
    EXPECT_GT(inner_searches, 0);
}

TEST_F(TarvominResults, LiveArraysDoNotGrowWithEvaluationsOrCycles) {
    Problem p;
    p.refinement = 50;
    p.subdomain = 20;
    p.progress = true;
    p.each_cycle = true;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("call " + std::to_string(round + 1));
        run(p);
        ASSERT_EQ(fun_log.calls.size(), 2000u);
        const std::size_t first = fun_log.calls[0].live_at_entry;
        for (const FunCall& evaluation : fun_log.calls) {
            ASSERT_EQ(evaluation.live_at_entry, first);
        }
        // The inputs and the array that carries each point.
        EXPECT_LE(first, static_cast<std::size_t>(kInputCount) + 1);
        ASSERT_EQ(progress_log.size(), 20u);
    }
}

}  // namespace
}  // namespace tarvomin_test
