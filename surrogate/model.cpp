// The cubic radial-basis interpolant with a linear tail, fitted to every
// point told, and the inverse of its bordered system
//   A = [ 0  P^T ]      A [c; lambda] = [0; values]
//       [ P  Phi ]
// (the tail's d + 1 rows first). Phi alone is only conditionally positive
// definite, but A is nonsingular once the points hold d + 1 affinely
// independent ones, and each further distinct point adds one positive
// eigenvalue: appending its row b = [1 x^T phi(|x - x_j|)] and its zero
// diagonal entry, with u = A^-1 b and the Schur complement s = -b^T u > 0,
//   A'^-1 = [ A^-1 + u u^T / s   -u / s ]
//           [ -u^T / s            1 / s ]
// costs O(size^2) instead of a fresh O(size^3) solve. A and its inverse are
// kept as packed lower triangles: exactly symmetric, half the memory, and a
// new point appends one row to each.
//
// Accuracy: points clustered near the best make A ill-conditioned, and the
// update's rounding then adds up over the points. After every tell the
// coefficients' residual r = [0; values] - A [c; lambda] is measured
// (O(size^2) with A stored); above the model's tolerance the coefficients
// get a few steps of iterative refinement, [c; lambda] += A^-1 r, which
// converge while the inverse is roughly right; only when they fail too is A
// inverted from scratch. The tolerance is kSurrogateRefitTolerance (the
// values lie in [0, 1]), or ten times a fresh fit's own residual when that
// is larger, so that a system no refit can solve more accurately is not
// refitted at every tell; and within m / 10 points of a fresh fit a failed
// check raises the tolerance to the residual instead of fitting again, as
// long as the residual stays below kSurrogateLooseTolerance. Points kept
// apart by surrogate_min_distance keep all this rare: no refit at all in
// 2000 points at N = 20 on the Rastrigin function.
//
// The fresh fit is Gauss-Jordan elimination with partial pivoting in a fixed
// order, on Eigen's scalar path (row operations only). Eigen's own LU and
// triangular solvers would do: but their blocked products choose block sizes
// from the processor's cache sizes, which would change the order of sums,
// and so the bits, from one machine to the next.
#if !defined(EIGEN_DONT_VECTORIZE) || !defined(EIGEN_DONT_PARALLELIZE)
#error "model.cpp must be built with EIGEN_DONT_VECTORIZE and EIGEN_DONT_PARALLELIZE"
#endif

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <limits>

#include "surrogate_internal.h"

