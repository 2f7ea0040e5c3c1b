// Prints the exact bits of what the engine returns for a fixed set of seeded
// runs and of its building blocks on awkward axes. Speed work on the engine
// must leave this output unchanged: run.sh compares it with
// engine_fingerprint.txt, which the engine produced before any tuning. A
// change that is meant to change results regenerates that file with the
// changed engine, and says so.
//
// The cost functions use only + - * /, so their own results cannot differ
// between builds; every difference in the output is the engine's.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "bench_shapes.h"
#include "fingerprint_hash.h"
#include "search.h"

namespace {

// Every evaluated point and cost goes into one running hash, so that a
// change in any draw shows even when the best result happens to survive it.
struct Trace : BitsHash {
    long long evaluations = 0;
};
Trace trace;

// Many shallow basins: a rational ripple over a bowl.
double basins(const double* x, int n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double t = x[i] - 1.3;
        const double s = t * t;
        sum += s / 10 + 1 / (1 + 40 * (t - 0.5) * (t - 0.5)) * -1 + 1;
    }
    return sum;
}

// The same cost everywhere: the best never changes after the first draw.
double flat(const double*, int) { return 2.5; }

Shape current_shape = bowl;

double traced_cost(SearchContext* context, const double* point) {
    const double cost = current_shape(point, context->dimension);
    for (int i = 0; i < context->dimension; ++i) trace.add(point[i]);
    trace.add(cost);
    ++trace.evaluations;
    return cost;
}

struct Run {
    const char* shape_name;
    Shape shape;
    int dimension;
    double lower, upper, precision;
    int refinement_limit, subdomain_limit;
    int seed;
    double target;
};

void print_run(const Run& run) {
    trace = Trace{};
    current_shape = run.shape;
    SearchContext* context =
        context_create(run.dimension, run.refinement_limit, run.subdomain_limit, run.target);
    for (int i = 0; i < run.dimension; ++i) {
        // Bounds differ a little per variable so that axes do not move in step.
        const double shift = 0.125 * (i % 3);
        context->axes[i] = axis_create(run.lower + shift, run.upper + shift);
        context->axes[i]->precision = run.precision;
    }
    context->cost_function = traced_cost;
    context->seed = run.seed;
    const double cost = run_search(context);

    std::printf("%s n=%d box=[%g,%g] res=%g r=%d s=%d seed=%d target=%g: evals=%lld "
                "restart=%d hash=%016" PRIx64 " cost=%016" PRIx64 " point=",
                run.shape_name, run.dimension, run.lower, run.upper, run.precision,
                run.refinement_limit, run.subdomain_limit, run.seed, run.target,
                trace.evaluations, context->last_restart, trace.hash, bits(cost));
    for (int i = 0; i < run.dimension; ++i) {
        std::printf("%s%016" PRIx64, i ? "," : "", bits(context->best_point[i]));
    }
    std::printf("\n");
    context_release(context);
}

void print_runs() {
    const double never = -std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Shape shape;
    } shapes[] = {{"bowl", bowl}, {"valley", valley}, {"basins", basins}, {"flat", flat}};
    const int dimensions[] = {1, 2, 10, 100};
    const int seeds[] = {1, 7, 20250101, -3};
    // (refinement, subdomain, resolution): the bench setting, short cycles
    // that converge and restart, and single-cycle subdomains.
    const struct {
        int r, s;
        double res;
    } settings[] = {{50, 20, 1e-8}, {4, 90, 0.05}, {1, 40, 0.5}, {12, 7, 1e-8}, {2, 60, 6.0}};

    for (const auto& shape : shapes) {
        for (int n : dimensions) {
            for (const auto& setting : settings) {
                for (int seed : seeds) {
                    if (shape.shape == flat && seed != 1) continue;
                    print_run({shape.name, shape.shape, n, -5, 5, setting.res, setting.r,
                               setting.s, seed, never});
                }
            }
        }
    }
    // Targets that are reached part-way, odd boxes, and runs that do nothing.
    for (int n : dimensions) {
        print_run({"bowl", bowl, n, -5, 5, 1e-8, 50, 20, 11, 0.5 * n});
        print_run({"bowl", bowl, n, -1, 3, 1e-3, 30, 30, 5, never});
        print_run({"valley", valley, n, -600, 600, 1e-6, 25, 40, 9, never});
        print_run({"bowl", bowl, n, 2, 2, 1e-8, 5, 5, 3, never});
        print_run({"bowl", bowl, n, 3, -1, 1e-8, 6, 6, 4, never});
        print_run({"bowl", bowl, n, -5, 5, 1e-8, 0, 5, 1, never});
        print_run({"bowl", bowl, n, -5, 5, 1e-8, 5, 0, 1, never});
        print_run({"bowl", bowl, n, -5, 5, 1e-8, 2, 2, 1, never});
    }
}

