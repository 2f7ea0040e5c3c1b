// cmaes_tell: rank the generation, then move the mean, the two evolution
// paths, the covariance matrix (rank-one, rank-mu and active parts) and the
// step size, in the order of the tutorial; decompose C when it is due and
// test whether the run has ended.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "cmaes_internal.h"

namespace {

// -Inf, finite, +Inf, NaN.
int cost_class(double c) {
    if (c != c) return 3;
    if (c == -std::numeric_limits<double>::infinity()) return 0;
    if (c == std::numeric_limits<double>::infinity()) return 2;
    return 1;
}

const double* step_of(const CmaesState& state, int index) {
    return state.steps.data() + static_cast<size_t>(index) * state.settings.dimension;
}

void append_history(std::vector<double>* history, double value) {
    if (history->size() >= static_cast<size_t>(kCmaesHistoryLimit)) {
        history->erase(history->begin(), history->begin() + (kCmaesHistoryLimit - kCmaesStagnationMaxWindow));
    }
    history->push_back(value);
}

// <y>_w: the weighted mean of the mu best steps.
std::vector<double> weighted_step(const CmaesState& state, const std::vector<int>& order) {
    const int n = state.settings.dimension;
    std::vector<double> mean_step(n, 0.0);
    for (int r = 0; r < state.parameters.mu; ++r) {
        const double w = state.parameters.weights[r];
        const double* y = step_of(state, order[r]);
        for (int i = 0; i < n; ++i) mean_step[i] += w * y[i];
    }
    return mean_step;
}

// m + sigma <y>_w. With repaired steps it stays in the cube; the shift by an
// even number of unit lengths into [-0.5, 1.5] only guards a state whose
// mean came from elsewhere, against drifting off to where m + sigma y loses
// its low bits.
void move_mean(CmaesState* state, const std::vector<double>& mean_step) {
    for (size_t i = 0; i < mean_step.size(); ++i) {
        double m = state->mean[i] + state->sigma * mean_step[i];
        if (m < -0.5 || m >= 1.5) m -= 2 * std::floor((m + 0.5) / 2);
        state->mean[i] = std::min(1.5, std::max(-0.5, m));
    }
}

// C^(-1/2) v = B D^-1 B^T v with the B and D the steps were drawn with.
std::vector<double> whiten(const CmaesState& state, const std::vector<double>& v) {
    const int n = state.settings.dimension;
    if (state.settings.diagonal) {
        std::vector<double> out(n);
        for (int i = 0; i < n; ++i) out[i] = state.axis_lengths[i] > 0 ? v[i] / state.axis_lengths[i] : 0;
        return out;
    }
    // Rows of B^T are the eigenvectors; each sum runs over i, then j,
    // ascending.
    const double* bt = state.eigenvectors.data();
    std::vector<double> t(n);
    for (int j = 0; j < n; ++j) {
        const double* axis = bt + static_cast<size_t>(j) * n;
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += axis[i] * v[i];
        t[j] = state.axis_lengths[j] > 0 ? sum / state.axis_lengths[j] : 0;
    }
    std::vector<double> out(n, 0.0);
    for (int j = 0; j < n; ++j) {
        const double* axis = bt + static_cast<size_t>(j) * n;
        const double s = t[j];
        for (int i = 0; i < n; ++i) out[i] += axis[i] * s;
    }
    return out;
}

double norm(const std::vector<double>& v) {
    double squares = 0;
    for (double x : v) squares += x * x;
    return std::sqrt(squares);
}

// Updates p_sigma and returns h_sigma: whether p_sigma is short enough for
// p_c to take the step (a long p_sigma stalls p_c while sigma grows).
bool update_sigma_path(CmaesState* state, const std::vector<double>& mean_step) {
    const CmaesParameters& p = state->parameters;
    const std::vector<double> whitened = whiten(*state, mean_step);
    const double keep = 1 - p.c_sigma;
    const double gain = std::sqrt(p.c_sigma * (2 - p.c_sigma) * p.mu_eff);
    for (size_t i = 0; i < whitened.size(); ++i) {
        state->path_sigma[i] = keep * state->path_sigma[i] + gain * whitened[i];
    }
    const double generations = static_cast<double>(state->generation + 1);
    const double fading = portable_exp(2 * generations * portable_log(keep));  // (1 - c_sigma)^(2(g+1))
    const double n = state->settings.dimension;
    return norm(state->path_sigma) / std::sqrt(1 - fading) < (1.4 + 2 / (n + 1)) * p.chi_n;
}

void update_covariance_path(CmaesState* state, const std::vector<double>& mean_step, bool h_sigma) {
    const CmaesParameters& p = state->parameters;
    const double keep = 1 - p.c_c;
    const double gain = h_sigma ? std::sqrt(p.c_c * (2 - p.c_c) * p.mu_eff) : 0.0;
    for (size_t i = 0; i < mean_step.size(); ++i) {
        state->path_c[i] = keep * state->path_c[i] + gain * mean_step[i];
    }
}

// The r-th best step y and its coefficient c_mu w°_r in the rank-mu update
// below, the same in both modes; false when it is left out (a zero
// weight, or a negative one on a step of no length). ||C^(-1/2) y|| is the
// ||z|| that sampling kept, in the diagonal mode as well.
bool rank_mu_term(const CmaesState& state, const std::vector<int>& order, int r, const double** y,
                  double* coefficient) {
    const CmaesParameters& p = state.parameters;
    const int n = state.settings.dimension;
    double w = p.weights[r];
    if (w == 0) return false;
    if (w < 0) {
        const double length = state.step_norms[order[r]];
        if (!(length > 0)) return false;
        w *= n / (length * length);
    }
    *y = step_of(state, order[r]);
    *coefficient = p.c_mu * w;
    return true;
}

// C <- (1 + c1 delta(h) - c1 - cmu sum w) C + c1 pc pc^T + cmu sum w°_k y_k y_k^T
// with w°_k = w_k n / ||C^(-1/2) y_k||^2 for the negative weights, so that
// the worst steps, however long, take out at most a bounded part of C.
// The upper triangle is computed and copied to the lower one, which keeps C
// exactly symmetric.
// In the diagonal mode only the diagonal of each of these terms is kept.
void update_diagonal_covariance(CmaesState* state, const std::vector<int>& order, double decay) {
    const CmaesParameters& p = state->parameters;
    const int n = state->settings.dimension;
    double* c = state->covariance.data();
    const std::vector<double>& pc = state->path_c;
    for (int i = 0; i < n; ++i) c[i] = decay * c[i] + p.c_1 * pc[i] * pc[i];
    for (int r = 0; r < p.lambda; ++r) {
        const double* y;
        double coefficient;
        if (!rank_mu_term(*state, order, r, &y, &coefficient)) continue;
        for (int i = 0; i < n; ++i) c[i] += coefficient * y[i] * y[i];
    }
}

void update_covariance(CmaesState* state, const std::vector<int>& order, bool h_sigma) {
    const CmaesParameters& p = state->parameters;
    const int n = state->settings.dimension;
    double* c = state->covariance.data();
    double weight_sum = 0;
    for (double w : p.weights) weight_sum += w;
    const double lost_variance = h_sigma ? 0.0 : p.c_1 * p.c_c * (2 - p.c_c);
    const double decay = 1 + lost_variance - p.c_1 - p.c_mu * weight_sum;
    if (state->settings.diagonal) {
        update_diagonal_covariance(state, order, decay);
        return;
    }
    const std::vector<double>& pc = state->path_c;
    for (int i = 0; i < n; ++i) {
        double* row = c + static_cast<size_t>(i) * n;
        const double rank_one = p.c_1 * pc[i];
        for (int j = i; j < n; ++j) row[j] = decay * row[j] + rank_one * pc[j];
    }
    std::vector<double> scaled(n);
    for (int r = 0; r < p.lambda; ++r) {
        const double* y;
        double coefficient;
        if (!rank_mu_term(*state, order, r, &y, &coefficient)) continue;
        for (int i = 0; i < n; ++i) scaled[i] = coefficient * y[i];
        for (int i = 0; i < n; ++i) {
            double* row = c + static_cast<size_t>(i) * n;
            const double a = scaled[i];
            for (int j = i; j < n; ++j) row[j] += a * y[j];
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) c[static_cast<size_t>(j) * n + i] = c[static_cast<size_t>(i) * n + j];
    }
}

void update_step_size(CmaesState* state) {
    const CmaesParameters& p = state->parameters;
    const double ratio = norm(state->path_sigma) / p.chi_n;
    state->sigma *= portable_exp(p.c_sigma / p.d_sigma * (ratio - 1));
}

}  // namespace

