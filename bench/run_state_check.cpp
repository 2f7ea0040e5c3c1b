// Runs saved at a cycle boundary on one build and resumed on another.
//   run_state_check write DIR    saves seeded runs at chosen cycle boundaries
//                                into DIR/<run>-<boundary>.state
//   run_state_check resume DIR   resumes each of them and compares the rest of
//                                the run with the same run never stopped
// scripts/cross_check.sh writes on the Windows and ARM builds, compares the
// bytes with the native build's, and resumes them on the native build. The
// cost functions use only + - * /, so every difference is the engine's.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_shapes.h"
#include "search.h"

namespace {

struct Case {
    const char* name;
    Shape shape;
    int dimension, refinement_limit, subdomain_limit, seed;
    double precision, target;
    int boundaries[3];  // hook calls (from 0) to save at
};

// Restarts, a long-cycle run, many variables, and a target reached (at its
// twelfth cycle, the last boundary saved).
const Case kCases[] = {
    {"bowl-restarts", bowl, 2, 4, 90, 7, 0.05, -1e300, {0, 17, 61}},
    {"valley-10", valley, 10, 12, 7, 20250101, 1e-8, -1e300, {1, 3, 5}},
    {"bowl-100", bowl, 100, 2, 30, -3, 6.0, -1e300, {2, 14, 28}},
    {"bowl-target", bowl, 2, 6, 40, 11, 1e-8, 1e-4, {0, 6, 11}},
};

// What a run evaluated, and the hook's plan.
struct Search {
    const Case* run_case;
    std::vector<double> evaluated;
    SearchRun* run = nullptr;
    int save_at = -1;
    int calls = 0;
    std::vector<unsigned char> saved;
};

double traced_cost(SearchContext* context, const double* point) {
    auto* search = static_cast<Search*>(context->hook_data);
    const double cost = search->run_case->shape(point, context->dimension);
    search->evaluated.insert(search->evaluated.end(), point, point + context->dimension);
    search->evaluated.push_back(cost);
    return cost;
}

int saving_hook(SearchContext* context, int) {
    auto* search = static_cast<Search*>(context->hook_data);
    if (search->calls++ != search->save_at) return 0;
    search->saved.assign(run_state_size(search->run), 0);
    if (search->saved.empty() ||
        !run_save(search->run, search->saved.data(), search->saved.size(), nullptr)) {
        std::fprintf(stderr, "run_save declined at hook call %d\n", search->save_at);
        search->saved.clear();
    }
    return 1;
}

void attach(SearchContext* context, Search* search, SearchRun* run) {
    context->cost_function = traced_cost;
    context->cycle_hook = saving_hook;
    context->hook_data = search;
    search->run = run;
}

void evaluate_batches(SearchRun* run) {
    SearchContext* context = run->context;
    while (const double* points = run_next_batch(run)) {
        for (int k = 0; k < run->batch_size; ++k) {
            run->costs[k] = context->cost_function(context, points + k * context->dimension);
        }
        run_take_costs(run, run->costs);
    }
}

// The result of a run as bits: its cost, point and counters.
std::vector<uint64_t> result_of(const SearchContext* context) {
    std::vector<uint64_t> result;
    auto add = [&](double value) {
        uint64_t b;
        std::memcpy(&b, &value, sizeof b);
        result.push_back(b);
    };
    add(context->best_cost);
    for (int i = 0; i < context->dimension; ++i) add(context->best_point[i]);
    result.push_back(static_cast<uint64_t>(context->subdomain_counter));
    result.push_back(static_cast<uint64_t>(context->last_restart));
    result.push_back(context->generator.state);
    return result;
}

// Runs the case from its start, stopped and saved at hook call save_at
// (-1: never stopped).
Search run_from_start(const Case& c, int save_at, std::vector<uint64_t>* result) {
    Search search = {&c, {}, nullptr, -1, 0, {}};
    search.save_at = save_at;
    SearchContext* context =
        context_create(c.dimension, c.refinement_limit, c.subdomain_limit, c.target);
    for (int i = 0; i < c.dimension; ++i) {
        const double shift = 0.125 * (i % 3);
        context->axes[i] = axis_create(-5 + shift, 5 + shift);
        context->axes[i]->precision = c.precision;
    }
    context->seed = c.seed;
    SearchRun run = {};
    attach(context, &search, &run);
    run_start(&run, context);
    evaluate_batches(&run);
    run_end(&run);
    if (result != nullptr) *result = result_of(context);
    context_release(context);
    return search;
}

std::string file_name(const std::string& folder, const Case& c, int boundary) {
    return folder + "/" + c.name + "-" + std::to_string(boundary) + ".state";
}

bool write_file(const std::string& name, const std::vector<unsigned char>& bytes) {
    FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

bool read_file(const std::string& name, std::vector<unsigned char>* bytes) {
    FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return false;
    bytes->clear();
    unsigned char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes->insert(bytes->end(), buffer, buffer + got);
    }
    std::fclose(file);
    return true;
}

int write_states(const std::string& folder) {
    int failures = 0;
    for (const Case& c : kCases) {
        for (int boundary : c.boundaries) {
            const Search search = run_from_start(c, boundary, nullptr);
            const std::string name = file_name(folder, c, boundary);
            if (search.saved.empty() || !write_file(name, search.saved)) {
                std::printf("FAILED: %s: not written\n", name.c_str());
                ++failures;
                continue;
            }
            std::printf("%s-%d: %zu bytes\n", c.name, boundary, search.saved.size());
        }
    }
    return failures == 0 ? 0 : 1;
}

// The resumed run must evaluate exactly what the run never stopped
// evaluated after the boundary, and end with the same result.
bool resume_one(const Case& c, int boundary, const std::vector<unsigned char>& bytes) {
    std::vector<uint64_t> expected;
    const Search whole = run_from_start(c, -1, &expected);
    const Search before = run_from_start(c, boundary, nullptr);
    SearchContext* context = nullptr;
    SearchRun run = {};
    int reason = 0;
    if (!run_restore(bytes.data(), bytes.size(), &context, &run, &reason)) {
        std::printf("FAILED: %s-%d: refused (reason %d)\n", c.name, boundary, reason);
        return false;
    }
    Search after = {&c, {}, nullptr, -1, 0, {}};
    attach(context, &after, &run);
    run_resume(&run);
    evaluate_batches(&run);
    run_end(&run);
    const std::vector<uint64_t> result = result_of(context);
    context_release(context);

    std::vector<double> evaluated = before.evaluated;
    evaluated.insert(evaluated.end(), after.evaluated.begin(), after.evaluated.end());
    const bool same_evaluations =
        evaluated.size() == whole.evaluated.size() &&
        std::memcmp(evaluated.data(), whole.evaluated.data(),
                    evaluated.size() * sizeof(double)) == 0;
    const bool same = same_evaluations && result == expected;
    std::printf("%s: %s-%d: %zu values evaluated after the boundary, %s\n",
                same ? "ok" : "FAILED", c.name, boundary, after.evaluated.size(),
                same ? "as the run never stopped" : "unlike the run never stopped");
    return same;
}

int resume_states(const std::string& folder) {
    int failures = 0;
    for (const Case& c : kCases) {
        for (int boundary : c.boundaries) {
            std::vector<unsigned char> bytes;
            const std::string name = file_name(folder, c, boundary);
            if (!read_file(name, &bytes)) {
                std::printf("FAILED: %s: cannot be read\n", name.c_str());
                ++failures;
            } else if (!resume_one(c, boundary, bytes)) {
                ++failures;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "write") == 0) return write_states(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "resume") == 0) return resume_states(argv[2]);
    std::fprintf(stderr, "usage: run_state_check write|resume DIR\n");
    return 2;
}
