// Interval lookups on an axis, inline for the draw and reinforcement loops.
// Both scan an ascending table from the left for the first entry above a
// value; the scan's stopping point varies from call to call, so a loop that
// exits early mispredicts on almost every call. Comparing the whole table
// at once and taking the first set bit gives the same index without that
// guess, for any table: unordered entries and NaN included.
#ifndef TARVOMEX_ENGINE_AXIS_LOOKUP_H
#define TARVOMEX_ENGINE_AXIS_LOOKUP_H

#include <cstdint>

#include "search.h"

#if defined(__SSE2__) && defined(__GNUC__)
#include <emmintrin.h>
#define TARVOMEX_WHOLE_TABLE_COMPARE 1
#endif

// First j in [0, n) with values[j] > x, or n when there is none: where a scan
// from 0 that goes on while values[j] is not greater than x stops.
inline int first_index_above_scanned(const double* values, int n, double x) {
    int j = 0;
    while (j < n && !(values[j] > x)) ++j;
    return j;
}

#if TARVOMEX_WHOLE_TABLE_COMPARE
// Two entries from a table; LOAD is aligned or unaligned. The engine's tables
// come from the allocator and so are 16-byte aligned, and an aligned load
// can be folded into the comparison itself.
struct AlignedPairs {
    static __m128d load(const double* values) { return _mm_load_pd(values); }
};
struct UnalignedPairs {
    static __m128d load(const double* values) { return _mm_loadu_pd(values); }
};

// Comparisons of pairs j and j + 1 (entries 2j to 2j + 3) with x, narrowed
// from four 64-bit results to four 16-bit ones, two per entry.
template <typename Pairs>
inline __m128i above_of_four(const double* values, __m128d limit) {
    return _mm_packs_epi32(_mm_castpd_si128(_mm_cmpgt_pd(Pairs::load(values), limit)),
                           _mm_castpd_si128(_mm_cmpgt_pd(Pairs::load(values + 2), limit)));
}

// first_index_above for a table of AXIS_INTERVALS = 20 entries: each
// comparison result is narrowed to two bits of a mask, so that one mask
// extraction serves eight entries; the first set pair of bits gives the
// index. The comparison is an ordered one, false for NaN as in the scan.
template <typename Pairs>
inline int first_index_above_of_twenty(const double* values, double x) {
    static_assert(AXIS_INTERVALS == 20, "the masks cover 8 + 8 + 4 entries");
    const __m128d limit = _mm_set1_pd(x);
    const unsigned low = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_packs_epi16(above_of_four<Pairs>(values, limit), above_of_four<Pairs>(values + 4, limit))));
    const unsigned middle = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(
        above_of_four<Pairs>(values + 8, limit), above_of_four<Pairs>(values + 12, limit))));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_packs_epi16(above_of_four<Pairs>(values + 16, limit), _mm_setzero_si128())));
    const uint64_t above = static_cast<uint64_t>(low) | static_cast<uint64_t>(middle) << 16 |
                           static_cast<uint64_t>(high) << 32;
    return above != 0 ? __builtin_ctzll(above) / 2 : AXIS_INTERVALS;
}
#endif

inline int first_index_above(const double* values, int n, double x) {
#if TARVOMEX_WHOLE_TABLE_COMPARE
    // Every axis the engine builds has AXIS_INTERVALS intervals.
    if (n == AXIS_INTERVALS) {
        if (reinterpret_cast<uintptr_t>(values) % alignof(__m128d) == 0) {
            return first_index_above_of_twenty<AlignedPairs>(values, x);
        }
        return first_index_above_of_twenty<UnalignedPairs>(values, x);
    }
#endif
    return first_index_above_scanned(values, n, x);
}

// The interval that ends at the first edge above a value; a value below the
// first edge counts as in interval 0.
inline int axis_interval_of(int first_edge_above) {
    return first_edge_above == 0 ? 0 : first_edge_above - 1;
}

// Index of the interval that holds x; values below the first edge count as
// interval 0, values at or past the last edge as the last interval.
inline int axis_interval_holding(const Axis* axis, double x) {
    return axis_interval_of(first_index_above(axis->edges, axis->interval_count, x));
}

// The value of the axis for the uniform variate u, given the first index i
// of its cumulative table above u.
inline double axis_value_in_interval(const Axis* axis, double u, int i) {
    const int n = axis->interval_count;
    const double* edges = axis->edges;
    if (i == 0) return edges[0];
    const double left = edges[i - 1];
    const double right = (i == n) ? axis->upper : edges[i];
    // The leftover mass scales the width directly, so a draw lands in the
    // leading share of its interval.
    return left + (u - axis->cumulative[i - 1]) * (right - left);
}

// The value of the axis for the uniform variate u.
inline double axis_value_for(const Axis* axis, double u) {
    return axis_value_in_interval(axis, u,
                                  first_index_above(axis->cumulative, axis->interval_count, u));
}

#endif
