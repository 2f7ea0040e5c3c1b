// The ranking: -Inf first, finite costs ascending, then +Inf, then NaN;
// ties keep the generation's order.
#include <gtest/gtest.h>

#include <limits>

#include "cmaes_internal.h"
#include "cmaes_test_support.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Ranking, OrdersInfinitiesAndNaNAroundFiniteCostsStably) {
    const struct {
        std::vector<double> costs;
        std::vector<int> order;
    } cases[] = {
        {{3, 1, 2}, {1, 2, 0}},
        {{kNaN, kInf, 1, -kInf, 1, kNaN, 0}, {3, 6, 2, 4, 1, 0, 5}},
        {{kNaN, kNaN, kNaN}, {0, 1, 2}},
        {{kInf, -kInf, kInf, -kInf}, {1, 3, 0, 2}},
        {{5, 5, 5, 5}, {0, 1, 2, 3}},
        {{0.0, -0.0, -1e-300, 1e300}, {2, 0, 1, 3}},
        {{kNaN, 2, kInf, 2, -kInf}, {4, 1, 3, 2, 0}},
    };
    for (const auto& c : cases) {
        std::vector<int> order;
        cmaes_rank(c.costs, &order);
        EXPECT_EQ(order, c.order);
    }
}

// Equal costs rank in generation order, so the update equals that of
// costs rising in generation order, bit for bit.
TEST(Ranking, TiesUpdateAsGenerationOrder) {
    for (double tie : {4.0, kInf, kNaN}) {
        CmaesState equal = cmaes_test::created(cmaes_test::box_settings(6, -1, 1, 0.2, 9));
        CmaesState rising = equal;
        std::vector<double> points;
        for (int g = 0; g < 5; ++g) {
            cmaes_ask(&equal, &points);
            cmaes_ask(&rising, &points);
            const int lambda = cmaes_population(equal);
            std::vector<double> costs(lambda);
            for (int k = 0; k < lambda; ++k) costs[k] = k;
            cmaes_tell(&rising, costs);
            cmaes_tell(&equal, std::vector<double>(lambda, tie));
            ASSERT_TRUE(cmaes_test::same_bits(equal.mean, rising.mean)) << tie;
            ASSERT_TRUE(cmaes_test::same_bits(equal.covariance, rising.covariance)) << tie;
            ASSERT_EQ(equal.sigma, rising.sigma) << tie;
        }
    }
}

}  // namespace
