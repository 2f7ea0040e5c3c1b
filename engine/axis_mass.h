// Renormalisation of an axis's probabilities, shared by reinforcement and
// refinement. This is the engine's hottest code: reinforcement runs it on
// every axis after every batch of draws.
//
// Its sum and its cumulative table are each a chain of additions in index
// order, every addition waiting on the one before, and the order is what
// fixes the result. A single chain keeps the processor mostly idle, and the
// next axis's chain cannot start early enough to fill the gaps, so the block
// versions below walk several axes' chains side by side, one index at a
// time: each axis still gets exactly its own additions in its own order.
#ifndef TARVOMEX_ENGINE_AXIS_MASS_H
#define TARVOMEX_ENGINE_AXIS_MASS_H

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "search.h"

// Reinforcement's factors: the interval holding the best coordinate, and
// each of its neighbours.
constexpr double CENTRE_FACTOR = 1.2;
constexpr double NEIGHBOUR_FACTOR = 1.19;

// Scales interval k by the centre factor and its neighbours by the
// neighbour factor.
inline void axis_scale_around(Axis* axis, int k) {
    const int n = axis->interval_count;
    double* probabilities = axis->probabilities;
    if (k > 0) probabilities[k - 1] = probabilities[k - 1] * NEIGHBOUR_FACTOR;
    probabilities[k] = probabilities[k] * CENTRE_FACTOR;
    if (k < n - 1) probabilities[k + 1] = probabilities[k + 1] * NEIGHBOUR_FACTOR;
}

// Axes renormalised side by side.
constexpr int AXES_PER_BLOCK = 4;

// Calls body(j) for j = 0 .. count - 1, in order. Every axis the engine
// builds has AXIS_INTERVALS intervals, so the loops over them nearly always
// run a known number of times, FIXED; that case gets a loop of fixed length,
// unrolled, which spares the loop's own counting and branching.
template <int FIXED, typename Body>
inline void for_each_index(int count, Body&& body) {
    if (count == FIXED) {
#if defined(__GNUC__)
#pragma GCC unroll 32
#endif
        for (int j = 0; j < FIXED; ++j) body(j);
    } else {
        for (int j = 0; j < count; ++j) body(j);
    }
}

// Sum of the probabilities, added in index order from 0.
inline double axis_total_mass(const Axis* axis) {
    const double* probabilities = axis->probabilities;
    double sum = 0.0;
    for_each_index<AXIS_INTERVALS>(axis->interval_count, [&](int j) { sum += probabilities[j]; });
    return sum;
}

// Divides every probability by sum. The divisions are independent of one
// another, so they have a loop of their own that the compiler can pair up.
inline void axis_divide_probabilities(Axis* axis, double sum) {
    double* probabilities = axis->probabilities;
    for_each_index<AXIS_INTERVALS>(axis->interval_count,
                                   [&](int j) { probabilities[j] = probabilities[j] / sum; });
}

// Rebuilds cumulative[1..n-1] from the probabilities; cumulative[0] stays as
// it is. The running total stays in a register instead of going through
// memory at every step; it is the same chain of additions,
// cumulative[j] + probabilities[j], in the same order.
inline void axis_rebuild_cumulative(Axis* axis) {
    const int n = axis->interval_count;
    const double* __restrict probabilities = axis->probabilities;
    double* __restrict cumulative = axis->cumulative;
    if (n < 1) return;
    double running = cumulative[0];
    for_each_index<AXIS_INTERVALS - 1>(n - 1, [&](int j) {
        running = running + probabilities[j];
        cumulative[j + 1] = running;
    });
}

// Divides every probability by sum and rebuilds the cumulative table from the
// divided values.
inline void axis_divide_mass(Axis* axis, double sum) {
    axis_divide_probabilities(axis, sum);
    axis_rebuild_cumulative(axis);
}

// Whether a block's axes all have the same number of intervals, which the
// side-by-side walks need.
inline bool axes_share_interval_count(Axis* const* axes, int count) {
    for (int b = 1; b < count; ++b) {
        if (axes[b]->interval_count != axes[0]->interval_count) return false;
    }
    return true;
}

