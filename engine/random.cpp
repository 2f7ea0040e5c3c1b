// The process-wide pseudo-random generator (random_stream.h).
#include "random_stream.h"
#include "search.h"

int random_seed(int32_t seed) {
    random_stream_seed(seed);
    return 1;
}

int random_next() { return random_stream_next(); }

double random_unit() { return random_stream_unit(random_stream_next()); }

uint32_t random_state() { return random_stream_state; }

int random_restore(uint32_t state) {
    random_stream_state = state;
    return 1;
}