void print_axis(const char* label, const Axis* axis) {
    std::printf("%s lower=%016" PRIx64 " upper=%016" PRIx64 "\n", label, bits(axis->lower),
                bits(axis->upper));
    for (int j = 0; j < axis->interval_count; ++j) {
        std::printf("  %2d %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", j,
                    bits(axis->edges[j]), bits(axis->probabilities[j]),
                    bits(axis->cumulative[j]));
    }
}

// Lookups and draws over a spread of values, including the ends, values
// outside the axis, infinities and NaN.
void print_lookups(const char* label, const Axis* axis) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {nan, inf, -inf, -0.0, 0.0, 1.0, -1e300, 1e300};
    for (int j = 0; j < axis->interval_count; ++j) {
        values.push_back(axis->edges[j]);
        values.push_back(axis->cumulative[j]);
        values.push_back(std::nextafter(axis->edges[j], -inf));
        values.push_back(std::nextafter(axis->cumulative[j], inf));
    }
    for (int r = 0; r <= 32767; r += 97) values.push_back(r / 32767.0);
    std::printf("%s lookups:", label);
    for (double v : values) std::printf(" %d", axis_find_interval(axis, v));
    std::printf("\n%s draws:", label);
    for (double v : values) std::printf(" %016" PRIx64, bits(axis_sample(axis, v)));
    std::printf("\n");
}

// Building blocks on axes that a search does not normally produce:
// unordered, non-monotone and NaN tables, reversed and empty ranges.
void print_blocks() {
    const double nan = std::numeric_limits<double>::quiet_NaN();

    Axis* plain = axis_create(0, 1);
    print_lookups("plain", plain);

    Axis* reversed = axis_create(3, -1);
    print_lookups("reversed", reversed);

    Axis* odd = axis_create(-2, 7);
    for (int j = 0; j < odd->interval_count; ++j) {
        odd->edges[j] = (j % 4 == 1) ? nan : 7 - 0.45 * ((j * 7) % 20);
        odd->cumulative[j] = (j % 5 == 3) ? nan : 0.05 * ((j * 11) % 20) - 0.1;
    }
    print_lookups("odd", odd);

    // The same tables one double off their allocation's alignment, and a
    // table of another length.
    std::vector<double> shifted(3 * AXIS_INTERVALS + 1);
    Axis offset = *odd;
    offset.edges = shifted.data() + 1;
    offset.probabilities = offset.edges + AXIS_INTERVALS;
    offset.cumulative = offset.probabilities + AXIS_INTERVALS;
    for (int j = 0; j < AXIS_INTERVALS; ++j) {
        offset.edges[j] = odd->edges[j];
        offset.probabilities[j] = odd->probabilities[j];
        offset.cumulative[j] = odd->cumulative[j];
    }
    print_lookups("odd, unaligned", &offset);
    Axis shorter = offset;
    shorter.interval_count = 7;
    print_lookups("odd, seven intervals", &shorter);

    // Reinforcement and refinement on one variable, step by step.
    SearchContext* context = context_create(3, 1, 1, 0);
    context->axes[0] = axis_create(-5, 5);
    context->axes[1] = axis_create(3, -1);
    context->axes[2] = axis_create(2, 2);
    const double bounds_lower[] = {-5, 3, 2};
    const double bounds_upper[] = {5, -1, 2};
    const double previous[] = {0.3, -0.7, 2};
    const double targets[][3] = {{0.3, 1.0, 2},    {4.99, -1, 2},  {-5, 3, 2},
                                 {0.31, 0.5, 2},   {-7, 4, 2},     {9, -2, 2},
                                 {5, 2.9, 2},      {nan, nan, nan}, {0.2, 0.1, 2}};
    int step = 0;
    for (const auto& target : targets) {
        for (int i = 0; i < 3; ++i) context->best_point[i] = target[i];
        reinforce_probabilities(context);
        refine_all_axes(context, step % 2, previous, bounds_lower, bounds_upper);
        reinforce_probabilities(context);
        char label[64];
        for (int i = 0; i < 3; ++i) {
            std::snprintf(label, sizeof label, "step %d axis %d", step, i);
            print_axis(label, context->axes[i]);
        }
        ++step;
    }
    print_lookups("refined", context->axes[0]);
    std::printf("refine zero-width: %d\n", refine_axis(context->axes[2], 5, 2, 0, 2, 2));

    axis_release(plain);
    axis_release(reversed);
    axis_release(odd);
    context_release(context);
}

}  // namespace

// With --no-avx512 the engine keeps to the instructions every x86-64
// processor has, so that on a processor with AVX-512 the fingerprint covers
// both versions of the engine's hottest operations.
int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--no-avx512") == 0) engine_allow_avx512(0);
    print_blocks();
    print_runs();
    return 0;
}
