// Whole seeded runs compared bit for bit with recorded results. The cost
// uses only + - * /, so every build (Debug or Release, any libm) must
// produce the same doubles; a difference means the arithmetic of the engine
// changed, e.g. through reordering, contraction or a changed step.
#include <cinttypes>
#include <cstdio>

#include "engine_test_support.h"
#include "search.h"

using engine_test::bits;

namespace {

long evaluations = 0;

// Per variable a double well with minima near +-1 and +-2, tilted so they
// differ, plus a weak coupling of neighbours.
double wells_cost(SearchContext* context, const double* x) {
    ++evaluations;
    const int n = context->dimension;
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = x[i] * x[i];
        const double a = t - 1.0;
        const double b = t - 4.0;
        s = s + a * a * b * b + 0.5 * x[i];
    }
    for (int i = 0; i + 1 < n; ++i) s = s + 0.1 * x[i] * x[i + 1];
    return s;
}

struct Golden {
    int32_t seed;
    int dimension, refinement_limit, subdomain_limit;
    double precision, target;
    long evaluations;
    int last_restart;
    uint64_t cost;
    uint64_t point[4];
};

// Variable i ranges over [-3, 3 + 0.5 i]. The cases with a coarse precision
// restart (nonzero last_restart); in two of them the kept restart result is
// the answer. The last case stops at the target.
const Golden kGolden[] = {
    {0, 1, 12, 15, 1e-8, -1e300, 360, 0, 0xbff001c32bd94ffdull, {0xc00003539e641941ull}},
    {1, 2, 12, 15, 1e-8, -1e300, 360, 0, 0xbfd9454d7014fee6ull,
     {0xbffffdb6726a3d2cull, 0x400009b609167b0cull}},
    {-1, 3, 10, 20, 1e-8, -1e300, 400, 0, 0xbfe512621ed6a675ull,
     {0xbff0ddc5e763cdacull, 0x3febf8ff257a0c7dull, 0xbfffe0ad1a372840ull}},
    {987654321, 4, 15, 12, 1e-8, -1e300, 360, 0, 0xbfd45a103766ec94ull,
     {0x3fee8bcbcb46db0full, 0xbfefbd86a1a37f45ull, 0xbfff6e56110f79f3ull, 0x3feecf3721fa3d4bull}},
    {7, 2, 8, 30, 0.05, -1e300, 480, 0, 0xbfecdc5db8481fd8ull,
     {0xbff00ac5c0dfee16ull, 0xbff01970f43f9278ull}},
    {-123, 3, 6, 25, 0.5, -1e300, 300, 22, 0xbfda36b4b18e45eaull,
     {0xbfff199f93920b59ull, 0xbfff02fa7963fc77ull, 0x3fef1f0405d1b404ull}},
    {42, 4, 20, 40, 1e-3, -1e300, 1600, 29, 0xc0000471f2fa8491ull,
     {0xbff016bbaff8f98cull, 0xbff00b74cdbf4e87ull, 0xc00002269702c7e2ull, 0xbff010e6c3db5167ull}},
    {5, 1, 5, 50, 1e-6, -1e300, 500, 45, 0xbfef52f08f58f0deull, {0xbfffd45d270565f0ull}},
    {3, 2, 10, 20, 1e-8, -0.9, 260, 0, 0xbfecd0f3b928738dull,
     {0xbff027ed5980d4f7ull, 0xbff02d66daf5d2f4ull}},
};

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, value);
    return text;
}

TEST(ReproducibilityRun, SeededRunsMatchRecordedBits) {
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(testing::Message() << "seed " << g.seed << ", N = " << g.dimension);
        SearchContext* context =
            context_create(g.dimension, g.refinement_limit, g.subdomain_limit, g.target);
        for (int i = 0; i < g.dimension; ++i) {
            context->axes[i] = axis_create(-3.0, 3.0 + 0.5 * i);
            context->axes[i]->precision = g.precision;
        }
        context->cost_function = wells_cost;
        context->seed = g.seed;
        evaluations = 0;
        const double result = run_search(context);
        EXPECT_EQ(evaluations, g.evaluations);
        EXPECT_EQ(context->last_restart, g.last_restart);
        EXPECT_EQ(hex(bits(result)), hex(g.cost)) << "cost " << result;
        EXPECT_EQ(hex(bits(context->best_cost)), hex(g.cost));
        for (int i = 0; i < g.dimension; ++i)
            EXPECT_EQ(hex(bits(context->best_point[i])), hex(g.point[i]))
                << "coordinate " << i << " = " << context->best_point[i];
        context_release(context);
    }
}

}  // namespace
