// The gateway at the edges of what a caller can pass, through the stand-in
// host: a search over 100,000 variables, and bounds far apart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "standin_host.h"

namespace {

struct Seen {
    std::size_t rows = 0;
    std::vector<std::vector<double>> points;
    std::vector<double> costs;
};
Seen seen;

double sum_of_squares(const double* x, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += (x[i] - 0.1) * (x[i] - 0.1);
    return sum;
}

// objective1: records each point it is handed and costs it.
void recording_objective(int, mxArray* plhs[], int, mxArray* prhs[]) {
    const std::size_t n = mxGetM(prhs[0]);
    seen.rows = n;
    const double* x = mxGetPr(prhs[0]);
    seen.points.emplace_back(x, x + n);
    seen.costs.push_back(sum_of_squares(x, n));
    plhs[0] = standin::create_scalar(seen.costs.back());
}

struct Results {
    double cost = 0;
    std::vector<double> point;
    std::size_t point_columns = 0;
    double evaluations = 0;
};

// One call with three results, every array destroyed again afterwards.
Results call_tarvomex(const std::vector<double>& lower, const std::vector<double>& upper,
                      double resolution, double refinement, double subdomain) {
    standin::reset();
    standin::register_function("objective1", recording_objective);
    seen = Seen{};
    const std::size_t n = lower.size();
    const mxArray* inputs[7] = {
        standin::create_matrix(1, n, lower),
        standin::create_matrix(1, n, upper),
        standin::create_matrix(1, n, std::vector<double>(n, resolution)),
        standin::create_scalar(refinement),
        standin::create_scalar(subdomain),
        standin::create_scalar(1),
        standin::create_scalar(-std::numeric_limits<double>::infinity()),
    };
    mxArray* outputs[3] = {nullptr, nullptr, nullptr};
    mexFunction(3, outputs, 7, inputs);
    Results results;
    results.cost = mxGetPr(outputs[0])[0];
    results.point.assign(mxGetPr(outputs[1]),
                         mxGetPr(outputs[1]) + mxGetNumberOfElements(outputs[1]));
    results.point_columns = mxGetN(outputs[1]);
    results.evaluations = mxGetPr(outputs[2])[0];
    for (mxArray* output : outputs) mxDestroyArray(output);
    for (const mxArray* input : inputs) mxDestroyArray(const_cast<mxArray*>(input));
    EXPECT_EQ(standin::live_arrays(), 0u) << "host arrays left alive";
    EXPECT_EQ(standin::invalid_destroys(), 0u);
    standin::clear_functions();
    return results;
}

TEST(GatewayRobustness, HundredThousandVariables) {
    // Small cycle limits keep it quick; narrowing still happens once.
    const std::size_t n = 100000;
    const Results results =
        call_tarvomex(std::vector<double>(n, -1), std::vector<double>(n, 2), 1e-6, 3, 3);
    EXPECT_EQ(results.evaluations, 18);
    ASSERT_EQ(seen.points.size(), 18u);
    EXPECT_EQ(seen.rows, n);
    ASSERT_EQ(results.point_columns, n);
    bool found = false;
    for (std::size_t c = 0; c < seen.points.size(); ++c) {
        found = found || (seen.costs[c] == results.cost && seen.points[c] == results.point);
    }
    EXPECT_TRUE(found) << "the result is not an evaluated point with its cost";
    for (const auto& point : seen.points) {
        for (double x : point) ASSERT_TRUE(x >= -1 && x <= 2) << x;
    }
}

// Bounds whose range is finite but too wide for a refinement's central edges
// E + i * (H - E) / 6 (they would overflow, handing objective1 NaN, infinite
// and out-of-box points) are refused; a range just inside the limit is
// searched with every point in the box.
TEST(GatewayRobustness, WideRangesAreRefusedOrKeepPointsInTheBox) {
    const double big = std::numeric_limits<double>::max();
    const std::vector<std::vector<double>> boxes = {
        {0, 1e308}, {-1e308, 0}, {0, big}, {-big / 2, big / 2}, {0, big / 5}, {-big / 10, big / 10},
        {big - big / 5, big}};
    for (const auto& box : boxes) {
        char where[64];
        std::snprintf(where, sizeof where, "bounds [%g, %g]", box[0], box[1]);
        SCOPED_TRACE(where);
        try {
            call_tarvomex({box[0]}, {box[1]}, 1e-3, 20, 10);
        } catch (const standin::HostError& error) {
            EXPECT_EQ(error.identifier, "tarvomex:rangeOverflow") << error.message;
            EXPECT_GT(box[1] - box[0], big / 5) << "a range within the limit was refused";
            continue;
        }
        int outside = 0;
        for (const auto& point : seen.points)
            outside += !(point[0] >= box[0] && point[0] <= box[1]);
        EXPECT_EQ(outside, 0) << "of " << seen.points.size() << " points handed to objective1";
    }
}

}  // namespace
