// When a run has ended: the tests of the tutorial's appendix, in the order
// of CmaesStopReason, plus a bound on the generations. Costs enter only as
// ranks and as spreads of their finite values, so Inf and NaN costs leave
// every test meaningful.
#include <algorithm>
#include <cmath>

#include "cmaes_internal.h"

namespace {

constexpr double kTolXFactor = 1e-12;      // of the run's first sigma
constexpr double kMaxCondition = 1e14;     // of C
constexpr double kTolUpSigmaFactor = 1e4;  // growth of sigma max(D)

bool all_finite(const std::vector<double>& values) {
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// Generations whose best costs TolFun and EqualFunValues look at.
long long cost_window(int n, int lambda) { return 10 + (30ll * n + lambda - 1) / lambda; }

// The last `count` entries of a history.
std::vector<double> last(const std::vector<double>& history, long long count) {
    return std::vector<double>(history.end() - count, history.end());
}

bool costs_flat(const CmaesState& s, const std::vector<double>& sorted_costs) {
    const long long window = cost_window(s.settings.dimension, s.parameters.lambda);
    if (static_cast<long long>(s.best_history.size()) < window) return false;
    std::vector<double> costs = last(s.best_history, window);
    costs.insert(costs.end(), sorted_costs.begin(), sorted_costs.end());
    bool any = false;
    double low = 0, high = 0;
    for (double c : costs) {
        if (!std::isfinite(c)) continue;
        if (!any || c < low) low = c;
        if (!any || c > high) high = c;
        any = true;
    }
    return any && high - low < s.settings.tolerance;
}

bool steps_tiny(const CmaesState& s) {
    const int n = s.settings.dimension;
    const double tolerance = kTolXFactor * s.start_sigma;
    for (int i = 0; i < n; ++i) {
        const double deviation = s.sigma * std::sqrt(cmaes_variance(s, i));
        if (!(deviation < tolerance && s.sigma * std::fabs(s.path_c[i]) < tolerance)) return false;
    }
    return true;
}

// A tenth of a standard deviation along one principal axis (a different one
// each generation) leaves the mean unchanged. In the diagonal mode the
// axes are the coordinate axes, so only the axis' own coordinate moves.
bool axis_without_effect(const CmaesState& s) {
    const int n = s.settings.dimension;
    const int axis = static_cast<int>(s.generation % n);
    const double length = 0.1 * s.sigma * s.axis_lengths[axis];
    if (s.settings.diagonal) return s.mean[axis] + length == s.mean[axis];
    const double* direction = s.eigenvectors.data() + static_cast<size_t>(axis) * n;
    for (int i = 0; i < n; ++i) {
        const double m = s.mean[i];
        if (m + length * direction[i] != m) return false;
    }
    return true;
}

// A fifth of a standard deviation leaves some coordinate of the mean unchanged.
bool coordinate_without_effect(const CmaesState& s) {
    const int n = s.settings.dimension;
    for (int i = 0; i < n; ++i) {
        const double m = s.mean[i];
        if (m + 0.2 * s.sigma * std::sqrt(cmaes_variance(s, i)) == m) return true;
    }
    return false;
}

bool badly_conditioned(const CmaesState& s) {
    const auto range = std::minmax_element(s.axis_lengths.begin(), s.axis_lengths.end());
    const double smallest = *range.first, largest = *range.second;
    return !(largest * largest <= kMaxCondition * smallest * smallest) || smallest == 0;
}

// The best costs of the window are all the same (infinite or NaN alike).
bool best_costs_equal(const CmaesState& s) {
    const long long window = cost_window(s.settings.dimension, s.parameters.lambda);
    if (static_cast<long long>(s.best_history.size()) < window) return false;
    const double first = s.best_history[s.best_history.size() - window];
    for (size_t i = s.best_history.size() - window; i < s.best_history.size(); ++i) {
        const double c = s.best_history[i];
        if (cmaes_cost_before(c, first) || cmaes_cost_before(first, c)) return false;
    }
    return true;
}

double median(std::vector<double> values) {
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end(), cmaes_cost_before);
    return *middle;
}

// The median of the latest 30% of the window is no better than that of the
// earliest 30%.
bool history_stagnates(const std::vector<double>& history, long long window) {
    const long long part = std::max(1ll, window * 3 / 10);
    const auto begin = history.end() - window;
    const double early = median(std::vector<double>(begin, begin + part));
    const double late = median(std::vector<double>(history.end() - part, history.end()));
    return !cmaes_cost_before(late, early);
}

// Both the best and the median costs have stopped improving over the last
// fifth of the run (at least 120 + 30 n / lambda generations, at most 20000).
bool stagnating(const CmaesState& s) {
    const long long least = 120 + (30ll * s.settings.dimension) / s.parameters.lambda;
    const long long window =
        std::min<long long>(kCmaesStagnationMaxWindow, std::max(least, s.generation / 5));
    if (static_cast<long long>(s.best_history.size()) < window) return false;
    return history_stagnates(s.best_history, window) && history_stagnates(s.median_history, window);
}

// sigma max(D) grew 10^4-fold: the first sigma was far too small, or the
// run diverges.
bool step_size_exploded(const CmaesState& s) {
    const double largest = *std::max_element(s.axis_lengths.begin(), s.axis_lengths.end());
    return !(s.sigma * largest <= kTolUpSigmaFactor * s.start_sigma);
}

}  // namespace

int cmaes_stop_test(const CmaesState& s, const std::vector<double>& sorted_costs) {
    if (!std::isfinite(s.sigma) || !(s.sigma > 0)) return CMAES_STOP_TOLUPSIGMA;
    if (!all_finite(s.covariance) || !all_finite(s.path_c) || !all_finite(s.path_sigma)) {
        return CMAES_STOP_CONDITION;
    }
    if (costs_flat(s, sorted_costs)) return CMAES_STOP_TOLFUN;
    if (steps_tiny(s)) return CMAES_STOP_TOLX;
    if (axis_without_effect(s)) return CMAES_STOP_NO_EFFECT_AXIS;
    if (coordinate_without_effect(s)) return CMAES_STOP_NO_EFFECT_COORD;
    if (badly_conditioned(s)) return CMAES_STOP_CONDITION;
    if (best_costs_equal(s)) return CMAES_STOP_EQUAL_VALUES;
    if (stagnating(s)) return CMAES_STOP_STAGNATION;
    if (step_size_exploded(s)) return CMAES_STOP_TOLUPSIGMA;
    if (s.generation >= cmaes_max_generations(s.settings.dimension, s.parameters.lambda)) {
        return CMAES_STOP_MAX_ITERATIONS;
    }
    return CMAES_RUNNING;
}
