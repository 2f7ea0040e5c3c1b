// Gram-Schmidt on the rows of a square matrix, in place: the field check and
// the CMA-ES tests each turn their problems by such a matrix, from different
// entries, and orthonormalise them the same way.
#ifndef TARVOMEX_BENCH_CMAES_ORTHONORMAL_ROWS_H
#define TARVOMEX_BENCH_CMAES_ORTHONORMAL_ROWS_H

#include <cmath>
#include <cstddef>
#include <vector>

// q is n x n, row-major.
inline void orthonormalise_rows(std::vector<double>* q, int n) {
    for (int r = 0; r < n; ++r) {
        double* row = &(*q)[static_cast<size_t>(r) * n];
        for (int p = 0; p < r; ++p) {
            const double* prev = &(*q)[static_cast<size_t>(p) * n];
            double dot = 0;
            for (int i = 0; i < n; ++i) dot += row[i] * prev[i];
            for (int i = 0; i < n; ++i) row[i] -= dot * prev[i];
        }
        double norm = 0;
        for (int i = 0; i < n; ++i) norm += row[i] * row[i];
        norm = std::sqrt(norm);
        for (int i = 0; i < n; ++i) row[i] /= norm;
    }
}

#endif
