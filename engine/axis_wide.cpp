// The AVX-512 versions of the hottest axis operations (axis_wide.h). Only
// the functions marked WIDE are compiled for AVX-512, and they run only on
// processors that have it; the rest of the engine keeps the instructions of
// every x86-64 processor.
#include "axis_wide.h"

#include <cstddef>
#include <cstdint>

#include "axis_lookup.h"
#include "axis_mass.h"
#include "random_stream.h"

namespace {
// engine_allow_avx512's setting; the tests turn it off to compare.
int avx512_allowed = 1;
}

#if TARVOMEX_AXIS_WIDE
#include <immintrin.h>

#define WIDE __attribute__((target("avx512f")))

namespace {

bool processor_has_avx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}

// values[0 .. 19] / divisor, in three divisions of 8, 8 and 4 quotients.
WIDE inline void divide_twenty(double* values, double divisor) {
    static_assert(AXIS_INTERVALS == 20, "the divisions cover 8 + 8 + 4 values");
    const __m512d eight = _mm512_set1_pd(divisor);
    _mm512_storeu_pd(values, _mm512_div_pd(_mm512_loadu_pd(values), eight));
    _mm512_storeu_pd(values + 8, _mm512_div_pd(_mm512_loadu_pd(values + 8), eight));
    const __m256d four = _mm256_set1_pd(divisor);
    _mm256_storeu_pd(values + 16, _mm256_div_pd(_mm256_loadu_pd(values + 16), four));
}

// axis_divide_mass of COUNT axes: the divisions, then the cumulative tables
// side by side.
template <int COUNT>
WIDE void divide_block(Axis* const* axes, const double* sums) {
    for (int b = 0; b < COUNT; ++b) divide_twenty(axes[b]->probabilities, sums[b]);
    BlockAccumulator<COUNT> accumulator(axes);
    for_each_index<AXIS_INTERVALS - 1>(AXIS_INTERVALS - 1, [&](int j) { accumulator.add(j); });
}

// first_index_above for a table of AXIS_INTERVALS = 20 entries: each
// comparison gives one bit per entry. The last four entries are loaded
// under a mask, so that nothing past the table is read. The comparison is
// the ordered one of the scan, false for NaN.
WIDE inline int first_index_above_of_twenty_wide(const double* values, double x) {
    static_assert(AXIS_INTERVALS == 20, "the comparisons cover 8 + 8 + 4 entries");
    const __m512d limit = _mm512_set1_pd(x);
    const unsigned low = _mm512_cmp_pd_mask(_mm512_loadu_pd(values), limit, _CMP_GT_OS);
    const unsigned middle = _mm512_cmp_pd_mask(_mm512_loadu_pd(values + 8), limit, _CMP_GT_OS);
    const unsigned high =
        _mm512_cmp_pd_mask(_mm512_maskz_loadu_pd(0x0F, values + 16), limit, _CMP_GT_OS) & 0x0Fu;
    const unsigned above = low | middle << 8 | high << 16;
    return above != 0 ? __builtin_ctz(above) : AXIS_INTERVALS;
}

// The generator's constants of 1 to 8 steps: j + 1 steps from a state s
// give multiplier[j] * s + increment[j], modulo 2^32.
struct GeneratorJumps {
    uint32_t multiplier[8];
    uint32_t increment[8];
};

GeneratorJumps generator_jumps() {
    GeneratorJumps jumps;
    uint32_t multiplier = 1;
    uint32_t increment = 0;
    for (int j = 0; j < 8; ++j) {
        multiplier = multiplier * RANDOM_STREAM_MULTIPLIER;
        increment = increment * RANDOM_STREAM_MULTIPLIER + RANDOM_STREAM_INCREMENT;
        jumps.multiplier[j] = multiplier;
        jumps.increment[j] = increment;
    }
    return jumps;
}

WIDE inline __m256i load_eight(const uint32_t* values) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
}

WIDE inline int axis_interval_holding_wide(const Axis* axis, double x) {
    const int n = axis->interval_count;
    const int j = n == AXIS_INTERVALS ? first_index_above_of_twenty_wide(axis->edges, x)
                                      : first_index_above_scanned(axis->edges, n, x);
    return axis_interval_of(j);
}

WIDE inline double axis_value_for_wide(const Axis* axis, double u) {
    const int n = axis->interval_count;
    const int i = n == AXIS_INTERVALS ? first_index_above_of_twenty_wide(axis->cumulative, u)
                                      : first_index_above_scanned(axis->cumulative, n, u);
    return axis_value_in_interval(axis, u, i);
}

}  // namespace

