// The runs of a phase: the first from the caller's start, then the
// two-population restart scheme. A later run is a small one while the small
// runs have spent fewer than small_share times the large runs' evaluations,
// else a large one (with the share 1, the regime that has spent less, the
// large one on a tie; the first run counts for neither):
//   large: the population doubles with each large run, sigma is the restart
//          step;
//   small: lambda_def (lambda_large / (2 lambda_def))^(U1^2) points, rounded
//          down, and sigma = restart step * 10^(-2 U2), with U1, U2 uniform
//          on [0, 1) and lambda_large the latest large run's population;
// both from a mean drawn uniformly from the middle 80% of the box, and in
// the caller's covariance mode (full or diagonal).
#include <algorithm>
#include <cmath>

#include "cmaes_internal.h"

namespace {

constexpr double kLn10 = 2.302585092994045684;

std::vector<double> identity(int n) {
    std::vector<double> m(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) m[static_cast<size_t>(i) * n + i] = 1;
    return m;
}

std::vector<double> random_inner_mean(CmaesState* state) {
    std::vector<double> mean(state->settings.dimension);
    for (double& m : mean) m = 0.1 + 0.8 * normal_stream_uniform(&state->stream);
    return mean;
}

// lambda_def 2^doublings, stopped at the largest population allowed.
int large_population(const CmaesState& state, int doublings) {
    const int most = cmaes_max_population(state.settings.dimension);
    long long lambda = state.default_lambda;
    for (int k = 0; k < doublings && lambda < most; ++k) lambda *= 2;
    return static_cast<int>(std::min<long long>(lambda, most));
}

void begin_large_run(CmaesState* state) {
    state->large_runs += 1;
    const int lambda = large_population(*state, state->large_runs);
    const std::vector<double> mean = random_inner_mean(state);
    cmaes_begin_run(state, CMAES_REGIME_LARGE, lambda, mean, state->settings.restart_step);
}

void begin_small_run(CmaesState* state) {
    const double lambda_default = state->default_lambda;
    const double lambda_large = large_population(*state, std::max(1, state->large_runs));
    const double u_population = normal_stream_uniform(&state->stream);
    const double u_step = normal_stream_uniform(&state->stream);
    const double ratio = 0.5 * lambda_large / lambda_default;
    const double power = portable_exp(u_population * u_population * portable_log(ratio));
    int lambda = static_cast<int>(std::floor(lambda_default * power));
    lambda = std::max(state->default_lambda, std::min(lambda, cmaes_max_population(state->settings.dimension)));
    const double sigma = state->settings.restart_step * portable_exp(-2 * u_step * kLn10);
    const std::vector<double> mean = random_inner_mean(state);
    cmaes_begin_run(state, CMAES_REGIME_SMALL, lambda, mean, sigma);
}

}  // namespace

void cmaes_begin_run(CmaesState* state, int regime, int lambda, const std::vector<double>& mean, double sigma) {
    const int n = state->settings.dimension;
    const bool diagonal = state->settings.diagonal;
    state->parameters = cmaes_parameters(n, lambda, diagonal);
    state->regime = regime;
    state->mean = mean;
    state->sigma = sigma;
    state->start_sigma = sigma;
    state->path_sigma.assign(n, 0.0);
    state->path_c.assign(n, 0.0);
    if (diagonal) {
        state->covariance.assign(n, 1.0);
        state->eigenvectors.clear();
    } else {
        state->covariance = identity(n);
        state->eigenvectors = identity(n);
    }
    state->axis_lengths.assign(n, 1.0);
    state->generation = 0;
    state->decomposed_at = 0;
    state->run_evaluations = 0;
    state->asked = false;
    state->steps.clear();
    state->step_norms.clear();
    state->best_history.clear();
    state->median_history.clear();
}

void cmaes_begin_next_run(CmaesState* state) {
    if (state->regime == CMAES_REGIME_LARGE) state->large_evaluations += state->run_evaluations;
    if (state->regime == CMAES_REGIME_SMALL) state->small_evaluations += state->run_evaluations;
    state->runs += 1;
    // Exact for counts below 2^53, so the share 1 compares as the integers do.
    const double small_allowed = state->settings.small_share * static_cast<double>(state->large_evaluations);
    if (static_cast<double>(state->small_evaluations) < small_allowed) {
        begin_small_run(state);
    } else {
        begin_large_run(state);
    }
}

bool cmaes_create(const CmaesSettings& settings, CmaesState* state, std::string* error) {
    if (!cmaes_check_settings(settings, error)) return false;
    *state = CmaesState();
    state->settings = settings;
    state->default_lambda = cmaes_default_lambda(settings.dimension);
    normal_stream_seed(&state->stream, settings.seed);
    std::vector<double> mean(settings.dimension);
    for (int i = 0; i < settings.dimension; ++i) {
        mean[i] = (settings.start[i] - settings.lower[i]) / (settings.upper[i] - settings.lower[i]);
    }
    cmaes_begin_run(state, CMAES_REGIME_FIRST, state->default_lambda, mean, settings.first_step);
    state->runs = 1;
    return true;
}
