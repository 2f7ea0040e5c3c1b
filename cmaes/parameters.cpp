// The tutorial's default strategy parameters for dimension n and population
// lambda, with negative recombination weights for the active covariance
// update, and the checks of the caller's settings.
#include <algorithm>
#include <cmath>
#include <string>

#include "cmaes_internal.h"

namespace {

constexpr double kAlphaCov = 2;

bool is_finite(double x) { return std::isfinite(x); }

}  // namespace

int cmaes_default_lambda(int dimension) {
    return 4 + static_cast<int>(std::floor(3 * portable_log(dimension)));
}

int cmaes_max_population(int dimension) {
    const int lambda = cmaes_default_lambda(dimension);
    const long long by_memory = (1ll << 24) / dimension;  // lambda x n steps
    const long long by_doubling = static_cast<long long>(lambda) << 10;
    return static_cast<int>(std::max<long long>(lambda, std::min(by_memory, by_doubling)));
}

CmaesParameters cmaes_parameters(int dimension, int lambda, bool diagonal) {
    const double n = dimension;
    CmaesParameters p;
    p.lambda = lambda;
    p.mu = lambda / 2;

    // Raw weights ln((lambda + 1) / 2) - ln i: positive for the better half.
    std::vector<double> raw(lambda);
    const double log_half = portable_log((lambda + 1) / 2.0);
    for (int i = 0; i < lambda; ++i) raw[i] = log_half - portable_log(i + 1.0);

    double positive_sum = 0, positive_squares = 0, negative_sum = 0, negative_squares = 0;
    for (int i = 0; i < lambda; ++i) {
        if (i < p.mu) {
            positive_sum += raw[i];
            positive_squares += raw[i] * raw[i];
        } else {
            negative_sum += raw[i];
            negative_squares += raw[i] * raw[i];
        }
    }
    p.mu_eff = positive_sum * positive_sum / positive_squares;
    const double mu_eff_negative =
        negative_squares > 0 ? negative_sum * negative_sum / negative_squares : 0;

    p.c_sigma = (p.mu_eff + 2) / (n + p.mu_eff + 5);
    p.d_sigma = 1 + 2 * std::max(0.0, std::sqrt((p.mu_eff - 1) / (n + 1)) - 1) + p.c_sigma;
    p.c_c = (4 + p.mu_eff / n) / (n + 4 + 2 * p.mu_eff / n);
    p.c_1 = kAlphaCov / ((n + 1.3) * (n + 1.3) + p.mu_eff);
    p.c_mu = std::min(1 - p.c_1, kAlphaCov * (0.25 + p.mu_eff + 1 / p.mu_eff - 2) /
                                     ((n + 2) * (n + 2) + kAlphaCov * p.mu_eff / 2));
    if (diagonal) {
        // A diagonal C has n, not n^2 / 2, degrees of freedom to learn, so
        // it can learn (n + 2) / 3 times faster; the cap leaves part of C.
        const double faster = (n + 2) / 3;
        p.c_1 = std::min(1.0, p.c_1 * faster);
        p.c_mu = std::min(1 - p.c_1, p.c_mu * faster);
    }
    p.chi_n = std::sqrt(n) * (1 - 1 / (4 * n) + 1 / (21 * n * n));

    // The negative weights are scaled down so far that they can neither
    // outweigh the rank-one and rank-mu learning rates nor, for steps of
    // typical length, make C indefinite. In the diagonal mode a negative
    // step takes out of C_ii at most c_mu |w| n C_ii (its z_i^2 <= ||z||^2),
    // so the same bound keeps the diagonal positive.
    const double alpha_mu = 1 + p.c_1 / p.c_mu;
    const double alpha_mu_eff = 1 + 2 * mu_eff_negative / (p.mu_eff + 2);
    const double alpha_positive_definite = (1 - p.c_1 - p.c_mu) / (n * p.c_mu);
    const double negative_scale = std::min(alpha_mu, std::min(alpha_mu_eff, alpha_positive_definite));
    p.weights.resize(lambda);
    for (int i = 0; i < lambda; ++i) {
        if (i < p.mu) {
            p.weights[i] = raw[i] / positive_sum;
        } else {
            p.weights[i] = negative_sum < 0 ? negative_scale * raw[i] / -negative_sum : 0;
        }
    }
    return p;
}

long long cmaes_max_generations(int dimension, int lambda) {
    const double n = dimension;
    return 100 + static_cast<long long>(50 * (n + 3) * (n + 3) / std::sqrt(static_cast<double>(lambda)));
}

double cmaes_decomposition_gap(const CmaesParameters& parameters, int dimension) {
    return parameters.lambda / (parameters.c_1 + parameters.c_mu) / dimension / 10;
}

int cmaes_population(const CmaesState& state) { return state.parameters.lambda; }

bool cmaes_check_settings(const CmaesSettings& s, std::string* error) {
    auto refuse = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (s.dimension < 1 || s.dimension > kCmaesMaxDimension) {
        return refuse("The dimension must be between 1 and " + std::to_string(kCmaesMaxDimension) + ".");
    }
    const size_t n = static_cast<size_t>(s.dimension);
    if (s.lower.size() != n || s.upper.size() != n || s.start.size() != n) {
        return refuse("The lower bounds, upper bounds and start must each have one value per variable.");
    }
    for (size_t i = 0; i < n; ++i) {
        const std::string which = "Variable " + std::to_string(i + 1);
        if (!is_finite(s.lower[i]) || !is_finite(s.upper[i]) || !is_finite(s.upper[i] - s.lower[i])) {
            return refuse(which + " needs finite bounds with a finite range.");
        }
        if (!(s.lower[i] < s.upper[i])) return refuse(which + " has its lower bound not below its upper bound.");
        if (!(s.start[i] >= s.lower[i] && s.start[i] <= s.upper[i])) {
            return refuse(which + " starts outside its bounds.");
        }
    }
    if (!(is_finite(s.first_step) && s.first_step > 0)) return refuse("The first step must be finite and positive.");
    if (!(is_finite(s.restart_step) && s.restart_step > 0)) {
        return refuse("The restart step must be finite and positive.");
    }
    if (!(is_finite(s.tolerance) && s.tolerance >= 0)) return refuse("The tolerance must be finite and not negative.");
    if (!(is_finite(s.small_share) && s.small_share >= 0)) {
        return refuse("The small-population share must be finite and not negative.");
    }
    return true;
}
