// Whole searches under conditions a caller can create: costs that are not
// numbers or infinite, bounds upside down, equal, huge, tiny or not finite,
// resolutions of zero or below. None may crash or read out of bounds (the
// sanitizer build runs these), and each must end as the search rules say.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "search.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct ContextRelease {
    void operator()(SearchContext* context) const { context_release(context); }
};
using ContextPtr = std::unique_ptr<SearchContext, ContextRelease>;

struct Bounds {
    double lower, upper;
};

ContextPtr make_search(const std::vector<Bounds>& bounds, int refinement, int subdomain,
                       double target, double resolution = 1e-6, int seed = 3) {
    ContextPtr context(
        context_create(static_cast<int>(bounds.size()), refinement, subdomain, target));
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        context->axes[i] = axis_create(bounds[i].lower, bounds[i].upper);
        context->axes[i]->precision = resolution;
    }
    context->seed = seed;
    return context;
}

// Every evaluation of the current search: its point and the cost given.
struct Evaluations {
    std::function<double(int call, const double* point, int n)> rule;
    std::vector<std::vector<double>> points;
    std::vector<double> costs;
};
Evaluations evaluations;

double recorded_cost(SearchContext* context, const double* point) {
    const int n = context->dimension;
    const double cost = evaluations.rule(static_cast<int>(evaluations.costs.size()), point, n);
    evaluations.points.emplace_back(point, point + n);
    evaluations.costs.push_back(cost);
    return cost;
}

double bowl(const double* point, int n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += (point[i] - 0.25) * (point[i] - 0.25);
    return sum;
}

double run(SearchContext* context, std::function<double(int, const double*, int)> rule) {
    evaluations = Evaluations{std::move(rule), {}, {}};
    context->cost_function = recorded_cost;
    return run_search(context);
}

bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// The result is a pair that was evaluated: that point, with the cost it got.
void expect_evaluated_result(const SearchContext* context) {
    const int n = context->dimension;
    for (std::size_t c = 0; c < evaluations.costs.size(); ++c) {
        if (!same(evaluations.costs[c], context->best_cost)) continue;
        bool match = true;
        for (int i = 0; i < n && match; ++i) {
            match = same(evaluations.points[c][i], context->best_point[i]);
        }
        if (match) return;
    }
    ADD_FAILURE() << "the result, cost " << context->best_cost
                  << ", is not a point that was evaluated with that cost";
}

// Every coordinate handed to the cost function lies in [low, high] of its
// variable.
void expect_points_within(const std::vector<Bounds>& box) {
    for (std::size_t c = 0; c < evaluations.points.size(); ++c) {
        for (std::size_t i = 0; i < box.size(); ++i) {
            const double x = evaluations.points[c][i];
            const double low = std::fmin(box[i].lower, box[i].upper);
            const double high = std::fmax(box[i].lower, box[i].upper);
            if (!(x >= low && x <= high)) {
                ADD_FAILURE() << "evaluation " << c << ", variable " << i << ": " << x
                              << " lies outside [" << low << ", " << high << "]";
                return;
            }
        }
    }
}

// Ten refinement cycles in each of twelve subdomains: narrowing, the trend of
// the sixth cycle on and restarts all take part.
constexpr int REFINEMENTS = 10;
constexpr int SUBDOMAINS = 12;
constexpr int BUDGET = 2 * REFINEMENTS * SUBDOMAINS;

