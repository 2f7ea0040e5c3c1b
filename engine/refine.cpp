// Refinement: every axis is re-partitioned around the best coordinate, with
// six central intervals holding half the mass and the outer regions cut by
// repeated halving toward them.
#include <algorithm>
#include <cmath>

#include "axis_lookup.h"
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

// The mass of each interval of a region: every interval of the left region
// holds A / nL, of the centre P / 6, of the right region B / nR.
struct RegionMasses {
    double left;
    double central;
    double right;
};

void fill_region_masses(double* probabilities, int n, int nL, int nR, const RegionMasses& mass) {
    for (int i = 0; i < nL; ++i) probabilities[i] = mass.left;
    for (int i = 0; i < CENTRAL_INTERVALS; ++i) probabilities[nL + i] = mass.central;
    for (int j = n - nR; j < n; ++j) probabilities[j] = mass.right;
}

// Renormalises the freshly filled regions. The sum is taken in index order
// over all intervals; since a region's intervals share one mass, each region
// needs one division, and every interval gets exactly the quotient that
// dividing it on its own would give.
void renormalise_regions(Axis* axis, int nL, int nR, const RegionMasses& mass) {
    const double sum = axis_total_mass(axis);
    const RegionMasses divided = {mass.left / sum, mass.central / sum, mass.right / sum};
    fill_region_masses(axis->probabilities, axis->interval_count, nL, nR, divided);
    axis_rebuild_cumulative(axis);
}

// value, kept between a and b (in either order; NaN anywhere leaves it as it
// is). An edge laid between two others lies between them anyway for normal
// doubles; in a range a few subnormal steps wide its arithmetic rounds past
// them (half of 3 steps is 2, twice that 4), and then no edge, and no point
// drawn, may leave the box.
double between(double value, double a, double b) {
    return std::min(std::max(value, std::min(a, b)), std::max(a, b));
}

double halfway(double a, double b) { return between(0.5 * a + 0.5 * b, a, b); }

// Left region: edges 0 .. nL-1 from lower, each halving the remaining
// distance to E, so the last left interval ends exactly at E.
void lay_left_edges(double* edges, int nL, double lower, double E) {
    if (nL <= 0) return;
    edges[0] = lower;
    double R = lower;
    for (int i = 1; i < nL; ++i) {
        edges[i] = halfway(R, E);
        R = edges[i];
    }
}

// Central window: six intervals from E on; C order of evaluation,
// (i * (H - E)) / 6.
void lay_central_edges(double* edges, int nL, double E, double H) {
    for (int i = 0; i < CENTRAL_INTERVALS; ++i) {
        edges[nL + i] = between(E + i * (H - E) / CENTRAL_INTERVALS, E, H);
    }
}

// Right region, laid from upper inward, each edge halving the remaining
// distance to H.
void lay_right_edges(double* edges, int n, int nR, double upper, double H) {
    double R = upper;
    for (int j = 1; j <= nR; ++j) {
        edges[n - j] = halfway(R, H);
        R = edges[n - j];
    }
}

}  // namespace

int refine_all_axes(SearchContext* context, int use_distance, const double* previous_point,
                    const double* initial_lower, const double* initial_upper) {
    for (int i = 0; i < context->dimension; ++i) {
        Axis* axis = context->axes[i];
        const double x = context->best_point[i];
        const int k = axis_interval_holding(axis, x);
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

    lay_left_edges(edges, nL, lower, E);
    lay_central_edges(edges, nL, E, H);
    lay_right_edges(edges, n, nR, upper, H);

    const RegionMasses mass = {nL > 0 ? A / nL : 0.0, P / CENTRAL_INTERVALS,
                               nR > 0 ? B / nR : 0.0};
    fill_region_masses(axis->probabilities, n, nL, nR, mass);
    renormalise_regions(axis, nL, nR, mass);
    return 1;
}
