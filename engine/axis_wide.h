// The axis operations that take most of a search's own time, in versions
// for processors with AVX-512: reinforcement's division eight at a time
// instead of two, a draw's variates eight at a time, and the interval
// lookups of draws and reinforcement in three comparisons instead of ten.
// Each quotient is the correctly rounded one at any width, each generator
// value the exact one and each comparison the same ordered one, so the
// tables and the points are the same bits as those of the versions every
// x86-64 processor runs (axis_mass.h, axis_lookup.h, random_stream.h). The
// builds pick no instructions for the building machine, so the choice is
// made at run time.
#ifndef TARVOMEX_ENGINE_AXIS_WIDE_H
#define TARVOMEX_ENGINE_AXIS_WIDE_H

#include <cstddef>

#include "search.h"

// GCC and Clang can compile single functions for AVX-512 and ask the
// processor whether it has it. Not on Windows: mingw-w64's compiler cannot
// align the stack for AVX registers it spills there.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && !defined(_WIN32)
#define TARVOMEX_AXIS_WIDE 1
#else
#define TARVOMEX_AXIS_WIDE 0
#endif

// Whether the AVX-512 versions run: the processor has AVX-512 and
// engine_allow_avx512 has not ruled it out.
bool axis_wide_in_use();

// axis_scale_around of each of count axes, around the interval holding its
// coordinate x[b].
void scale_block_wide(Axis* const* axes, int count, const double* x);

// axis_divide_mass of count (1 to AXES_PER_BLOCK) axes of AXIS_INTERVALS
// intervals each, each by its own sum.
void block_divide_mass_wide(Axis* const* axes, int count, const double* sums);

// block_divide_mass_while_summing for a full block of axes of
// AXIS_INTERVALS intervals and a block of summing_count (1 to
// AXES_PER_BLOCK) such axes: the second block's chains of additions run
// while the first block's cumulative tables are built.
void block_divide_mass_wide_while_summing(Axis* const* dividing, const double* dividing_sums,
                                          Axis* const* summing, int summing_count,
                                          double* summing_sums);

// total uniform variates from the generator, as random_stream_unit of
// random_stream_next gives them one after the other, eight at a time; the
// generator ends as it would after total steps.
void draw_variates_wide(RandomStream* generator, std::size_t total, double* variates);

// Replaces each of the count * n variates at points (point k's coordinate i
// at k * n + i) with axis i's value for it, as axis_value_for gives it.
void place_variates_wide(Axis* const* axes, int n, int count, double* points);

#endif