TEST(RobustCosts, NonFiniteCostsRunTheWholeBudget) {
    // A NaN target is never reached, so every search spends its budget.
    struct Case {
        const char* name;
        std::function<double(int, const double*, int)> rule;
    } cases[] = {
        {"always NaN", [](int, const double*, int) { return kNaN; }},
        {"always +Inf", [](int, const double*, int) { return kInf; }},
        {"always -Inf", [](int, const double*, int) { return -kInf; }},
        {"NaN every third call",
         [](int call, const double* p, int n) { return call % 3 == 0 ? kNaN : bowl(p, n); }},
        {"+Inf and -Inf alternating",
         [](int call, const double*, int) { return call % 2 == 0 ? kInf : -kInf; }},
        {"huge and subnormal costs",
         [](int call, const double* p, int n) {
             return call % 2 == 0 ? 1e308 * (1 + bowl(p, n))
                                  : std::numeric_limits<double>::denorm_min() * call;
         }},
    };
    const std::vector<Bounds> box = {{-1, 2}, {0, 3}, {-5, -4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = make_search(box, REFINEMENTS, SUBDOMAINS, kNaN);
        run(context.get(), c.rule);
        EXPECT_EQ(evaluations.costs.size(), static_cast<std::size_t>(BUDGET));
        expect_points_within(box);
        expect_evaluated_result(context.get());
    }
}

TEST(RobustCosts, ConstantNonFiniteCostIsTheResult) {
    for (double cost : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(cost);
        auto context = make_search({{0, 1}, {0, 1}}, REFINEMENTS, SUBDOMAINS, kNaN);
        run(context.get(), [cost](int, const double*, int) { return cost; });
        EXPECT_TRUE(same(context->best_cost, cost)) << context->best_cost;
        expect_evaluated_result(context.get());
    }
}

TEST(RobustCosts, FirstNaNHoldsItsPhaseOnly) {
    // Subdomains 0 and 1 form one phase, whose first cost is NaN: no later
    // cost of that phase compares lower, so none of them is filed. From the
    // narrowing after subdomain 1 on the costs count again, and filing puts
    // every number ahead of a NaN entry, so the result is the lowest cost of
    // subdomains 2 and later.
    auto context = make_search({{-1, 1}, {-1, 1}}, REFINEMENTS, SUBDOMAINS, -kInf, 1e-12);
    run(context.get(),
        [](int call, const double* p, int n) { return call == 0 ? kNaN : bowl(p, n); });
    ASSERT_EQ(evaluations.costs.size(), static_cast<std::size_t>(BUDGET));
    double later_lowest = kInf;
    for (int c = 2 * 2 * REFINEMENTS; c < BUDGET; ++c) {
        later_lowest = std::fmin(later_lowest, evaluations.costs[c]);
    }
    EXPECT_EQ(context->best_cost, later_lowest);
    expect_evaluated_result(context.get());
}

TEST(RobustCosts, MinusInfinityReachesAMinusInfinityTarget) {
    // target >= cost holds for -Inf >= -Inf: the batch holding the first -Inf
    // cost (call 7, in the fourth batch) is the last.
    auto context = make_search({{0, 1}}, REFINEMENTS, SUBDOMAINS, -kInf);
    run(context.get(),
        [](int call, const double* p, int n) { return call == 7 ? -kInf : bowl(p, n); });
    EXPECT_EQ(evaluations.costs.size(), 8u);
    EXPECT_EQ(context->best_cost, -kInf);
    expect_evaluated_result(context.get());
}

TEST(RobustBounds, ExtremeButFiniteBoxesKeepEveryPointInside) {
    const double tiny = std::numeric_limits<double>::min();  // smallest normal
    struct Case {
        const char* name;
        std::vector<Bounds> box;
    } cases[] = {
        {"magnitude 1e300", {{-1e300, 1e300}, {1e300, 2e300}, {-3e300, -1e300}}},
        {"magnitude 1e-300", {{-1e-300, 1e-300}, {0, 1e-300}, {1e-300, 3e-300}}},
        {"huge and tiny together", {{-1e300, 1e-300}, {-1e-300, 1e300}, {0, tiny}}},
        {"wide, but within a fifth of the double range", {{-1e307, 1e307}, {0, 3e307}}},
        {"huge values, narrow range", {{1e300, 1e300 * (1 + 1e-12)}}},
        {"one variable fixed", {{-1, 1}, {0.5, 0.5}, {2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = make_search(c.box, REFINEMENTS, SUBDOMAINS, -kInf, 0);
        run(context.get(), [](int, const double* p, int n) { return bowl(p, n); });
        EXPECT_EQ(evaluations.costs.size(), static_cast<std::size_t>(BUDGET));
        expect_points_within(c.box);
        expect_evaluated_result(context.get());
    }
}

TEST(RobustBounds, EqualBoundsDrawOnlyThatValue) {
    // Every interval of such an axis has zero width: each draw is the bound,
    // refinement declines, narrowing keeps the single value.
    const std::vector<Bounds> box = {{2.5, 2.5}, {-1e300, -1e300}, {1e-300, 1e-300}};
    auto context = make_search(box, REFINEMENTS, SUBDOMAINS, -kInf, 0);
    run(context.get(), [](int, const double* p, int n) { return bowl(p, n); });
    ASSERT_EQ(evaluations.costs.size(), static_cast<std::size_t>(BUDGET));
    for (const auto& point : evaluations.points) {
        EXPECT_EQ(point, (std::vector<double>{2.5, -1e300, 1e-300}));
    }
    EXPECT_EQ(context->best_point[0], 2.5);
}

TEST(RobustBounds, UpsideDownBoundsSearchTheBoxBetweenThem) {
    // No relation between the bounds is required; upside down, the draws
    // still come from between them.
    const std::vector<Bounds> box = {{1, -1}, {3, 2}, {1e300, -1e300}};
    auto context = make_search(box, REFINEMENTS, SUBDOMAINS, -kInf, 1e-6);
    run(context.get(), [](int, const double* p, int n) { return bowl(p, n); });
    EXPECT_EQ(evaluations.costs.size(), static_cast<std::size_t>(BUDGET));
    expect_points_within(box);
    expect_evaluated_result(context.get());
}

TEST(RobustBounds, NonFiniteBoundsStayMemorySafe) {
    // The gateway refuses these; the engine only has to stay within its
    // arrays and end.
    const double big = std::numeric_limits<double>::max();
    const std::vector<std::vector<Bounds>> boxes = {
        {{kNaN, 1}, {0, 1}}, {{0, kInf}, {-kInf, 0}}, {{-kInf, kInf}},
        {{kNaN, kNaN}},      {{-big, big}},  // finite bounds, infinite range
    };
    for (const auto& box : boxes) {
        auto context = make_search(box, REFINEMENTS, SUBDOMAINS, -kInf);
        run(context.get(), [](int, const double* p, int n) { return bowl(p, n); });
        EXPECT_EQ(evaluations.costs.size(), static_cast<std::size_t>(BUDGET));
    }
}

TEST(RobustResolution, OnlyAResolutionAtOrAboveTheRangeRestarts) {
    // An axis counts as converged when its resolution is at or above its
    // range; zero, negative and NaN resolutions never are, so such searches
    // narrow on and never restart.
    struct Case {
        double resolution;
        bool restarts;
    } cases[] = {
        {0, false},      {-1, false}, {-kInf, false}, {kNaN, false},
        {1e-300, false}, {4, true},   {kInf, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        auto context = make_search({{-1, 1}, {0, 2}}, REFINEMENTS, SUBDOMAINS, -kInf, c.resolution);
        run(context.get(), [](int, const double* p, int n) { return bowl(p, n); });
        EXPECT_EQ(evaluations.costs.size(), static_cast<std::size_t>(BUDGET));
        EXPECT_EQ(context->last_restart != 0, c.restarts)
            << "last restart at " << context->last_restart;
        EXPECT_TRUE(same(context->axes[0]->precision, c.resolution)) << "resolution not kept";
        expect_evaluated_result(context.get());
    }
}

}  // namespace
