// The initial design: a symmetric Latin hypercube of m = 2 (d + 1) points.
// Each variable's range is cut into m equal slots and each slot holds one
// point; point m - 1 - k is point k mirrored through the cube's centre, so
// the design is balanced about it. Per variable, the first half's slots are a
// random permutation of the lower half's, each flipped to its mirror slot
// with probability one half; points sit at their slots' centres.
//
// The model's linear tail needs [1 X] of full column rank; a design without
// it (two variables' columns equal or opposite, say) is drawn again.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "surrogate_internal.h"

namespace {

// A uniform index in [0, count).
int uniform_index(NormalStream* stream, int count) {
    return static_cast<int>(normal_stream_uniform(stream) * count);
}

std::vector<double> symmetric_latin_hypercube(int d, NormalStream* stream) {
    const int m = 2 * (d + 1);
    const int half = m / 2;
    std::vector<double> points(static_cast<size_t>(m) * d);
    std::vector<int> slots(half);
    for (int i = 0; i < d; ++i) {
        std::iota(slots.begin(), slots.end(), 0);
        // Fisher and Yates, from the end.
        for (int k = half - 1; k > 0; --k) std::swap(slots[k], slots[uniform_index(stream, k + 1)]);
        for (int k = 0; k < half; ++k) {
            int slot = slots[k];
            if (normal_stream_uniform(stream) < 0.5) slot = m - 1 - slot;
            points[static_cast<size_t>(k) * d + i] = (slot + 0.5) / m;
            points[static_cast<size_t>(m - 1 - k) * d + i] = (m - 1 - slot + 0.5) / m;
        }
    }
    return points;
}

}  // namespace

bool surrogate_affinely_independent(const std::vector<double>& points, int d) {
    // Gaussian elimination with partial pivoting on the columns of [1 X]:
    // the rank is d + 1 when every column keeps a pivot.
    const int rows = static_cast<int>(points.size() / std::max(d, 1));
    const int columns = d + 1;
    if (rows < columns) return false;
    std::vector<double> a(static_cast<size_t>(rows) * columns);
    for (int r = 0; r < rows; ++r) {
        a[static_cast<size_t>(r) * columns] = 1;
        for (int i = 0; i < d; ++i) a[static_cast<size_t>(r) * columns + 1 + i] = points[static_cast<size_t>(r) * d + i];
    }
    for (int c = 0; c < columns; ++c) {
        int pivot = c;
        for (int r = c + 1; r < rows; ++r) {
            if (std::fabs(a[static_cast<size_t>(r) * columns + c]) > std::fabs(a[static_cast<size_t>(pivot) * columns + c])) pivot = r;
        }
        // Slot centres are multiples of 1 / (2m): a true dependence leaves
        // rounding noise only.
        if (!(std::fabs(a[static_cast<size_t>(pivot) * columns + c]) > 1e-9)) return false;
        for (int j = 0; j < columns; ++j) std::swap(a[static_cast<size_t>(c) * columns + j], a[static_cast<size_t>(pivot) * columns + j]);
        const double* top = &a[static_cast<size_t>(c) * columns];
        for (int r = c + 1; r < rows; ++r) {
            double* row = &a[static_cast<size_t>(r) * columns];
            const double factor = row[c] / top[c];
            for (int j = c; j < columns; ++j) row[j] -= factor * top[j];
        }
    }
    return true;
}

std::vector<double> surrogate_initial_design(int d, NormalStream* stream) {
    // One variable: the slots of the lower half are distinct, so every draw
    // is full rank; more variables fail rarely, and a thousand draws in a row
    // not at all in practice. The last draw is kept regardless: the fit then
    // refuses a singular system and the model waits for more points.
    std::vector<double> points;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        points = symmetric_latin_hypercube(d, stream);
        if (surrogate_affinely_independent(points, d)) break;
    }
    return points;
}
