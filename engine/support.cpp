// Helpers shared by every stage: point copies, vector printing, allocation
// and the two fatal exits.
#include <cstdio>
#include <cstdlib>

#include "search.h"
#include "work_array.h"

// Copies nothing when n is zero or negative; destination must already have room for n doubles.
int copy_vector(int n, const double* source, double* destination) {
    for (int i = 0; i < n; ++i) destination[i] = source[i];
    return 1;
}

int print_vector(int n, const double* values) {
    for (int i = 0; i < n; ++i) std::printf("%g\t", values[i]);
    return 1;
}

void fatal_out_of_memory() {
    std::printf("Memory not available.  Terminating\n");
    std::fflush(stdout);
    // exit does not unwind the stack, so WorkArray destructors in the callers do not run.
    std::exit(1);
}

void fatal_error(const char* text) {
    std::printf("Fatal error..\n%s.  Terminating\n", text);
    std::fflush(stdout);
    std::exit(1);
}

void* allocate_zeroed(std::size_t count, std::size_t size) {
    // calloc may return null for a zero-size request, which the check below would take for
    // exhausted memory.
    void* block = std::calloc(count == 0 ? 1 : count, size);
    if (block == nullptr) fatal_out_of_memory();
    return block;
}

// Copying is deleted, so no second WorkArray frees the same block.
WorkArray::~WorkArray() { std::free(data_); }
