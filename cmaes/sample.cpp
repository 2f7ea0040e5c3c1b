// cmaes_ask: lambda points m + sigma B D z with z standard normal (B = I in
// the diagonal mode), each coordinate mirrored into the unit cube and scaled
// to the caller's box.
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
    const double* b = state->eigenvectors.data();
    for (int i = 0; i < n; ++i) {
        const double* row = b + static_cast<size_t>(i) * n;
        double sum = 0;
        for (int j = 0; j < n; ++j) sum += row[j] * (*scaled)[j];
        step[i] = sum;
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
            draw_step(state, state->steps.data() + static_cast<size_t>(k) * n, &state->step_norms[k], &scaled);
        }
        state->asked = true;
    }
    write_points(*state, points);
}
