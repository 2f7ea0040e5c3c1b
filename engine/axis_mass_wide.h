// Reinforcement's division on processors with AVX-512, whose divider takes
// eight doubles at a time. Each quotient is the correctly rounded one at any
// width, so the probabilities and cumulative tables are the same bits as
// those of the division two at a time (axis_mass.h). The builds pick no
// instructions for the building machine, so the choice is made at run time.
#ifndef TARVOMEX_ENGINE_AXIS_MASS_WIDE_H
#define TARVOMEX_ENGINE_AXIS_MASS_WIDE_H

#include "search.h"

// GCC and Clang can compile single functions for AVX-512 and ask the
// processor whether it has it. Not on Windows: mingw-w64's compiler cannot
// align the stack for AVX registers it spills there.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && !defined(_WIN32)
#define TARVOMEX_WIDE_DIVISION 1
#else
#define TARVOMEX_WIDE_DIVISION 0
#endif

// Whether reinforcement divides eight at a time: the processor can, and
// engine_allow_wide_division has not ruled it out.
bool wide_division_in_use();

// axis_divide_mass of count (1 to AXES_PER_BLOCK) axes of AXIS_INTERVALS
// intervals each, each by its own sum.
void block_divide_mass_wide(Axis* const* axes, int count, const double* sums);

// block_divide_mass_while_summing for two full blocks of axes of
// AXIS_INTERVALS intervals: the second block's chains of additions run
// while the first block's cumulative tables are built.
void block_divide_mass_wide_while_summing(Axis* const* dividing, const double* dividing_sums,
                                          Axis* const* summing, double* summing_sums);

#endif