bool axis_wide_in_use() {
    static const bool available = processor_has_avx512();
    return available && avx512_allowed != 0;
}

WIDE void scale_block_wide(Axis* const* axes, int count, const double* x) {
    for (int b = 0; b < count; ++b) {
        axis_scale_around(axes[b], axis_interval_holding_wide(axes[b], x[b]));
    }
}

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

template <int SUMMING>
WIDE void divide_block_while_summing(Axis* const* dividing, const double* dividing_sums,
                                     Axis* const* summing, double* summing_sums) {
    for (int b = 0; b < AXES_PER_BLOCK; ++b) {
        divide_twenty(dividing[b]->probabilities, dividing_sums[b]);
    }
    BlockAccumulator<AXES_PER_BLOCK> accumulator(dividing);
    BlockSummer<SUMMING> summer(summing);
    for_each_index<AXIS_INTERVALS - 1>(AXIS_INTERVALS - 1, [&](int j) {
        accumulator.add(j);
        summer.add(j);
    });
    summer.add(AXIS_INTERVALS - 1);
    summer.store(summing_sums);
}

void block_divide_mass_wide_while_summing(Axis* const* dividing, const double* dividing_sums,
                                          Axis* const* summing, int summing_count,
                                          double* summing_sums) {
    switch (summing_count) {
        case 4:
            divide_block_while_summing<4>(dividing, dividing_sums, summing, summing_sums);
            break;
        case 3:
            divide_block_while_summing<3>(dividing, dividing_sums, summing, summing_sums);
            break;
        case 2:
            divide_block_while_summing<2>(dividing, dividing_sums, summing, summing_sums);
            break;
        case 1:
            divide_block_while_summing<1>(dividing, dividing_sums, summing, summing_sums);
            break;
        default: break;
    }
}

// The generator is one chain of multiplications, a step waiting on the one
// before. Eight states at a time, each the jump of 1 to 8 steps from the
// state before them, and then eight steps on from those, make the chain
// eight times shorter; the arithmetic modulo 2^32 is exact, so the values
// are the generator's own.
WIDE void draw_variates_wide(RandomStream* generator, std::size_t total, double* variates) {
    static const GeneratorJumps jumps = generator_jumps();
    const __m256i jump_eight_multiplier = _mm256_set1_epi32(static_cast<int>(jumps.multiplier[7]));
    const __m256i jump_eight_increment = _mm256_set1_epi32(static_cast<int>(jumps.increment[7]));
    const __m256i value_mask = _mm256_set1_epi32(0x7FFF);
    const __m512d largest = _mm512_set1_pd(RANDOM_STREAM_MAX);
    const __m256i start = _mm256_set1_epi32(static_cast<int>(generator->state));
    __m256i states = _mm256_add_epi32(_mm256_mullo_epi32(start, load_eight(jumps.multiplier)),
                                      load_eight(jumps.increment));
    std::size_t v = 0;
    for (; v + 8 <= total; v += 8) {
        const __m256i values = _mm256_and_si256(_mm256_srli_epi32(states, 16), value_mask);
        // The masked conversion, with every lane kept, spares GCC 12 a false
        // warning about the unmasked one's undefined start value.
        const __m512d doubles = _mm512_maskz_cvtepi32_pd(0xFF, values);
        _mm512_storeu_pd(variates + v, _mm512_div_pd(doubles, largest));
        generator->state = static_cast<uint32_t>(_mm256_extract_epi32(states, 7));
        states = _mm256_add_epi32(_mm256_mullo_epi32(states, jump_eight_multiplier),
                                  jump_eight_increment);
    }
    for (; v < total; ++v) variates[v] = random_stream_unit(random_stream_next(generator));
}

WIDE void place_variates_wide(Axis* const* axes, int n, int count, double* points) {
    for (int i = 0; i < n; ++i) {
        const Axis* axis = axes[i];
        for (int k = 0; k < count; ++k) {
            double& value = points[static_cast<std::size_t>(k) * n + i];
            value = axis_value_for_wide(axis, value);
        }
    }
}

#else

bool axis_wide_in_use() { return false; }
void scale_block_wide(Axis* const*, int, const double*) {}
void block_divide_mass_wide(Axis* const*, int, const double*) {}
void block_divide_mass_wide_while_summing(Axis* const*, const double*, Axis* const*, int,
                                          double*) {}
void draw_variates_wide(RandomStream*, std::size_t, double*) {}
void place_variates_wide(Axis* const*, int, int, double*) {}

#endif

int engine_allow_avx512(int allow) {
    avx512_allowed = allow != 0 ? 1 : 0;
    return axis_wide_in_use() ? 1 : 0;
}