// The sums of COUNT axes with a common interval count, one index at a time:
// each is axis_total_mass's chain of additions.
template <int COUNT>
class BlockSummer {
public:
    explicit BlockSummer(Axis* const* axes) {
        for (int b = 0; b < COUNT; ++b) {
            probabilities_[b] = axes[b]->probabilities;
            running_[b] = 0.0;
        }
    }
    void add(int j) {
        for (int b = 0; b < COUNT; ++b) running_[b] += probabilities_[b][j];
    }
    void store(double* sums) const {
        for (int b = 0; b < COUNT; ++b) sums[b] = running_[b];
    }

private:
    const double* probabilities_[COUNT];
    double running_[COUNT];  // local, so that the sums stay in registers
};

// The cumulative tables of COUNT axes with a common interval count, rebuilt
// from their probabilities one index at a time: each is
// axis_rebuild_cumulative's chain of additions.
template <int COUNT>
class BlockAccumulator {
public:
    explicit BlockAccumulator(Axis* const* axes) {
        for (int b = 0; b < COUNT; ++b) {
            probabilities_[b] = axes[b]->probabilities;
            cumulative_[b] = axes[b]->cumulative;
            running_[b] = cumulative_[b][0];
        }
    }
    // cumulative[j + 1] = cumulative[j] + probabilities[j], for j + 1 < n.
    void add(int j) {
        for (int b = 0; b < COUNT; ++b) {
            running_[b] = running_[b] + probabilities_[b][j];
            cumulative_[b][j + 1] = running_[b];
        }
    }

private:
    const double* probabilities_[COUNT];
    double* cumulative_[COUNT];
    double running_[COUNT];
};

// axis_total_mass of COUNT axes with a common interval count.
template <int COUNT>
inline void block_total_mass(Axis* const* axes, double* sums) {
    BlockSummer<COUNT> summer(axes);
    for_each_index<AXIS_INTERVALS>(axes[0]->interval_count, [&](int j) { summer.add(j); });
    summer.store(sums);
}

inline void block_total_mass(Axis* const* axes, int count, double* sums) {
    static_assert(AXES_PER_BLOCK == 4, "one case per block size");
    switch (count) {
        case 4: block_total_mass<4>(axes, sums); break;
        case 3: block_total_mass<3>(axes, sums); break;
        case 2: block_total_mass<2>(axes, sums); break;
        case 1: block_total_mass<1>(axes, sums); break;
        default: break;
    }
}

#if defined(__GNUC__)
// Two doubles in one register: their division is two correctly rounded
// divisions, the same as one at a time, but takes the divider only about as
// long as one.
typedef double DoublePair __attribute__((vector_size(16)));

// Whether a block can be divided in pairs: a common, even interval count of
// at least 2.
inline bool block_divides_in_pairs(Axis* const* axes, int count) {
    return axes_share_interval_count(axes, count) && axes[0]->interval_count % 2 == 0 &&
           axes[0]->interval_count >= 2;
}

// The running total of a cumulative table being rebuilt from quotients that
// come out of the divider in pairs. With SSE2 the total stays in the low lane
// of a vector register, next to the quotients, so that adding a pair's two
// lanes in turn takes no moves between registers; the additions are the same
// scalar ones, in the same order.
class RunningTotal {
public:
    explicit RunningTotal(double start = 0.0) : total_(make(start)) {}

    // total + pair[0], stored at out[0]; then that + pair[1], at out[1].
    void add_pair(DoublePair pair, double* out) {
#if defined(__SSE2__)
        const __m128d values = to_sse(pair);
        total_ = _mm_add_sd(total_, values);
        _mm_store_sd(out, total_);
        total_ = _mm_add_sd(total_, _mm_unpackhi_pd(values, values));
        _mm_store_sd(out + 1, total_);
#else
        total_ = total_ + pair[0];
        out[0] = total_;
        total_ = total_ + pair[1];
        out[1] = total_;
#endif
    }