namespace {

using RowMajorMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

inline double cube(double r) { return r * r * r; }

size_t triangle_start(long long row) { return static_cast<size_t>(row) * (row + 1) / 2; }

// Row `row` of A: [1 x^T] against the tail, phi against the points before it
// (row >= d + 1 and j < row), written into b[0..row).
void system_row(const SurrogateState& state, long long point, double* b) {
    const int d = static_cast<int>(state.free_variables.size());
    const double* x = &state.points[static_cast<size_t>(point) * d];
    b[0] = 1;
    for (int i = 0; i < d; ++i) b[1 + i] = x[i];
    for (long long j = 0; j < point; ++j) {
        b[d + 1 + j] = cube(std::sqrt(surrogate_squared_distance(x, &state.points[static_cast<size_t>(j) * d], d)));
    }
}

// A^-1 from A (row-major, full) in place, by Gauss-Jordan elimination with
// row pivoting; false when a pivot vanishes.
bool invert_in_place(RowMajorMatrix* a) {
    const Eigen::Index q = a->rows();
    const double scale = a->cwiseAbs().maxCoeff();
    std::vector<Eigen::Index> swaps(q);
    for (Eigen::Index k = 0; k < q; ++k) {
        Eigen::Index pivot = k;
        for (Eigen::Index r = k + 1; r < q; ++r) {
            if (std::fabs((*a)(r, k)) > std::fabs((*a)(pivot, k))) pivot = r;
        }
        if (!(std::fabs((*a)(pivot, k)) > 1e-13 * scale)) return false;
        swaps[k] = pivot;
        if (pivot != k) a->row(k).swap(a->row(pivot));
        const double inverse_pivot = 1.0 / (*a)(k, k);
        (*a)(k, k) = 1;
        a->row(k) *= inverse_pivot;
        for (Eigen::Index r = 0; r < q; ++r) {
            if (r == k) continue;
            const double factor = (*a)(r, k);
            if (factor == 0) continue;
            (*a)(r, k) = 0;
            a->row(r) -= factor * a->row(k);
        }
    }
    // The rows' swaps become the columns', in reverse.
    for (Eigen::Index k = q - 1; k >= 0; --k) {
        if (swaps[k] != k) a->col(k).swap(a->col(swaps[k]));
    }
    return a->allFinite();
}

// Appends one point's row to A and to its inverse; false when its Schur
// complement is not positive (a point on top of another, or the inverse
// gone wrong).
bool append_point(SurrogateState* state, long long point, std::vector<double>* u) {
    SurrogateModel& model = state->model;
    const long long q = model.size;
    model.system.resize(triangle_start(q + 1));
    double* b = &model.system[triangle_start(q)];
    system_row(*state, point, b);
    b[q] = 0;
    u->resize(q);
    surrogate_symmetric_product(model.inverse, q, b, u->data());
    const double s = -surrogate_dot(b, u->data(), q);
    if (!(s > 0 && std::isfinite(s))) return false;
    const double inverse_s = 1.0 / s;
    for (long long i = 0; i < q; ++i) {
        double* row = &model.inverse[triangle_start(i)];
        const double ui = (*u)[i] * inverse_s;
        for (long long j = 0; j <= i; ++j) row[j] += ui * (*u)[j];
    }
    model.inverse.resize(triangle_start(q + 1));
    double* last = &model.inverse[triangle_start(q)];
    for (long long j = 0; j < q; ++j) last[j] = -(*u)[j] * inverse_s;
    last[q] = inverse_s;
    model.size = q + 1;
    return true;
}

// r = [0; values] - A [c; lambda]; returns max |r| (infinity for NaN).
double residual_of(const SurrogateModel& model, int d, std::vector<double>* r) {
    const long long q = model.size;
    r->assign(q, 0.0);
    surrogate_symmetric_product(model.system, q, model.coefficients.data(), r->data());
    double worst = 0;
    for (long long i = 0; i < q; ++i) {
        const double target = i > d ? model.values[i - d - 1] : 0.0;
        (*r)[i] = target - (*r)[i];
        const double size = std::fabs((*r)[i]);
        worst = std::isnan(size) ? std::numeric_limits<double>::infinity() : std::max(worst, size);
    }
    return worst;
}

// One step of iterative refinement: [c; lambda] += A^-1 r.
void refine(SurrogateModel* model, const std::vector<double>& r) {
    std::vector<double> correction(model->size);
    surrogate_symmetric_product(model->inverse, model->size, r.data(), correction.data());
    for (long long i = 0; i < model->size; ++i) model->coefficients[i] += correction[i];
}

// The coefficients for the current values, refined up to
// kSurrogateRefinements times while their residual exceeds the tolerance;
// true when it ends within it. The passes made are kept, so that a loaded
// state can make the same.
bool solve(SurrogateModel* model, int d) {
    surrogate_update_coefficients(model, d);
    std::vector<double> r;
    model->residual = residual_of(*model, d, &r);
    model->refinements = 0;
    while (model->refinements < kSurrogateRefinements && !(model->residual <= model->tolerance)) {
        refine(model, r);
        model->residual = residual_of(*model, d, &r);
        ++model->refinements;
    }
    return model->residual <= model->tolerance;
}

// A and its inverse from scratch; false when A is singular.
bool fit_from_scratch(SurrogateState* state) {
    const int d = static_cast<int>(state->free_variables.size());
    const long long m = static_cast<long long>(state->costs.size());
    const long long q = d + 1 + m;
    SurrogateModel& model = state->model;
    model.fitted = false;
    if (m < d + 1) return false;
    model.size = q;
    model.system.assign(triangle_start(q), 0.0);
    for (long long point = 0; point < m; ++point) system_row(*state, point, &model.system[triangle_start(d + 1 + point)]);
    RowMajorMatrix a(q, q);
    for (long long i = 0; i < q; ++i) {
        const double* row = &model.system[triangle_start(i)];
        for (long long j = 0; j <= i; ++j) a(i, j) = a(j, i) = row[j];
    }
    if (!invert_in_place(&a)) return false;
    model.inverse.assign(triangle_start(q), 0.0);
    for (long long i = 0; i < q; ++i) {
        double* row = &model.inverse[triangle_start(i)];
        for (long long j = 0; j <= i; ++j) row[j] = 0.5 * (a(i, j) + a(j, i));
    }
    model.values = surrogate_fit_values(state->costs);
    const double previous = model.tolerance;
    model.tolerance = 1;  // measured next
    solve(&model, d);
    if (!std::isfinite(model.residual)) return false;
    // Never lowered: the residual of a fresh fit varies by orders of
    // magnitude with the values, and a tolerance set by a lucky one would
    // send the next tells back here.
    model.tolerance = std::min(1.0, std::max({previous, kSurrogateRefitTolerance, 10 * model.residual}));
    model.fitted = true;
    model.fitted_at = m;
    return true;
}

}  // namespace

