// The generator: uniform in [0, 1), standard normal deviates with the right
// moments, one stream per seed that a copy of the state continues exactly.
#include <gtest/gtest.h>

#include <cmath>

#include "cmaes.h"

namespace {

TEST(NormalStream, UniformStaysInHalfOpenUnitInterval) {
    NormalStream stream;
    normal_stream_seed(&stream, 7);
    double low = 1, high = 0, sum = 0;
    const int count = 200000;
    for (int k = 0; k < count; ++k) {
        const double u = normal_stream_uniform(&stream);
        ASSERT_GE(u, 0);
        ASSERT_LT(u, 1);
        low = std::min(low, u);
        high = std::max(high, u);
        sum += u;
    }
    EXPECT_LT(low, 1e-4);
    EXPECT_GT(high, 1 - 1e-4);
    EXPECT_NEAR(sum / count, 0.5, 0.005);
}

// Mean 0, variance 1, no skew, normal kurtosis 3 and the normal share
// within one standard deviation: a wrong factor in the polar method or a
// lost spare shows in one of them.
TEST(NormalStream, DeviatesHaveNormalMoments) {
    for (uint64_t seed : {0ull, 1ull, 0xffffffffffffffffull}) {
        NormalStream stream;
        normal_stream_seed(&stream, seed);
        const int count = 400000;
        double m1 = 0, m2 = 0, m3 = 0, m4 = 0;
        int inside = 0;
        for (int k = 0; k < count; ++k) {
            const double z = normal_stream_normal(&stream);
            m1 += z;
            m2 += z * z;
            m3 += z * z * z;
            m4 += z * z * z * z;
            inside += std::fabs(z) < 1;
        }
        EXPECT_NEAR(m1 / count, 0, 0.01) << seed;
        EXPECT_NEAR(m2 / count, 1, 0.01) << seed;
        EXPECT_NEAR(m3 / count, 0, 0.03) << seed;
        EXPECT_NEAR(m4 / count, 3, 0.06) << seed;
        EXPECT_NEAR(static_cast<double>(inside) / count, 0.682689, 0.003) << seed;
    }
}

// Consecutive deviates (the two of one polar draw, and across draws) are
// uncorrelated.
TEST(NormalStream, ConsecutiveDeviatesUncorrelated) {
    NormalStream stream;
    normal_stream_seed(&stream, 3);
    double previous = normal_stream_normal(&stream), sum = 0;
    const int count = 400000;
    for (int k = 0; k < count; ++k) {
        const double z = normal_stream_normal(&stream);
        sum += z * previous;
        previous = z;
    }
    EXPECT_NEAR(sum / count, 0, 0.01);
}

TEST(NormalStream, SeedsGiveTheirOwnStreamAndCopiesContinueIt) {
    NormalStream a, b, c;
    normal_stream_seed(&a, 42);
    normal_stream_seed(&b, 42);
    normal_stream_seed(&c, 43);
    int equal_to_other_seed = 0;
    for (int k = 0; k < 1000; ++k) {
        const double x = normal_stream_normal(&a);
        EXPECT_EQ(x, normal_stream_normal(&b));
        equal_to_other_seed += x == normal_stream_normal(&c);
    }
    EXPECT_EQ(equal_to_other_seed, 0);
    normal_stream_normal(&a);  // now a spare is pending
    ASSERT_TRUE(a.has_spare);
    NormalStream copy = a;
    for (int k = 0; k < 10; ++k) EXPECT_EQ(normal_stream_normal(&a), normal_stream_normal(&copy));
}

}  // namespace
