// libFuzzer over the engine's reader of saved runs (run_restore). The first
// byte chooses whether the rest is taken as it is or with its checksum made
// right first, so that the checks of the fields, not only the checksum, see
// the mutations. Every input must be refused, building nothing, or restored
// to a run that saves to the very same bytes and goes on without fault for
// a few batches; either way nothing it allocated may stay allocated.
#include <sanitizer/allocator_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "search.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "run_state fuzz: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

void require(bool condition, const char* what) {
    if (!condition) fail(what);
}

// The engine's checksum, to forge a string whose fields alone decide.
void reseal(std::vector<unsigned char>& bytes) {
    if (bytes.size() < 8) return;
    uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    for (int b = 0; b < 8; ++b) {
        bytes[bytes.size() - 8 + b] = static_cast<unsigned char>(hash >> (8 * b));
    }
}

double bowl(SearchContext* context, const double* x) {
    double sum = 0.5;
    for (int i = 0; i < context->dimension; ++i) sum += (x[i] - 0.1 * i) * (x[i] - 0.1 * i);
    return sum;
}

// Cycles without a batch (a refinement limit of 0) cost no evaluation, so
// the hook ends the run after a few, as a host's interrupt would.
int hook_calls = 0;
int stop_after_a_few(SearchContext*, int) { return ++hook_calls > 16; }

// Blocks allocated and not freed while an input runs (the sanitizer's hooks).
long long net_blocks = 0;
bool counting = false;
void count_malloc(const volatile void*, std::size_t) {
    if (counting) ++net_blocks;
}
void count_free(const volatile void* block) {
    if (counting && block != nullptr) --net_blocks;
}

// A restored run, driven for a bounded number of batches (its limits may be
// anything) and then given up.
void go_on(SearchContext* context, SearchRun* run) {
    context->cost_function = bowl;
    context->cycle_hook = stop_after_a_few;
    hook_calls = 0;
    context->verbosity = 2;
    run_resume(run);
    // A few batches, and no more than about a million values: a restored
    // batch may be large.
    long long values = 0;
    for (int batch = 0; batch < 64 && values < (1 << 20); ++batch) {
        const double* points = run_next_batch(run);
        if (points == nullptr) break;
        values += static_cast<long long>(run->batch_size) * context->dimension;
        for (int k = 0; k < run->batch_size; ++k) {
            run->costs[k] = bowl(context, points + static_cast<std::size_t>(k) * context->dimension);
        }
        run_take_costs(run, run->costs);
    }
}

void run_input(const uint8_t* data, std::size_t size) {
    if (size == 0) return;
    std::vector<unsigned char> bytes(data + 1, data + size);
    if (data[0] & 1) reseal(bytes);

    SearchContext* context = nullptr;
    SearchRun run = {};
    int reason = -1;
    const int restored = run_restore(bytes.data(), bytes.size(), &context, &run, &reason);
    if (!restored) {
        require(context == nullptr, "a refused state left a context");
        require(run.context == nullptr && run.initial_lower == nullptr && run.costs == nullptr,
                "a refused state wrote the run");
        require(reason == RUN_STATE_CORRUPT || reason == RUN_STATE_NEWER, "no reason given");
        return;
    }
    require(reason == RUN_STATE_GOOD && context != nullptr && run.context == context,
            "a restored state has no context");
    std::vector<unsigned char> again(run_state_size(&run));
    require(!again.empty() && run_save(&run, again.data(), again.size(), nullptr) == 1,
            "a restored run cannot be saved");
    require(again == bytes, "a restored run saves to other bytes");
    go_on(context, &run);
    run_end(&run);
    context_release(context);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(count_malloc, count_free);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    net_blocks = 0;
    counting = true;
    run_input(data, size);
    counting = false;
    require(net_blocks == 0, "an input left blocks allocated");
    return 0;
}
