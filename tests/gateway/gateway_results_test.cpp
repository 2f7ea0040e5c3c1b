// What a successful call returns: the shapes of the results and of
// objective1's input, the evaluation count and the stop at the target, the
// conversion of the count and seed inputs, the result slots the caller asked
// for, and agreement with the engine run directly on the same inputs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "gateway_test_support.h"
#include "search.h"

namespace gateway_test {
namespace {

Problem shaped(std::size_t rows, std::size_t columns, std::vector<double> lower) {
    Problem p;
    p.rows = rows;
    p.columns = columns;
    p.lower = std::move(lower);
    const std::size_t n = static_cast<std::size_t>(dimension_of(p));
    p.upper.assign(n, 2.0);
    p.resolution.assign(n, 1e-3);
    return p;
}

Problem with_limits(double refinement, double subdomain, double target = -kInf) {
    Problem p;
    p.refinement = refinement;
    p.subdomain = subdomain;
    p.target = target;
    return p;
}

class GatewayResults : public GatewayTest {
protected:
    void SetUp() override {
        GatewayTest::SetUp();
        register_cost(bowl_cost);
    }
};

TEST_F(GatewayResults, PointTakesTheShapeOfTheLowerBounds) {
    const struct {
        const char* what;
        Problem problem;
        std::size_t n;
    } cases[] = {
        {"1x3 row", shaped(1, 3, {-1, -1, -1}), 3},
        {"3x1 column", shaped(3, 1, {-1, -1, -1}), 3},
        {"1x1", shaped(1, 1, {-1}), 1},
        // More than one row: N is the row count; the other elements of
        // input 1 are not bounds and must not reach result 2.
        {"2x3 matrix", shaped(2, 3, {-1, -1, 5, 5, 5, 5}), 2},
        {"3x2 matrix", shaped(3, 2, {-1, -1, -1, 5, 5, 5}), 3},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        c.problem.refinement = 4;
        c.problem.subdomain = 1;
        const CallResult result = run(c.problem);

        const ArrayImage& point = result.slots.at(1).value();
        EXPECT_EQ(point.class_name, "double");
        EXPECT_FALSE(point.complex);
        EXPECT_EQ(point.rows, c.problem.rows);
        EXPECT_EQ(point.columns, c.problem.columns);
        for (int slot : {0, 2}) {
            EXPECT_EQ(result.slots.at(slot)->class_name, "double");
            EXPECT_EQ(result.slots.at(slot)->rows, 1u);
            EXPECT_EQ(result.slots.at(slot)->columns, 1u);
        }

        ASSERT_EQ(objective_log.calls.size(), 8u);
        for (const ObjectiveCall& evaluation : objective_log.calls) {
            EXPECT_EQ(evaluation.nlhs, 1);
            EXPECT_EQ(evaluation.nrhs, 1);
            EXPECT_EQ(evaluation.input.class_name, "double");
            EXPECT_FALSE(evaluation.input.complex);
            EXPECT_EQ(evaluation.input.rows, c.n);
            EXPECT_EQ(evaluation.input.columns, 1u);
        }

        // One subdomain cycle keeps the first of its lowest costs, and the
        // point objective1 was given for it.
        const auto best = std::min_element(objective_log.costs.begin(), objective_log.costs.end());
        EXPECT_EQ(bits(result.cost()), bits(*best));
        std::vector<double> expected =
            objective_log.calls[static_cast<std::size_t>(best - objective_log.costs.begin())]
                .input.values;
        expected.resize(c.problem.rows * c.problem.columns, 0.0);
        expect_same_values(expected, point.values, "result 2");
    }
}

TEST_F(GatewayResults, EvaluationCountAndTargetStop) {
    // The first two costs of any call with these bounds and seed.
    run(with_limits(1, 1));
    ASSERT_EQ(objective_log.costs.size(), 2u);
    const double first_best = std::min(objective_log.costs[0], objective_log.costs[1]);

    const struct {
        const char* what;
        Problem problem;
        double evaluations;
    } cases[] = {
        {"target never reached", with_limits(10, 3), 60},
        {"target +Inf", with_limits(10, 3, kInf), 2},
        {"target at the first batch's best", with_limits(10, 3, first_best), 2},
        {"target just below it", with_limits(10, 3, std::nextafter(first_best, -kInf)), -1},
        {"one refinement cycle", with_limits(1, 4), 8},
        {"no refinement cycles", with_limits(0, 4), 0},
        {"negative refinement cycles", with_limits(-3, 4), 0},
        {"negative subdomain cycles", with_limits(10, -2), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CallResult result = run(c.problem);
        const double count = result.evaluations();
        EXPECT_EQ(static_cast<double>(objective_log.calls.size()), count);
        if (c.evaluations >= 0) {
            EXPECT_EQ(count, c.evaluations);
        } else {
            EXPECT_GT(count, 2.0);
        }
        if (c.evaluations == 2) {
            EXPECT_EQ(bits(result.cost()), bits(first_best));
        }
    }
}

TEST_F(GatewayResults, NoSubdomainCyclesReturnZeros) {
    Problem p = shaped(2, 3, {-1, -1, 5, 5, 5, 5});
    p.subdomain = 0;
    const CallResult result = run(p);
    EXPECT_EQ(bits(result.cost()), bits(0.0));
    expect_same_values(std::vector<double>(6, 0.0), result.point(), "result 2");
    EXPECT_EQ(result.evaluations(), 0.0);
    EXPECT_TRUE(objective_log.calls.empty());
}

// Without refinement cycles nothing is evaluated, whatever the number of
// subdomain cycles; an unbounded count must still return at once.
TEST_F(GatewayResults, NoRefinementCyclesReturnZerosForAnySubdomainCount) {
    for (const double subdomain : {1.0, 5.0, 1e12, kInf}) {
        SCOPED_TRACE(subdomain);
        Problem p = shaped(1, 3, {-1, -1, -1});
        p.refinement = 0;
        p.subdomain = subdomain;
        const CallResult result = run(p);
        EXPECT_EQ(bits(result.cost()), bits(0.0));
        expect_same_values(std::vector<double>(3, 0.0), result.point(), "result 2");
        EXPECT_EQ(result.evaluations(), 0.0);
        EXPECT_TRUE(objective_log.calls.empty());
    }
}

// Counts and seed truncate toward zero; counts beyond the 32-bit range or
// -Inf behave like the nearest representable count.
TEST_F(GatewayResults, CountsAndSeedConvertLikeTheirIntegers) {
    const auto problem = [](double refinement, double subdomain, double seed) {
        Problem p = with_limits(refinement, subdomain);
        p.seed = seed;
        return p;
    };
    const struct {
        const char* what;
        Problem odd, plain;
    } cases[] = {
        {"2.9, 3.7, -1.5", problem(2.9, 3.7, -1.5), problem(2, 3, -1)},
        {"refinement -0.9", problem(-0.9, 3, 5), problem(0, 3, 5)},
        {"subdomain 0.99", problem(3, 0.99, 5), problem(3, 0, 5)},
        {"seed 7.999", problem(3, 2, 7.999), problem(3, 2, 7)},
        {"seed -7.999", problem(3, 2, -7.999), problem(3, 2, -7)},
        {"refinement -Inf", problem(-kInf, 3, 5), problem(0, 3, 5)},
        {"refinement -1e12", problem(-1e12, 3, 5), problem(-1, 3, 5)},
        {"subdomain -Inf", problem(3, -kInf, 5), problem(3, 0, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CallResult plain = run(c.plain);
        const auto plain_calls = objective_log.calls.size();
        const CallResult odd = run(c.odd);
        expect_same_results(plain, odd);
        EXPECT_EQ(objective_log.calls.size(), plain_calls);
    }
}

TEST_F(GatewayResults, HugeCountsSaturateInsteadOfWrapping) {
    // Every evaluation is a new best, so the search stops exactly when the
    // countdown reaches the target, provided the limits allow that many.
    // 70000 evaluations take more cycles than a 16-bit count holds.
    standin::clear_functions();
    register_cost([](int call, const std::vector<double>&) { return 1e6 - call; });
    const double target = 1e6 - 70000;
    const struct {
        const char* what;
        Problem problem;
        double evaluations;
    } cases[] = {
        {"control: limits stop first", with_limits(10, 1, target), 20},
        {"refinement Inf", with_limits(kInf, 1, target), 70000},
        {"refinement 1e12", with_limits(1e12, 1, target), 70000},
        {"subdomain Inf", with_limits(1, kInf, target), 70000},
        {"subdomain 1e12", with_limits(1, 1e12, target), 70000},
        {"both Inf", with_limits(kInf, kInf, target), 70000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CallResult result = run(c.problem);
        EXPECT_EQ(result.evaluations(), c.evaluations);
        EXPECT_EQ(result.cost(), 1e6 - c.evaluations);
    }

    standin::clear_functions();
    register_cost(bowl_cost);
    const CallResult unbounded = run(with_limits(kInf, kInf, kInf));
    EXPECT_EQ(unbounded.evaluations(), 2.0);
    expect_same_results(run(with_limits(2147483647.0, 2147483647.0, kInf)), unbounded);
}

TEST_F(GatewayResults, EveryResultCountFillsItsSlotsFromTheSameSearch) {
    const Problem p = with_limits(4, 3);
    const CallResult all = run(p, 3);
    const auto evaluations = objective_log.calls.size();
    for (int nlhs = 0; nlhs <= 2; ++nlhs) {
        SCOPED_TRACE("nlhs " + std::to_string(nlhs));
        const CallResult some = run(p, nlhs);
        // The host always provides slot 1, and the gateway fills it.
        ASSERT_EQ(some.slots.size(), static_cast<std::size_t>(std::max(nlhs, 1)));
        CallResult expected = all;
        expected.slots.resize(some.slots.size());
        expect_same_results(expected, some);
        EXPECT_EQ(objective_log.calls.size(), evaluations);
    }
}

// The engine alone, set up the way the gateway is meant to set it up.
long long engine_evaluations = 0;
std::vector<std::vector<double>> engine_points;

double engine_bowl(SearchContext* context, const double* point) {
    ++engine_evaluations;
    engine_points.emplace_back(point, point + context->dimension);
    return bowl(point, static_cast<std::size_t>(context->dimension));
}

struct EngineResult {
    double cost;
    std::vector<double> point;
    long long evaluations;
    std::vector<std::vector<double>> points;
};

EngineResult run_engine(const Problem& p) {
    const int n = dimension_of(p);
    SearchContext* context =
        context_create(n, static_cast<int>(p.refinement), static_cast<int>(p.subdomain), p.target);
    context->cost_function = engine_bowl;
    context->seed = static_cast<int32_t>(p.seed);
    for (int i = 0; i < n; ++i) {
        context->axes[i] = axis_create(p.lower[i], p.upper[i]);
        context->axes[i]->precision = p.resolution[i];
    }
    engine_evaluations = 0;
    engine_points.clear();
    const double cost = run_search(context);
    EngineResult result{cost, std::vector<double>(context->best_point, context->best_point + n),
                        engine_evaluations, engine_points};
    context_release(context);
    return result;
}

TEST_F(GatewayResults, SameResultAsTheEngineOnTheSameInputs) {
    std::vector<Problem> problems;
    problems.push_back(Problem{});
    {
        Problem p = shaped(2, 3, {-1, 0.5, 9, 9, 9, 9});
        p.upper = {2.0, 3.0};
        p.resolution = {1e-2, 1e-4};
        p.refinement = 4;
        p.subdomain = 6;
        p.seed = -11;
        problems.push_back(p);
    }
    {
        // Coarse resolution: the axes converge and the run restarts.
        Problem p = shaped(1, 1, {-4});
        p.upper = {3.0};
        p.resolution = {0.5};
        p.refinement = 7;
        p.subdomain = 14;  // the restart comes after cycle 9
        p.seed = 123456;
        problems.push_back(p);
    }
    {
        // Only the first axis can converge, so restarts would show a
        // resolution given to the wrong axis.
        Problem p = shaped(1, 2, {-2, -2});
        p.upper = {2.0, 2.0};
        p.resolution = {1.0, 1e-9};
        p.refinement = 3;
        p.subdomain = 12;
        p.seed = 77;
        problems.push_back(p);
    }
    {
        Problem p = shaped(4, 1, {-3, 0, 2, -0.25});
        p.upper = {-1, 4, 2.5, 0.25};
        p.resolution = {1e-3, 0.5, 1e-3, 1e-2};
        p.refinement = 5;
        p.subdomain = 8;
        p.seed = 2147483647;
        problems.push_back(p);
    }
    {
        Problem p;
        p.refinement = 20;
        p.subdomain = 10;
        p.seed = -2147483648.0;
        p.target = 0.2;  // reached part-way
        problems.push_back(p);
    }
    for (std::size_t i = 0; i < problems.size(); ++i) {
        SCOPED_TRACE("problem " + std::to_string(i));
        const Problem& p = problems[i];
        const CallResult gateway = run(p);
        const EngineResult engine = run_engine(p);
        EXPECT_EQ(bits(gateway.cost()), bits(engine.cost));
        std::vector<double> point = engine.point;
        point.resize(p.rows * p.columns, 0.0);
        expect_same_values(point, gateway.point(), "point");
        EXPECT_EQ(gateway.evaluations(), static_cast<double>(engine.evaluations));
        // objective1 is asked about the engine's points in the engine's order
        // (tarvomin's tests hold its fun to the same engine runs).
        ASSERT_EQ(objective_log.calls.size(), engine.points.size());
        for (std::size_t j = 0; j < engine.points.size(); ++j) {
            expect_same_values(engine.points[j], objective_log.calls[j].input.values, "point");
        }
    }
}

}  // namespace
}  // namespace gateway_test
