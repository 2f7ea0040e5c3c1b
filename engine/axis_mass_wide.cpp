// Division eight at a time (axis_mass_wide.h). Only the functions marked
// WIDE are compiled for AVX-512, and they run only on processors that have
// it; the rest of the engine keeps the instructions of every x86-64
// processor.
#include "axis_mass_wide.h"

#include "axis_mass.h"

namespace {
// Holds 0 or 1 and can only rule wide division out: a 1 has no effect on a processor without
// AVX-512.
int wide_division_allowed = 1;
}

#if TARVOMEX_WIDE_DIVISION
#include <immintrin.h>

#define WIDE __attribute__((target("avx512f")))

namespace {

bool processor_divides_wide() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}

// values[0 .. 19] / divisor, in three divisions of 8, 8 and 4 quotients.
WIDE inline void divide_twenty(double* values, double divisor) {
    static_assert(AXIS_INTERVALS == 20, "the divisions cover 8 + 8 + 4 values");
    const __m512d eight = _mm512_set1_pd(divisor);
    _mm512_storeu_pd(values, _mm512_div_pd(_mm512_loadu_pd(values), eight));
    _mm512_storeu_pd(values + 8, _mm512_div_pd(_mm512_loadu_pd(values + 8), eight));
    // A third load of eight would reach values[23], past the 20 entries, so the rest goes through
    // a 256-bit register.
    const __m256d four = _mm256_set1_pd(divisor);
    _mm256_storeu_pd(values + 16, _mm256_div_pd(_mm256_loadu_pd(values + 16), four));
}

template <int COUNT>
WIDE void divide_block(Axis* const* axes, const double* sums) {
    // The divisions come first because the cumulative tables are built from the divided
    // probabilities.
    for (int b = 0; b < COUNT; ++b) divide_twenty(axes[b]->probabilities, sums[b]);
    BlockAccumulator<COUNT> accumulator(axes);
    for_each_index<AXIS_INTERVALS - 1>(AXIS_INTERVALS - 1, [&](int j) { accumulator.add(j); });
}

}  // namespace

bool wide_division_in_use() {
    // The processor is asked once, at the first call; the setting is read again at each call, so a
    // change takes effect at the next one.
    static const bool available = processor_divides_wide();
    return available && wide_division_allowed != 0;
}

// Turns the run-time count into a template argument; a count outside 1 to 4 leaves the axes
// untouched. Call it only when wide_division_in_use() holds, since nothing here checks the
// processor.
void block_divide_mass_wide(Axis* const* axes, int count, const double* sums) {
    static_assert(AXES_PER_BLOCK == 4, "one case per block size");
    switch (count) {
        case 4: divide_block<4>(axes, sums); break;
        case 3: divide_block<3>(axes, sums); break;
        case 2: divide_block<2>(axes, sums); break;
        case 1: divide_block<1>(axes, sums); break;
        default: break;
    }
}

WIDE void block_divide_mass_wide_while_summing(Axis* const* dividing, const double* dividing_sums,
                                               Axis* const* summing, double* summing_sums) {
    for (int b = 0; b < AXES_PER_BLOCK; ++b) {
        divide_twenty(dividing[b]->probabilities, dividing_sums[b]);
    }
    BlockAccumulator<AXES_PER_BLOCK> accumulator(dividing);
    BlockSummer<AXES_PER_BLOCK> summer(summing);
    for_each_index<AXIS_INTERVALS - 1>(AXIS_INTERVALS - 1, [&](int j) {
        accumulator.add(j);
        summer.add(j);
    });
    // The shared loop stops one index short of the end, which is enough for the cumulative tables,
    // but a full sum also needs entry 19.
    summer.add(AXIS_INTERVALS - 1);
    summer.store(summing_sums);
}

#else

bool wide_division_in_use() { return false; }
void block_divide_mass_wide(Axis* const*, int, const double*) {}
void block_divide_mass_wide_while_summing(Axis* const*, const double*, Axis* const*, double*) {}

#endif

// Any nonzero allow counts as 1. The result tells whether wide division will really run, so
// allowing it can still return 0.
int engine_allow_wide_division(int allow) {
    wide_division_allowed = allow != 0 ? 1 : 0;
    return wide_division_in_use() ? 1 : 0;
}
