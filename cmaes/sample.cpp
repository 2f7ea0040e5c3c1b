// cmaes_ask: lambda points m + sigma B D z with z standard normal (B = I in
// the diagonal mode), repaired into the unit cube and scaled to the caller's
// box. A point outside the cube is projected onto it and its step becomes
// the step to that point, told back as the tutorial tells an injected
// solution (its Mahalanobis length capped at sqrt(n) + 2n / (n + 2)), so
// that the update learns from the very point that was evaluated. Mirroring
// the point back instead folds the cost's global shape at the faces, which
// cost the restarts with large steps most rotated Rastrigin functions.
#include <algorithm>
#include <cmath>

#include "cmaes_internal.h"

double cmaes_mirror_unit(double u) {
    if (!std::isfinite(u)) return 0.5;  // only a broken state gets here; stay inside
    if (u >= 0 && u <= 1) return u;
    double t = u - 2 * std::floor(u / 2);  // [0, 2)
    if (t > 1) t = 2 - t;
    return std::min(1.0, std::max(0.0, t));
}

double cmaes_to_box(double unit, double lower, double upper) {
    const double x = lower + (upper - lower) * unit;
    return std::min(upper, std::max(lower, x));  // rounding may step just outside
}

namespace {

// One step y = B D z; its ||z|| goes with it for the active update.
void draw_step(CmaesState* state, double* step, double* step_norm, std::vector<double>* scaled) {
    const int n = state->settings.dimension;
    double squares = 0;
    for (int j = 0; j < n; ++j) {
        const double z = normal_stream_normal(&state->stream);
        squares += z * z;
        (*scaled)[j] = state->axis_lengths[j] * z;
    }
    *step_norm = std::sqrt(squares);
    if (state->settings.diagonal) {
        for (int i = 0; i < n; ++i) step[i] = (*scaled)[i];
        return;
    }
    // step[i] = sum over j of B_ij (D z)_j, j ascending: walked along the
    // rows of B^T so that the loop over i is contiguous and needs no
    // reordering of any sum to run several i at once.
    const double* bt = state->eigenvectors.data();
    for (int i = 0; i < n; ++i) step[i] = 0;
    for (int j = 0; j < n; ++j) {
        const double* axis = bt + static_cast<size_t>(j) * n;
        const double s = (*scaled)[j];
        for (int i = 0; i < n; ++i) step[i] += axis[i] * s;
    }
}

// ||C^-1/2 y|| = ||D^-1 B^T y||, B being orthonormal.
double mahalanobis_length(const CmaesState& state, const double* step) {
    const int n = state.settings.dimension;
    double squares = 0;
    for (int j = 0; j < n; ++j) {
        double along = step[j];
        if (!state.settings.diagonal) {
            const double* axis = state.eigenvectors.data() + static_cast<size_t>(j) * n;
            along = 0;
            for (int i = 0; i < n; ++i) along += axis[i] * step[i];
        }
        const double scaled = along / state.axis_lengths[j];
        squares += scaled * scaled;
    }
    return std::sqrt(squares);
}

// The step to the cube's nearest point, when m + sigma y leaves the cube.
void repair_step(CmaesState* state, double* step, double* step_norm) {
    const int n = state->settings.dimension;
    bool outside = false;
    for (int i = 0; i < n; ++i) {
        const double unit = state->mean[i] + state->sigma * step[i];
        if (unit >= 0 && unit <= 1) continue;
        outside = true;
        const double projected = unit < 0 ? 0.0 : 1.0;
        step[i] = (projected - state->mean[i]) / state->sigma;
    }
    if (!outside) return;
    const double length = mahalanobis_length(*state, step);
    const double most = std::sqrt(static_cast<double>(n)) + 2.0 * n / (n + 2.0);
    *step_norm = length;
    if (length > most) {
        // Shorter along the same direction: still inside the cube, which
        // holds the mean and the projected point.
        for (int i = 0; i < n; ++i) step[i] *= most / length;
        *step_norm = most;
    }
}

void write_points(const CmaesState& state, std::vector<double>* points) {
    const int n = state.settings.dimension;
    const int lambda = state.parameters.lambda;
    points->resize(static_cast<size_t>(lambda) * n);
    for (int k = 0; k < lambda; ++k) {
        const double* step = state.steps.data() + static_cast<size_t>(k) * n;
        double* point = points->data() + static_cast<size_t>(k) * n;
        for (int i = 0; i < n; ++i) {
            // The repaired step keeps the sum in the cube; mirroring only
            // catches what rounding or a state from elsewhere puts outside.
            const double unit = cmaes_mirror_unit(state.mean[i] + state.sigma * step[i]);
            point[i] = cmaes_to_box(unit, state.settings.lower[i], state.settings.upper[i]);
        }
    }
}

}  // namespace

void cmaes_ask(CmaesState* state, std::vector<double>* points) {
    const int n = state->settings.dimension;
    const int lambda = state->parameters.lambda;
    // A second ask before the tell hands out the same generation again.
    if (!state->asked) {
        state->steps.resize(static_cast<size_t>(lambda) * n);
        state->step_norms.resize(lambda);
        std::vector<double> scaled(n);
        for (int k = 0; k < lambda; ++k) {
            double* step = state->steps.data() + static_cast<size_t>(k) * n;
            draw_step(state, step, &state->step_norms[k], &scaled);
            repair_step(state, step, &state->step_norms[k]);
        }
        state->asked = true;
    }
    write_points(*state, points);
}