bool cmaes_cost_before(double a, double b) {
    const int ca = cost_class(a), cb = cost_class(b);
    if (ca != cb) return ca < cb;
    return ca == 1 && a < b;
}

void cmaes_rank(const std::vector<double>& costs, std::vector<int>* order) {
    order->resize(costs.size());
    std::iota(order->begin(), order->end(), 0);
    std::stable_sort(order->begin(), order->end(),
                     [&costs](int a, int b) { return cmaes_cost_before(costs[a], costs[b]); });
}

void cmaes_tell(CmaesState* state, const std::vector<double>& costs) {
    const int lambda = state->parameters.lambda;
    // Costs that do not answer the latest ask are ignored.
    if (!state->asked || costs.size() != static_cast<size_t>(lambda)) return;

    std::vector<int> order;
    cmaes_rank(costs, &order);
    std::vector<double> sorted_costs(lambda);
    for (int r = 0; r < lambda; ++r) sorted_costs[r] = costs[order[r]];
    state->asked = false;
    state->run_evaluations += lambda;
    state->evaluations += lambda;
    append_history(&state->best_history, sorted_costs[0]);
    append_history(&state->median_history, sorted_costs[lambda / 2]);

    const std::vector<double> mean_step = weighted_step(*state, order);
    move_mean(state, mean_step);
    const bool h_sigma = update_sigma_path(state, mean_step);
    update_covariance_path(state, mean_step, h_sigma);
    update_covariance(state, order, h_sigma);
    update_step_size(state);
    state->generation += 1;

    // A diagonal C costs O(n) to take the root of: every generation.
    if (state->settings.diagonal || state->run_evaluations - state->decomposed_at >
                                        cmaes_decomposition_gap(state->parameters, state->settings.dimension)) {
        cmaes_decompose(state);
    }
    state->stop_reason = cmaes_stop_test(*state, sorted_costs);
    if (state->stop_reason != CMAES_RUNNING) cmaes_begin_next_run(state);
}
