// A process-wide stream of the generator (random_stream.h), for code that
// draws outside a search; searches draw from their own.
#include "random_stream.h"
#include "search.h"

namespace {
RandomStream process_stream = {1};
}

int random_seed(int32_t seed) {
    random_stream_seed(&process_stream, seed);
    return 1;
}

int random_next() { return random_stream_next(&process_stream); }

double random_unit() { return random_stream_unit(random_stream_next(&process_stream)); }

uint32_t random_state() { return process_stream.state; }

int random_restore(uint32_t state) {
    process_stream.state = state;
    return 1;
}