std::vector<double> surrogate_fit_values(const std::vector<double>& costs) {
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (double c : costs) {
        if (std::isfinite(c)) {
            low = std::min(low, c);
            high = std::max(high, c);
        }
    }
    std::vector<double> values(costs.size(), 0.0);
    if (!(low <= high)) return values;  // nothing finite yet: a flat model
    for (size_t j = 0; j < costs.size(); ++j) {
        const double c = costs[j];
        values[j] = std::isfinite(c) ? c : (c == -std::numeric_limits<double>::infinity() ? low : high);
    }
    std::vector<double> sorted = values;
    const size_t middle = (sorted.size() - 1) / 2;
    std::nth_element(sorted.begin(), sorted.begin() + middle, sorted.end());
    const double median = sorted[middle];
    // Scaled by halves when the range overflows.
    const bool halve = !std::isfinite(median - low);
    const double range = halve ? median / 2 - low / 2 : median - low;
    for (double& v : values) {
        v = std::min(v, median);
        v = range > 0 ? (halve ? v / 2 - low / 2 : v - low) / range : 0.0;
    }
    return values;
}

double surrogate_dot(const double* a, const double* b, long long count) {
    // Four running sums, j mod 4, added up in a fixed order: the same bits
    // on every build, and four times the speed of one chain of additions.
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    long long j = 0;
    for (; j + 4 <= count; j += 4) {
        s0 += a[j] * b[j];
        s1 += a[j + 1] * b[j + 1];
        s2 += a[j + 2] * b[j + 2];
        s3 += a[j + 3] * b[j + 3];
    }
    for (; j < count; ++j) s0 += a[j] * b[j];
    return (s0 + s1) + (s2 + s3);
}

void surrogate_symmetric_product(const std::vector<double>& packed, long long q, const double* x, double* y) {
    // Row i of the triangle gives y_i its entries up to the diagonal and
    // every earlier y_j its column part; each y_j sums in a fixed order.
    for (long long i = 0; i < q; ++i) y[i] = 0;
    for (long long i = 0; i < q; ++i) {
        const double* row = &packed[triangle_start(i)];
        const double xi = x[i];
        for (long long j = 0; j < i; ++j) y[j] += row[j] * xi;
        y[i] += surrogate_dot(row, x, i) + row[i] * xi;
    }
}

void surrogate_update_coefficients(SurrogateModel* model, int d) {
    const long long q = model->size;
    std::vector<double> right(q, 0.0);
    std::copy(model->values.begin(), model->values.end(), right.begin() + d + 1);
    model->coefficients.resize(q);
    surrogate_symmetric_product(model->inverse, q, right.data(), model->coefficients.data());
}

bool surrogate_fit(SurrogateState* state) { return fit_from_scratch(state); }

void surrogate_add_points(SurrogateState* state) {
    SurrogateModel& model = state->model;
    const int d = static_cast<int>(state->free_variables.size());
    const long long m = static_cast<long long>(state->costs.size());
    if (!model.fitted) {
        if (m >= state->design_size) fit_from_scratch(state);
        return;
    }
    std::vector<double> u;
    bool appended = true;
    for (long long point = model.size - (d + 1); point < m && appended; ++point) {
        appended = append_point(state, point, &u);
    }
    if (appended) {
        model.values = surrogate_fit_values(state->costs);
        if (solve(&model, d)) return;
        // Soon after a fresh fit, a residual still small enough to rank
        // candidates by raises the tolerance instead: refits at every other
        // tell would cost O(size^3) each.
        const long long since = m - model.fitted_at;
        if (model.residual <= kSurrogateLooseTolerance && since < std::max<long long>(d + 1, m / 10)) {
            model.tolerance = model.residual;
            return;
        }
    }
    ++model.refits;
    fit_from_scratch(state);
}

