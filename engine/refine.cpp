// Refinement: every axis is re-partitioned around the best coordinate, with
// six central intervals holding half the mass and the outer regions cut by
// repeated halving toward them.
#include <cmath>

#include "axis_mass.h"
#include "search.h"

namespace {

constexpr int CENTRAL_INTERVALS = 6;
constexpr double CENTRAL_MASS = 0.5;

// Integer part of L * h + 0.5, or 0 where that is not finite (non-finite
// bounds make L NaN), so that no non-finite value is ever converted.
int rounded_share(double L, int h) {
    const double scaled = L * h + 0.5;
    return std::isfinite(scaled) ? static_cast<int>(scaled) : 0;
}

}  // namespace

int refine_all_axes(SearchContext* context, int use_distance, const double* previous_point,
                    const double* initial_lower, const double* initial_upper) {
    for (int i = 0; i < context->dimension; ++i) {
        Axis* axis = context->axes[i];
        const double x = context->best_point[i];
        const int k = axis_find_interval(axis, x);
        const double d = use_distance != 0 ? std::fabs(x - previous_point[i]) : 0.0;
        refine_axis(axis, k, x, d, initial_lower[i], initial_upper[i]);
    }
    return 1;
}

int refine_axis(Axis* axis, int k, double x, double d, double bound_lower, double bound_upper) {
    const int n = axis->interval_count;
    const int h = n - CENTRAL_INTERVALS;
    const double P = CENTRAL_MASS;
    double* edges = axis->edges;
    double* probabilities = axis->probabilities;

    // A coordinate outside the current range widens it, never beyond the
    // variable's initial bounds.
    if (axis->lower > x) {
        if (bound_lower > x) x = bound_lower;
        axis->lower = x;
        edges[0] = axis->lower;
        edges[1] = (edges[0] + edges[1]) / 2;
    }
    if (axis->upper < x) {
        if (bound_upper < x) x = bound_upper;
        axis->upper = x;
        edges[n - 1] = (axis->upper + edges[n - 1]) / 2;
    }
    const double lower = axis->lower;
    const double upper = axis->upper;

    const double a = edges[k];
    const double b = (k == n - 1) ? upper : edges[k + 1];
    if (a == b) return 0;  // nothing to split around

    double w = (b - a) / 2;
    if (d > w) w = d;

    double E = x - w;
    double H = x + w;
    if (lower > E) E = lower;
    if (upper < H) H = upper;

    const double dl = E - lower;
    const double du = upper - H;
    const double L = (dl == 0) ? 0.0 : dl / (dl + du);
    const double O = 1 - L;

    int nL = 0;
    if (!(E == lower)) {
        nL = rounded_share(L, h);
        if (nL == 0) nL = 1;
    }
    const int nR = h - nL;

    const double A = L * (1 - P);
    const double B = O * (1 - P);

    // Left region: each edge halves the remaining distance to E.
    if (nL > 0) {
        edges[0] = lower;
        for (int i = 0; i < nL; ++i) probabilities[i] = A / nL;
        double R = lower;
        for (int i = 1; i < nL; ++i) {
            edges[i] = 0.5 * R + 0.5 * E;
            R = edges[i];
        }
    }

    // Central window: six intervals of equal mass; C order of evaluation,
    // (i * (H - E)) / 6.
    for (int i = 0; i < CENTRAL_INTERVALS; ++i) {
        edges[nL + i] = E + i * (H - E) / CENTRAL_INTERVALS;
        probabilities[nL + i] = P / CENTRAL_INTERVALS;
    }

    // Right region, laid from upper inward, each edge halving the remaining
    // distance to H.
    if (nR > 0) {
        for (int j = n - nR; j < n; ++j) probabilities[j] = B / nR;
    }
    double R = upper;
    for (int j = 1; j <= nR; ++j) {
        edges[n - j] = 0.5 * R + 0.5 * H;
        R = edges[n - j];
    }

    axis_divide_mass(axis, axis_total_mass(axis));
    return 1;
}
