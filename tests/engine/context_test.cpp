// Search context: creation defaults, release, and recording of the best cost.
#include <cstdlib>
#include <limits>

#include "engine_test_support.h"
#include "search.h"

using engine_test::bits;
using engine_test::ContextPtr;

namespace {

// The four arguments all differ, so a mix-up between them would show: 3 comes back as the
// dimension, 7 as the refinement limit, 4 as the subdomain limit and -2.5 as the target cost.
TEST(ContextCreate, FixedSettingsAndZeroedState) {
    ContextPtr context(context_create(3, 7, 4, -2.5));
    ASSERT_NE(context, nullptr);
    SearchContext* c = context.get();
    EXPECT_EQ(c->samples_per_update, 2);
    EXPECT_EQ(c->updates_per_refinement, 1);
    EXPECT_EQ(c->refinement_limit, 7);
    EXPECT_EQ(c->subdomain_limit, 4);
    EXPECT_EQ(c->seed, 0);
    EXPECT_EQ(c->verbosity, 2);
    EXPECT_EQ(c->cost_function, nullptr);
    EXPECT_EQ(c->dimension, 3);
    // While this flag is 0, the 0.0 in best_cost is only a filler and not a cost that was reached.
    EXPECT_EQ(c->has_best, 0);
    EXPECT_EQ(c->best_cost, 0.0);
    EXPECT_EQ(c->target_cost, -2.5);
    EXPECT_EQ(c->narrowing_factor, 0.35);
    EXPECT_EQ(c->subdomain_counter, 0);
    EXPECT_EQ(c->refinement_counter, 0);
    EXPECT_EQ(c->update_counter, 0);
    EXPECT_EQ(c->sample_counter, 0);
    EXPECT_EQ(c->last_restart, 0);
    EXPECT_EQ(c->keep_restart_best, 1);
    EXPECT_EQ(c->restart_best_cost, 0.0);
    EXPECT_EQ(c->restart_best_point, nullptr);
    ASSERT_NE(c->axes, nullptr);
    ASSERT_NE(c->best_point, nullptr);
    ASSERT_NE(c->history_points, nullptr);
    ASSERT_NE(c->history_costs, nullptr);
    for (int i = 0; i < 3; ++i) {
        // Creation makes the table of axis pointers but no axes; the release test below fills the
        // slots itself with axis_create.
        EXPECT_EQ(c->axes[i], nullptr) << "axis " << i;
        EXPECT_EQ(c->best_point[i], 0.0) << "best_point " << i;
    }
    // The points lie in one flat array, three coordinates for each history entry, while the costs
    // take one value per entry.
    for (int j = 0; j < HISTORY_LENGTH * 3; ++j)
        EXPECT_EQ(c->history_points[j], 0.0) << "history_points " << j;
    for (int j = 0; j < HISTORY_LENGTH; ++j)
        EXPECT_EQ(c->history_costs[j], 0.0) << "history_costs " << j;
}

TEST(ContextRelease, ReleasesFullPartialAndRefusesInvalid) {
    // Full: every axis present and a restart point allocated, as after a run.
    SearchContext* full = context_create(2, 1, 1, 0.0);
    full->axes[0] = axis_create(0.0, 1.0);
    full->axes[1] = axis_create(-1.0, 1.0);
    // Creation leaves this pointer null, so the test allocates it by hand, with one double for
    // each of the two dimensions.
    full->restart_best_point = static_cast<double*>(calloc(2, sizeof(double)));
    EXPECT_EQ(context_release(full), 1);

    // Partial: axes missing are skipped, not released.
    SearchContext* partial = context_create(3, 1, 1, 0.0);
    // Only the middle slot is filled, so the release meets a null slot both before and after a
    // live axis.
    partial->axes[1] = axis_create(0.0, 1.0);
    EXPECT_EQ(context_release(partial), 1);

    EXPECT_EQ(context_release(nullptr), 0);

    // Already released (negative dimension): refused before anything is
    // touched; this record lives on the stack.
    SearchContext released{};
    released.dimension = -1;
    EXPECT_EQ(context_release(&released), 0);
    EXPECT_EQ(released.dimension, -1);
}

// Sequences of recorded costs within one phase, and what stays best.
TEST(ContextRecordBest, KeepsFirstStrictlyLowerCost) {
    // A NaN compares false with every number: as a later cost it is never lower than the best, and
    // as the first cost nothing is ever lower than it, not even -1e300.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Step {
        double cost;
        double point;  // both coordinates of the recorded point
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        double best_cost;
        double best_point;
    } cases[] = {
        {"first taken whatever its value", {{5.0, 1.0}}, 5.0, 1.0},
        {"higher later cost ignored", {{5.0, 1.0}, {7.0, 2.0}}, 5.0, 1.0},
        {"lower later cost replaces", {{5.0, 1.0}, {3.0, 2.0}, {4.0, 3.0}}, 3.0, 2.0},
        {"tie keeps earlier point", {{5.0, 1.0}, {5.0, 2.0}}, 5.0, 1.0},
        {"NaN first stays best", {{nan, 1.0}, {-1e300, 2.0}, {0.0, 3.0}}, nan, 1.0},
        {"NaN later ignored", {{5.0, 1.0}, {nan, 2.0}}, 5.0, 1.0},
    };
    for (const Case& c : cases) {
        // Each case needs a new context, since its first cost is taken unconditionally only while
        // has_best is 0.
        ContextPtr context(context_create(2, 1, 1, 0.0));
        for (const Step& s : c.steps) {
            // The second coordinate is the negated first, so a step with point 2.0 records {2.0,
            // -2.0} and a copy that repeats or drops a coordinate is caught.
            const double point[2] = {s.point, -s.point};
            // The return value is 1 even when the cost is ignored, so it does not tell whether the
            // best changed.
            EXPECT_EQ(context_record_best(context.get(), point, s.cost), 1) << c.name;
        }
        EXPECT_EQ(context->has_best, 1) << c.name;
        // Compared as bits because NaN is not equal to itself, and one case expects NaN as the
        // best.
        EXPECT_EQ(bits(context->best_cost), bits(c.best_cost)) << c.name;
        EXPECT_EQ(context->best_point[0], c.best_point) << c.name;
        EXPECT_EQ(context->best_point[1], -c.best_point) << c.name;
    }
}

