// B and D from C = B D^2 B^T, the one O(n^3) step: cmaes_tell calls it only
// when enough evaluations have passed since the last one for C to have
// moved noticeably (lambda / (c1 + cmu) / n / 10 of them).
//
// Eigen's scalar code path (no SIMD, no threads: see CMakeLists.txt) adds up
// in the same order on every platform, and its symmetric solver needs only
// + - * / and sqrt, so B and D are the same bits everywhere.
#if !defined(EIGEN_DONT_VECTORIZE) || !defined(EIGEN_DONT_PARALLELIZE)
#error "decompose.cpp must be built with EIGEN_DONT_VECTORIZE and EIGEN_DONT_PARALLELIZE"
#endif

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "cmaes_internal.h"

void cmaes_decompose(CmaesState* state) {
    const int n = state->settings.dimension;
    state->decomposed_at = state->run_evaluations;
    if (state->settings.diagonal) {
        for (int i = 0; i < n; ++i) state->axis_lengths[i] = std::sqrt(std::max(0.0, state->covariance[i]));
        return;
    }
    // C is exactly symmetric, so its row-major entries read column-major
    // are C itself: no copy.
    const Eigen::Map<const Eigen::MatrixXd> c(state->covariance.data(), n, n);
    if (!c.allFinite()) return;  // the stop test ends this run
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(c, Eigen::ComputeEigenvectors);
    if (solver.info() != Eigen::Success) return;  // keep the last good B and D
    const Eigen::VectorXd& values = solver.eigenvalues();
    const Eigen::MatrixXd& vectors = solver.eigenvectors();

    // Ascending eigenvalues, ties in the solver's order; each eigenvector's
    // largest component positive, so that B does not depend on the solver's
    // choice of sign.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&values](int a, int b) { return values(a) < values(b); });
    // Stored as the rows of B^T, each copied from one contiguous column.
    for (int k = 0; k < n; ++k) {
        const int source = order[k];
        const double* column = vectors.data() + static_cast<size_t>(source) * n;
        int largest = 0;
        for (int i = 1; i < n; ++i) {
            if (std::fabs(column[i]) > std::fabs(column[largest])) largest = i;
        }
        const double sign = column[largest] < 0 ? -1.0 : 1.0;
        double* row = state->eigenvectors.data() + static_cast<size_t>(k) * n;
        for (int i = 0; i < n; ++i) row[i] = sign * column[i];
        state->axis_lengths[k] = std::sqrt(std::max(0.0, values(source)));
    }
}
