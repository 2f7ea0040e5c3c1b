// portable_log and portable_exp against the C library's (correctly rounded
// on glibc for these) and at the edges of their ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "cmaes.h"

namespace {

// Distance in units in the last place (both finite, same sign).
int64_t ulps_apart(double a, double b) {
    int64_t ia, ib;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    return ia > ib ? ia - ib : ib - ia;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PortableMath, ExpWithinTwoUlpsOverItsRange) {
    NormalStream stream;
    normal_stream_seed(&stream, 1);
    int64_t worst = 0;
    for (int k = 0; k < 200000; ++k) {
        // Mostly the reduced range and moderate arguments, some extremes.
        const double u = normal_stream_uniform(&stream);
        const double x = k % 4 == 0 ? -745 + 1454.78 * u : (k % 4 == 1 ? 60 * (u - 0.5) : 1e-3 * (u - 0.5));
        const double expected = std::exp(x);
        if (expected < std::numeric_limits<double>::min()) continue;  // subnormals: tested below
        worst = std::max(worst, ulps_apart(portable_exp(x), expected));
    }
    EXPECT_LE(worst, 2);
}

TEST(PortableMath, LogWithinTwoUlpsOverItsRange) {
    NormalStream stream;
    normal_stream_seed(&stream, 2);
    int64_t worst = 0;
    for (int k = 0; k < 200000; ++k) {
        const double u = normal_stream_uniform(&stream);
        // Any exponent, and values near 1 where log is small.
        const double x = k % 2 == 0 ? std::ldexp(1 + u, static_cast<int>(2100 * normal_stream_uniform(&stream)) - 1074)
                                    : 1 + 1e-6 * (u - 0.5);
        if (x == 1) continue;
        const double expected = std::log(x);
        worst = std::max(worst, ulps_apart(portable_log(x), expected));
    }
    EXPECT_LE(worst, 2);
}

TEST(PortableMath, EdgesOfTheRanges) {
    struct Case {
        double x, exp_x, log_x;
    };
    const Case cases[] = {
        {0, 1, -kInf},
        {1, std::exp(1.0), 0},
        {-0.0, 1, -kInf},
        {kInf, kInf, kInf},
        {-kInf, 0, kNaN},
        {710, kInf, std::log(710.0)},
        {-746, 0, kNaN},
        {kNaN, kNaN, kNaN},
    };
    for (const Case& c : cases) {
        const double e = portable_exp(c.x), l = portable_log(c.x);
        if (std::isnan(c.exp_x)) EXPECT_TRUE(std::isnan(e)) << c.x;
        else if (std::isinf(c.exp_x) || c.exp_x == 0 || c.exp_x == 1) EXPECT_EQ(e, c.exp_x) << c.x;
        else EXPECT_LE(ulps_apart(e, c.exp_x), 1) << c.x;
        if (std::isnan(c.log_x)) EXPECT_TRUE(std::isnan(l)) << c.x;
        else if (std::isinf(c.log_x) || c.log_x == 0) EXPECT_EQ(l, c.log_x) << c.x;
        else EXPECT_LE(ulps_apart(l, c.log_x), 1) << c.x;
    }
    // The largest double and the subnormals.
    const double largest = std::numeric_limits<double>::max();
    EXPECT_LE(ulps_apart(portable_log(largest), std::log(largest)), 1);
    const double log_largest = std::log(largest);
    EXPECT_LE(ulps_apart(portable_exp(log_largest), std::exp(log_largest)), 1);
    for (double tiny : {std::numeric_limits<double>::denorm_min(), 3e-310, 1e-320}) {
        EXPECT_LE(ulps_apart(portable_log(tiny), std::log(tiny)), 1) << tiny;
    }
    for (double x : {-709.0, -720.0, -740.0, -745.0}) {
        const double e = portable_exp(x);
        EXPECT_GT(e, 0) << x;
        EXPECT_LE(ulps_apart(e, std::exp(x)), 1) << x;
    }
}

// Our own round trip, over the values the strategy feeds it.
TEST(PortableMath, LogUndoesExp) {
    for (double x = -700; x < 700; x += 0.731) {
        EXPECT_NEAR(portable_log(portable_exp(x)), x, 4e-16 * std::max(1.0, std::fabs(x))) << x;
    }
}

}  // namespace