TEST(ContextRecordBest, ClearedPhaseTakesNextCostEvenIfHigher) {
    ContextPtr context(context_create(1, 1, 1, 0.0));
    const double p1[1] = {1.0}, p2[1] = {2.0};
    context_record_best(context.get(), p1, 1.0);
    // Without this reset the 9.0 below would be ignored, being higher than the 1.0 already held.
    context->has_best = 0;  // what narrowing and restart do
    context_record_best(context.get(), p2, 9.0);
    EXPECT_EQ(context->best_cost, 9.0);
    EXPECT_EQ(context->best_point[0], 2.0);
}

TEST(ContextRecordBest, CopiesThePointRatherThanKeepingIt) {
    ContextPtr context(context_create(2, 1, 1, 0.0));
    double point[2] = {0.25, 0.75};
    context_record_best(context.get(), point, 1.0);
    point[0] = 9.0;  // the caller reuses its array for the next draw
    EXPECT_EQ(context->best_point[0], 0.25);
    EXPECT_EQ(context->best_point[1], 0.75);
}

TEST(ContextCopyVector, CopiesExactlyNValues) {
    const double source[3] = {1.5, -0.0, 1e-300};
    // The fourth element is a sentinel: it must still be 9.0 after three values are copied.
    double destination[4] = {9.0, 9.0, 9.0, 9.0};
    EXPECT_EQ(copy_vector(3, source, destination), 1);
    // With a plain comparison -0.0 equals 0.0, so only the bits show that the sign survived.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bits(destination[i]), bits(source[i])) << i;
    EXPECT_EQ(destination[3], 9.0);
}

}  // namespace