    // total + pair[0], stored at out[0].
    void add_first(DoublePair pair, double* out) {
#if defined(__SSE2__)
        total_ = _mm_add_sd(total_, to_sse(pair));
        _mm_store_sd(out, total_);
#else
        total_ = total_ + pair[0];
        out[0] = total_;
#endif
    }

private:
#if defined(__SSE2__)
    static __m128d make(double value) { return _mm_set_sd(value); }
    static __m128d to_sse(DoublePair pair) {
        __m128d values;
        std::memcpy(&values, &pair, sizeof values);
        return values;
    }
    __m128d total_;
#else
    static double make(double value) { return value; }
    double total_;
#endif
};

// axis_divide_mass of COUNT axes with a common, even interval count n, each
// by its own sum, two indices at a time. The divider is the bottleneck here,
// so each axis's running total is built as its quotients come out, and the
// axes' divisions and additions interleave.
template <int COUNT>
class BlockDivider {
public:
    BlockDivider(Axis* const* axes, const double* sums) : n_(axes[0]->interval_count) {
        for (int b = 0; b < COUNT; ++b) {
            probabilities_[b] = axes[b]->probabilities;
            cumulative_[b] = axes[b]->cumulative;
            running_[b] = RunningTotal(cumulative_[b][0]);
            divisor_[b] = DoublePair{sums[b], sums[b]};
        }
    }
    // Indices j and j + 1, j even and j + 2 < n:
    // cumulative[j + 1] = cumulative[j] + probabilities[j], and so on.
    void divide_pair(int j) {
        for (int b = 0; b < COUNT; ++b) running_[b].add_pair(divide(b, j), cumulative_[b] + j + 1);
    }
    // The last two indices, n - 2 and n - 1: the table ends at n - 1.
    void divide_last_pair() {
        for (int b = 0; b < COUNT; ++b) {
            running_[b].add_first(divide(b, n_ - 2), cumulative_[b] + n_ - 1);
        }
    }
    // Divides every pair of an axis, two at a time.
    void divide_all() {
        for_each_index<AXIS_INTERVALS / 2 - 1>(n_ / 2 - 1, [&](int pair) { divide_pair(2 * pair); });
        divide_last_pair();
    }

private:
    DoublePair divide(int b, int j) {
        DoublePair quotient;
        std::memcpy(&quotient, probabilities_[b] + j, sizeof quotient);
        quotient = quotient / divisor_[b];
        std::memcpy(probabilities_[b] + j, &quotient, sizeof quotient);
        return quotient;
    }

    int n_;
    double* probabilities_[COUNT];
    double* cumulative_[COUNT];
    RunningTotal running_[COUNT];
    DoublePair divisor_[COUNT];
};

template <int COUNT>
inline void block_divide_mass(Axis* const* axes, const double* sums) {
    BlockDivider<COUNT> divider(axes, sums);
    divider.divide_all();
}

inline void block_divide_mass(Axis* const* axes, int count, const double* sums) {
    static_assert(AXES_PER_BLOCK == 4, "one case per block size");
    switch (count) {
        case 4: block_divide_mass<4>(axes, sums); break;
        case 3: block_divide_mass<3>(axes, sums); break;
        case 2: block_divide_mass<2>(axes, sums); break;
        case 1: block_divide_mass<1>(axes, sums); break;
        default: break;
    }
}

// block_divide_mass of one full block and block_total_mass of another with
// the same interval count, in one loop: the second block's chains of
// additions run while the divider works on the first.
inline void block_divide_mass_while_summing(Axis* const* dividing, const double* dividing_sums,
                                            Axis* const* summing, double* summing_sums) {
    BlockDivider<AXES_PER_BLOCK> divider(dividing, dividing_sums);
    BlockSummer<AXES_PER_BLOCK> summer(summing);
    const int n = dividing[0]->interval_count;
    for_each_index<AXIS_INTERVALS / 2 - 1>(n / 2 - 1, [&](int pair) {
        divider.divide_pair(2 * pair);
        summer.add(2 * pair);
        summer.add(2 * pair + 1);
    });
    divider.divide_last_pair();
    summer.add(n - 2);
    summer.add(n - 1);
    summer.store(summing_sums);
}
#else
inline bool block_divides_in_pairs(Axis* const*, int) { return false; }
inline void block_divide_mass(Axis* const*, int, const double*) {}
inline void block_divide_mass_while_summing(Axis* const*, const double*, Axis* const*, double*) {}
#endif

#endif