bool surrogate_refresh(SurrogateState* state) {
    SurrogateModel& model = state->model;
    const int d = static_cast<int>(state->free_variables.size());
    model.size = d + 1 + static_cast<long long>(state->costs.size());
    model.system.assign(triangle_start(model.size), 0.0);
    for (long long point = 0; point + d + 1 < model.size; ++point) {
        system_row(*state, point, &model.system[triangle_start(d + 1 + point)]);
    }
    model.values = surrogate_fit_values(state->costs);
    surrogate_update_coefficients(&model, d);
    std::vector<double> r;
    model.residual = residual_of(model, d, &r);
    for (int pass = 0; pass < model.refinements; ++pass) {
        refine(&model, r);
        model.residual = residual_of(model, d, &r);
    }
    return std::isfinite(model.residual);
}

namespace {

// squared[j] = |x - x_j|^2 for every point told, summed coordinate by
// coordinate over the columns (each sum in the coordinates' order; the
// compiler may vectorise across points).
void squared_distances(const double* x, const std::vector<double>& columns, int d, long long m, double* squared) {
    std::fill(squared, squared + m, 0.0);
    for (int i = 0; i < d; ++i) {
        const double xi = x[i];
        const double* column = columns.data() + static_cast<size_t>(i) * m;
        for (long long j = 0; j < m; ++j) {
            const double t = xi - column[j];
            squared[j] += t * t;
        }
    }
}

// The same from the reference point's squared distances, for an x that
// differs from it in the coordinates `moved` only: O(m |moved|).
void squared_distances_from(const double* x, const double* reference, const std::vector<int>& moved,
                            const std::vector<double>& columns, const std::vector<double>& reference_squared,
                            long long m, double* squared) {
    std::copy(reference_squared.begin(), reference_squared.end(), squared);
    for (int i : moved) {
        const double xi = x[i], ri = reference[i];
        const double* column = columns.data() + static_cast<size_t>(i) * m;
        for (long long j = 0; j < m; ++j) {
            const double t = xi - column[j], u = ri - column[j];
            squared[j] += t * t - u * u;
        }
    }
    for (long long j = 0; j < m; ++j) squared[j] = std::max(0.0, squared[j]);
}

}  // namespace

void surrogate_evaluate(const SurrogateState& state, const double* points, int count, double* values,
                        double* nearest_squared, const double* reference) {
    // The points told coordinate by coordinate, so that each candidate's
    // squared distances to all of them are summed side by side. Late in a
    // phase most candidates move one or two coordinates of the best point:
    // their distances follow from the best point's in O(m) per coordinate
    // moved instead of O(m d).
    const int d = static_cast<int>(state.free_variables.size());
    const long long m = static_cast<long long>(state.costs.size());
    std::vector<double> columns(static_cast<size_t>(m) * d);
    for (long long j = 0; j < m; ++j) {
        for (int i = 0; i < d; ++i) columns[static_cast<size_t>(i) * m + j] = state.points[static_cast<size_t>(j) * d + i];
    }
    std::vector<double> reference_squared;
    if (reference) {
        reference_squared.resize(m);
        squared_distances(reference, columns, d, m, reference_squared.data());
    }
    const SurrogateModel& model = state.model;
    const bool fitted = model.fitted && model.size == d + 1 + m;
    std::vector<double> squared(m), cubed(m);
    std::vector<int> moved;
    for (int k = 0; k < count; ++k) {
        const double* x = points + static_cast<size_t>(k) * d;
        moved.clear();
        if (reference) {
            for (int i = 0; i < d; ++i) {
                if (x[i] != reference[i]) moved.push_back(i);
            }
        }
        if (reference && 2 * static_cast<int>(moved.size()) < d) {
            squared_distances_from(x, reference, moved, columns, reference_squared, m, squared.data());
        } else {
            squared_distances(x, columns, d, m, squared.data());
        }
        double nearest = std::numeric_limits<double>::infinity();
        for (long long j = 0; j < m; ++j) nearest = std::min(nearest, squared[j]);
        nearest_squared[k] = nearest;
        if (!fitted) {
            values[k] = 0;
            continue;
        }
        for (long long j = 0; j < m; ++j) {
            const double r = std::sqrt(squared[j]);
            cubed[j] = r * r * r;
        }
        const double sum = surrogate_dot(&model.coefficients[d + 1], cubed.data(), m);
        double tail = model.coefficients[0];
        for (int i = 0; i < d; ++i) tail += model.coefficients[1 + i] * x[i];
        values[k] = sum + tail;
    }
}
