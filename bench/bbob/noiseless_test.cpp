// The noiseless suite's functions and its run record: each instance has its
// optimum fopt at xopt inside the box and nothing lower around it; the
// record counts every evaluation and keeps nothing past the budget.
#include "noiseless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

std::vector<double> optimum_point(int d) {
  std::vector<double> x(d);
  noiseless_xopt(x.data());
  return x;
}

// A fixed sequence of points in [-5, 5]^D, independent of the suite's own
// generator.
struct Points {
  std::uint64_t state = 12345;
  double next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return -5.0 + 10.0 * static_cast<double>(state >> 11) * 0x1p-53;
  }
};

TEST(NoiselessSuite, EveryFunctionHasItsOptimumInsideTheBoxAndNothingLower) {
  Points points;
  for (int d : {2, 3, 5, 10, 20, 40}) {
    for (int function = 1; function <= 24; ++function) {
      for (int instance = 1; instance <= 3; ++instance) {
        SCOPED_TRACE("f" + std::to_string(function) + " instance " + std::to_string(instance) + " D=" +
                     std::to_string(d));
        ASSERT_EQ(noiseless_select(function, instance, d, 0), 0);
        const double fopt = noiseless_fopt();
        EXPECT_LE(std::fabs(fopt), 1000.0);
        const std::vector<double> xopt = optimum_point(d);
        for (double v : xopt) EXPECT_LE(std::fabs(v), 5.0);
        EXPECT_NEAR(noiseless_value(xopt.data()), fopt, 1e-9);
        // Near the optimum and anywhere in the box the cost is not below it.
        std::vector<double> x(d);
        for (int k = 0; k < 40; ++k) {
          for (int i = 0; i < d; ++i) x[i] = k < 20 ? xopt[i] + 1e-3 * points.next() : points.next();
          const double f = noiseless_value(x.data());
          EXPECT_TRUE(std::isfinite(f));
          EXPECT_GE(f - fopt, -1e-9);
        }
      }
    }
  }
}

TEST(NoiselessSuite, InstancesAreFixedByTheirNumbersAndDifferAmongThemselves) {
  const int d = 5;
  std::vector<double> x = {0.3, -1.2, 2.5, -4.0, 1.0};
  for (int function = 1; function <= 24; ++function) {
    ASSERT_EQ(noiseless_select(function, 2, d, 0), 0);
    const double first = noiseless_value(x.data());
    const double first_fopt = noiseless_fopt();
    ASSERT_EQ(noiseless_select(function, 3, d, 0), 0);
    const double other = noiseless_value(x.data());
    ASSERT_EQ(noiseless_select(function, 2, d, 0), 0);
    EXPECT_EQ(noiseless_value(x.data()), first) << "f" << function;
    EXPECT_NE(noiseless_value(x.data()) - first_fopt, other - noiseless_fopt()) << "f" << function;
  }
}

TEST(NoiselessSuite, RecordCountsEveryEvaluationAndKeepsOnlyImprovementsWithinTheBudget) {
  const int d = 3;
  ASSERT_EQ(noiseless_select(1, 1, d, 4), 0);
  const std::vector<double> xopt = optimum_point(d);
  const double fopt = noiseless_fopt();
  // Distances 3, 4, 2, 1 (the second no better), then the optimum itself
  // past the budget of 4.
  for (double distance : {3.0, 4.0, 2.0, 1.0, 0.0}) {
    std::vector<double> x = xopt;
    x[0] += distance;
    EXPECT_DOUBLE_EQ(noiseless_evaluate(x.data()) - fopt, distance * distance);
  }
  EXPECT_EQ(noiseless_evaluations(), 5);
  ASSERT_EQ(noiseless_record_length(), 3);
  std::vector<double> at(3), best(3);
  noiseless_record(at.data(), best.data());
  EXPECT_EQ(at, (std::vector<double>{1, 3, 4}));
  EXPECT_DOUBLE_EQ(best[0], 9.0);
  EXPECT_DOUBLE_EQ(best[1], 4.0);
  EXPECT_DOUBLE_EQ(best[2], 1.0);
  // NaN is never progress; a new selection starts a new record.
  std::vector<double> nan_point(d, std::nan(""));
  ASSERT_EQ(noiseless_select(1, 1, d, 10), 0);
  noiseless_evaluate(nan_point.data());
  EXPECT_EQ(noiseless_evaluations(), 1);
  EXPECT_EQ(noiseless_record_length(), 0);
}

TEST(NoiselessSuite, RefusesWhatItDoesNotHave) {
  EXPECT_EQ(noiseless_select(0, 1, 5, 10), -1);
  EXPECT_EQ(noiseless_select(25, 1, 5, 10), -1);
  EXPECT_EQ(noiseless_select(1, 0, 5, 10), -1);
  EXPECT_EQ(noiseless_select(1, 1, 1, 10), -1);
  EXPECT_EQ(noiseless_select(1, 1, 5, -1), -1);
}

}  // namespace
