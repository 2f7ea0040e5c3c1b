// A run advanced one batch at a time: the same search as run_search, also
// when several runs are advanced side by side.
#include <cmath>
#include <vector>

#include "engine_test_support.h"
#include "search.h"

using engine_test::bits;
using engine_test::ContextPtr;

namespace {

// What a search did and left behind, for bit-for-bit comparison.
struct Course {
    std::vector<double> evaluated;  // every point's values, then its cost
    std::vector<int> hook_cycles;
    std::vector<double> best_point;
    std::vector<double> history_costs;
    double result = 0;
    int subdomain_counter = 0;
    int last_restart = 0;
};

struct Setting {
    const char* name;
    int dimension, refinement_limit, subdomain_limit, seed;
    double precision, target;
    int stop_at_cycle;  // the hook asks to stop there; 0 never
};

// Plain, with restarts, a target part-way and at once, no refinement
// cycles, and a hook that stops the run.
const Setting kSettings[] = {
    {"plain", 2, 5, 6, 31, 1e-8, -1e300, 0},
    {"restarts", 3, 4, 12, -7, 1.0, -1e300, 0},
    {"target part-way", 2, 6, 20, 3, 1e-8, 0.05, 0},
    {"target at once", 1, 4, 5, 8, 1e-8, 1e300, 0},
    {"no refinement cycles", 2, 0, 3, 1, 1e-8, -1e300, 0},
    {"hook stops", 2, 3, 10, 5, 1e-8, -1e300, 4},
};

struct Search {
    const Setting* setting;
    Course course;
};

double search_cost(SearchContext* context, const double* point) {
    auto* search = static_cast<Search*>(context->hook_data);
    const double cost = engine_test::bowl_cost(point, context->dimension);
    search->course.evaluated.insert(search->course.evaluated.end(), point,
                                    point + context->dimension);
    search->course.evaluated.push_back(cost);
    return cost;
}

int search_hook(SearchContext* context, int cycles_completed) {
    auto* search = static_cast<Search*>(context->hook_data);
    search->course.hook_cycles.push_back(cycles_completed);
    return cycles_completed == search->setting->stop_at_cycle;
}

ContextPtr context_for(Search* search) {
    const Setting& s = *search->setting;
    ContextPtr context = engine_test::staggered_context(s.dimension, s.refinement_limit,
                                                        s.subdomain_limit, s.target, s.precision,
                                                        s.seed);
    context->cost_function = search_cost;
    context->cycle_hook = search_hook;
    context->hook_data = search;
    return context;
}

void keep_result(const SearchContext& context, double result, Course* course) {
    course->result = result;
    course->best_point.assign(context.best_point, context.best_point + context.dimension);
    course->history_costs.assign(context.history_costs, context.history_costs + HISTORY_LENGTH);
    course->subdomain_counter = context.subdomain_counter;
    course->last_restart = context.last_restart;
}

void expect_same_course(const Course& expected, const Course& actual) {
    engine_test::expect_same_doubles(expected.evaluated, actual.evaluated, "evaluations");
    EXPECT_EQ(expected.hook_cycles, actual.hook_cycles);
    engine_test::expect_same_doubles(expected.best_point, actual.best_point, "best point");
    engine_test::expect_same_doubles(expected.history_costs, actual.history_costs, "history");
    EXPECT_EQ(bits(expected.result), bits(actual.result));
    EXPECT_EQ(expected.subdomain_counter, actual.subdomain_counter);
    EXPECT_EQ(expected.last_restart, actual.last_restart);
}

Course alone(const Setting& setting) {
    Search search = {&setting, {}};
    ContextPtr context = context_for(&search);
    const double result = run_search(context.get());
    keep_result(*context, result, &search.course);
    return search.course;
}

TEST(SearchRun, RunsInStepAreEachTheSearchAlone) {
    const int count = static_cast<int>(sizeof kSettings / sizeof kSettings[0]);
    std::vector<Search> searches;
    for (const Setting& s : kSettings) searches.push_back({&s, {}});
    std::vector<ContextPtr> contexts;
    std::vector<SearchRun> runs(count);
    for (int j = 0; j < count; ++j) {
        contexts.push_back(context_for(&searches[j]));
        run_start(&runs[j], contexts.back().get());
    }
    // One round hands out a batch of every run still going, as a caller
    // evaluating them together would; the process-wide stream is drawn in
    // between to show that no run depends on it.
    for (bool any = true; any;) {
        any = false;
        for (int j = 0; j < count; ++j) {
            const double* points = run_next_batch(&runs[j]);
            if (points == nullptr) continue;
            any = true;
            random_next();
            SearchContext* context = contexts[j].get();
            std::vector<double> costs;
            for (int k = 0; k < runs[j].batch_size; ++k) {
                costs.push_back(search_cost(context, points + k * context->dimension));
            }
            run_take_costs(&runs[j], costs.data());
        }
    }
    for (int j = 0; j < count; ++j) {
        SCOPED_TRACE(kSettings[j].name);
        EXPECT_EQ(runs[j].in_progress, 0);
        EXPECT_EQ(run_next_batch(&runs[j]), nullptr);
        EXPECT_EQ(run_take_costs(&runs[j], nullptr), 0);
        keep_result(*contexts[j], contexts[j]->best_cost, &searches[j].course);
        run_end(&runs[j]);
        expect_same_course(alone(kSettings[j]), searches[j].course);
    }
}

// The generator's state travels with the context: the same seed gives the
// same draws whatever the process-wide stream or another search did.
TEST(SearchRun, GeneratorBelongsToTheSearch) {
    for (const Setting& s : kSettings) {
        SCOPED_TRACE(s.name);
        const Course expected = alone(s);
        random_seed(12345);
        Search outer = {&s, {}};
        ContextPtr context = context_for(&outer);
        SearchRun run = {};
        run_start(&run, context.get());
        while (const double* points = run_next_batch(&run)) {
            // A whole other search between two batches.
            const Course inner = alone(kSettings[0]);
            EXPECT_FALSE(inner.evaluated.empty());
            std::vector<double> costs;
            for (int k = 0; k < run.batch_size; ++k) {
                costs.push_back(search_cost(context.get(), points + k * context->dimension));
            }
            run_take_costs(&run, costs.data());
        }
        keep_result(*context, context->best_cost, &outer.course);
        run_end(&run);
        expect_same_course(expected, outer.course);
    }
}

// A run given up part-way frees what it holds; run_end is safe twice and
// on a run that has ended. (The sanitizer and valgrind builds see leaks.)
TEST(SearchRun, EndPartWayAndTwice) {
    Search search = {&kSettings[1], {}};
    ContextPtr context = context_for(&search);
    SearchRun run = {};
    ASSERT_EQ(run_start(&run, context.get()), 1);
    for (int round = 0; round < 3; ++round) {
        const double* points = run_next_batch(&run);
        ASSERT_NE(points, nullptr);
        ASSERT_EQ(run.batch_size, 2);
        const double costs[2] = {engine_test::bowl_cost(points, 3), engine_test::bowl_cost(points + 3, 3)};
        EXPECT_EQ(run_take_costs(&run, costs), 1);
    }
    EXPECT_EQ(run_end(&run), 1);
    EXPECT_EQ(run_next_batch(&run), nullptr);
    EXPECT_EQ(run_end(&run), 1);
}

}  // namespace
