// The state record: a loaded state goes on with exactly the points of the
// original, save -> load -> save gives the same doubles, and a damaged
// record is refused with a sentence.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "surrogate_test_support.h"

using namespace surrogate_test;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rastrigin with NaN on a slab, so that the costs hold NaN too; variable 3
// fixed, so that the free variables are not all of them.
double awkward(const double* x, int n) { return x[1] > 3.5 ? kNaN : rastrigin(x, n); }

SurrogateSettings awkward_settings() {
    SurrogateSettings s = box_settings(4, -5, 5, 120, 17);
    s.lower[2] = s.upper[2] = 0.5;
    return s;
}

// Batch sizes that vary from one ask to the next.
int batch_at(long long ask) { return 1 + static_cast<int>(ask % 3); }

// The points of the next `asks` asks.
std::vector<double> continue_run(SurrogateState* state, int asks, long long first_ask) {
    std::vector<double> all;
    for (int a = 0; a < asks; ++a) {
        const std::vector<double> points = step(state, awkward, batch_at(first_ask + a));
        all.insert(all.end(), points.begin(), points.end());
    }
    return all;
}

SurrogateState reloaded(const SurrogateState& state) {
    SurrogateState copy;
    std::string error;
    EXPECT_TRUE(surrogate_load_state(surrogate_save_state(state), &copy, &error)) << error;
    return copy;
}

TEST(StateRecord, LoadedStateContinuesBitIdentically) {
    const struct {
        const char* name;
        int asks;      // told before the save
        bool pending;  // saved between an ask and its tell
    } moments[] = {
        {"at the start", 0, false},
        {"with the design's first batch pending", 0, true},
        {"inside the design", 2, false},
        {"right after the design", 5, false},
        {"mid-run", 20, false},
        {"mid-run with an ask pending", 25, true},
    };
    for (const auto& moment : moments) {
        SurrogateState original = created(awkward_settings());
        for (int a = 0; a < moment.asks; ++a) step(&original, awkward, batch_at(a));
        std::vector<double> pending_points;
        if (moment.pending) surrogate_ask(&original, batch_at(moment.asks), &pending_points);
        SurrogateState copy = reloaded(original);
        EXPECT_TRUE(same_bits(surrogate_save_state(copy), surrogate_save_state(original))) << moment.name;
        if (moment.pending) {
            std::vector<double> again;
            surrogate_ask(&copy, 1, &again);
            EXPECT_TRUE(same_bits(again, pending_points)) << moment.name;
        }
        const std::vector<double> expected = continue_run(&original, 30, moment.asks);
        EXPECT_TRUE(same_bits(continue_run(&copy, 30, moment.asks), expected)) << moment.name;
        EXPECT_TRUE(same_bits(copy.model.coefficients, original.model.coefficients)) << moment.name;
    }
}

// After a refit, and after a tell whose refined residual was let through
// soon after it (its tolerance raised), the model's tolerance, refinement
// steps and refit count travel along.
TEST(StateRecord, RefittedStateContinuesBitIdentically) {
    SurrogateState original = created(awkward_settings());
    for (int a = 0; a < 15; ++a) step(&original, awkward, batch_at(a));
    for (double& v : original.model.inverse) v *= 1.5;  // refinement cannot repair that
    step(&original, awkward);
    ASSERT_EQ(original.model.refits, 1);
    SurrogateState loose = original;
    SurrogateState copy = reloaded(original);
    EXPECT_EQ(copy.model.refits, 1);
    EXPECT_TRUE(same_bits(continue_run(&copy, 20, 3), continue_run(&original, 20, 3)));

    for (double& v : loose.model.inverse) v *= 1.03;  // four steps bring it near
    const double tolerance = loose.model.tolerance;
    step(&loose, awkward);
    ASSERT_EQ(loose.model.refits, 1);
    ASSERT_EQ(loose.model.refinements, kSurrogateRefinements);
    ASSERT_GT(loose.model.tolerance, tolerance);
    copy = reloaded(loose);
    EXPECT_TRUE(same_bits(continue_run(&copy, 20, 3), continue_run(&loose, 20, 3)));
}

TEST(StateRecord, ArrayFormMatchesTheVectorForm) {
    SurrogateState state = created(awkward_settings());
    for (int a = 0; a < 12; ++a) step(&state, awkward, batch_at(a));
    for (bool pending : {false, true}) {
        std::vector<double> points;
        if (pending) surrogate_ask(&state, 2, &points);
        const std::vector<double> record = surrogate_save_state(state);
        ASSERT_EQ(surrogate_state_length(state), record.size());
        std::vector<double> array(record.size() + 1, -7.0);
        surrogate_save_state_to(state, array.data());
        EXPECT_EQ(array.back(), -7.0);
        array.pop_back();
        EXPECT_TRUE(same_bits(array, record));
        SurrogateState loaded;
        std::string error;
        ASSERT_TRUE(surrogate_load_state_from(array.data(), array.size(), &loaded, &error)) << error;
        EXPECT_TRUE(same_bits(surrogate_save_state(loaded), record));
        EXPECT_FALSE(surrogate_load_state_from(array.data(), array.size() - 1, &loaded, &error));
    }
}

TEST(StateRecord, SaveLoadSaveIsIdentity) {
    SurrogateState state = created(awkward_settings());
    for (long long a = 0; surrogate_evaluations(state) < 120; ++a) {
        for (bool pending : {true, false}) {
            std::vector<double> points;
            if (pending) surrogate_ask(&state, batch_at(a), &points);
            const std::vector<double> record = surrogate_save_state(state);
            ASSERT_TRUE(same_bits(surrogate_save_state(reloaded(state)), record)) << "ask " << a;
        }
        step(&state, awkward, batch_at(a));
    }
}

using Damage = std::function<void(std::vector<double>*, const SurrogateRecordLayout&)>;
using Where = std::function<long long(const SurrogateRecordLayout&)>;

Damage set(Where where, double value) {
    return [where, value](std::vector<double>* r, const SurrogateRecordLayout& l) { (*r)[where(l)] = value; };
}

Damage add(Where where, double delta) {
    return [where, delta](std::vector<double>* r, const SurrogateRecordLayout& l) { (*r)[where(l)] += delta; };
}

TEST(StateRecord, DamagedRecordsAreRefused) {
    // Past the design, with an ask pending, so that every part is there.
    SurrogateState state = created(awkward_settings());
    for (int a = 0; a < 14; ++a) step(&state, awkward, batch_at(a));
    std::vector<double> points;
    surrogate_ask(&state, 2, &points);
    const std::vector<double> record = surrogate_save_state(state);
    const int n = 4, d = 3;
    const long long m = surrogate_evaluations(state);
    const SurrogateRecordLayout layout = surrogate_record_layout(d, state.design_size, m, 2, true, n);
    ASSERT_EQ(static_cast<long long>(record.size()), layout.length);
    const long long best = state.best;
    const long long other = best == 0 ? 1 : 0;
    const long long triangle_end = layout.stream - state.model.size;

    using L = const SurrogateRecordLayout&;
    const struct {
        const char* name;
        Damage damage;
    } damages[] = {
        {"empty", [](std::vector<double>* r, L) { r->clear(); }},
        {"header only", [](std::vector<double>* r, L) { r->resize(7); }},
        {"one short", [](std::vector<double>* r, L) { r->pop_back(); }},
        {"one extra", [](std::vector<double>* r, L) { r->push_back(0); }},
        {"tag", set([](L) { return 0; }, 12345)},
        {"another version", set([](L) { return 1; }, 2)},
        {"no variables", set([](L) { return 2; }, 0)},
        {"fractional dimension", set([](L) { return 2; }, 4.5)},
        {"absurd dimension", set([](L) { return 2; }, 1e9)},
        {"more free variables than variables", set([](L) { return 3; }, 5)},
        {"free variables one fewer", add([](L) { return 3; }, -1)},
        {"NaN points", set([](L) { return 4; }, kNaN)},
        {"absurd points", set([](L) { return 4; }, 1e12)},
        {"points one more", add([](L) { return 4; }, 1)},
        {"absurd pending", set([](L) { return 5; }, 1e9)},
        {"pending cleared", set([](L) { return 5; }, 0)},
        {"fitted flag 2", set([](L) { return 6; }, 2)},
        {"fitted flag cleared", set([](L) { return 6; }, 0)},
        {"crossed bounds", set([](L l) { return l.settings + n; }, -6)},
        {"infinite bound", set([](L l) { return l.settings; }, -kInf)},
        {"fixed variable freed", set([](L l) { return l.settings + n + 2; }, 0.75)},
        {"a variable fixed", set([](L l) { return l.settings + n; }, -5)},
        {"budget below the design", set([](L l) { return l.settings + 2 * n; }, 3)},
        {"fractional budget", add([](L l) { return l.settings + 2 * n; }, 0.5)},
        {"negative candidates", set([](L l) { return l.settings + 2 * n + 1; }, -1)},
        {"seed half too large", set([](L l) { return l.settings + 2 * n + 2; }, 4294967296.0)},
        {"point outside the cube", set([](L l) { return l.points + 4; }, 1.25)},
        {"NaN point", set([](L l) { return l.points + 1; }, kNaN)},
        {"best not the best", set([](L l) { return l.adaptation; }, static_cast<double>(other))},
        {"best cost raised", set([&best](L l) { return l.costs + best; }, 1e9)},
        {"best beyond the points", set([m](L l) { return l.adaptation; }, static_cast<double>(m))},
        {"zero step", set([](L l) { return l.adaptation + 1; }, 0)},
        {"step too large", set([](L l) { return l.adaptation + 1; }, 0.5)},
        {"NaN step", set([](L l) { return l.adaptation + 1; }, kNaN)},
        {"successes a full run", set([](L l) { return l.adaptation + 2; }, kSurrogateSuccessRun)},
        {"negative failures", set([](L l) { return l.adaptation + 3; }, -1)},
        {"weight index 4", set([](L l) { return l.adaptation + 4; }, 4)},
        {"design point outside", set([](L l) { return l.design + 2; }, -0.1)},
        {"pending point outside", set([](L l) { return l.pending + 1; }, 2)},
        {"negative refits", set([](L l) { return l.model; }, -1)},
        {"fitted after the points", add([](L l) { return l.model + 1; }, 1e3)},
        {"zero tolerance", set([](L l) { return l.model + 2; }, 0)},
        {"tolerance too small", set([](L l) { return l.model + 2; }, 1e-9)},
        {"NaN tolerance", set([](L l) { return l.model + 2; }, kNaN)},
        {"refinements 5", set([](L l) { return l.model + 3; }, kSurrogateRefinements + 1)},
        {"refinements one more", add([](L l) { return l.model + 3; }, 1)},
        {"NaN in the inverse", set([](L l) { return l.model + 5; }, kNaN)},
        // Row d + 2, column d + 1: among the points' part, which the
        // coefficients depend on (the tail's part multiplies zeros).
        {"inverse entry off", add([](L l) { return l.model + 4 + 15 + 4; }, 1e-6)},
        {"inverse's last entry off", [triangle_end](std::vector<double>* r, L) { (*r)[triangle_end - 1] *= 1.01; }},
        {"a coefficient off", [](std::vector<double>* r, L l) { (*r)[l.stream - 2] *= 1 + 1e-15; }},
        {"generator half too large", set([](L l) { return l.stream + 2; }, 1e10)},
        {"spare flag 2", set([](L l) { return l.stream + 8; }, 2)},
        {"infinite spare", set([](L l) { return l.stream + 9; }, kInf)},
        {"generator all zero",
         [](std::vector<double>* r, L l) {
             for (int k = 0; k < 8; ++k) (*r)[l.stream + k] = 0;
         }},
    };
    SurrogateState untouched = created(box_settings(2, 0, 1, 20, 1));
    const std::vector<double> untouched_record = surrogate_save_state(untouched);
    for (const auto& damage : damages) {
        std::vector<double> damaged = record;
        damage.damage(&damaged, layout);
        std::string error;
        EXPECT_FALSE(surrogate_load_state(damaged, &untouched, &error)) << damage.name;
        EXPECT_FALSE(error.empty()) << damage.name;
        if (!error.empty()) {
            EXPECT_EQ(error.back(), '.') << damage.name << ": " << error;
        }
        EXPECT_TRUE(same_bits(surrogate_save_state(untouched), untouched_record)) << damage.name;
    }
    std::string error;
    EXPECT_TRUE(surrogate_load_state(record, &untouched, &error)) << error;
}

// Random damage anywhere: refused, or accepted and then usable, its points
// inside the box (the sanitizer build shows any read or write out of
// bounds).
TEST(StateRecord, RandomDamageNeverBreaksTheMethod) {
    SurrogateState state = created(awkward_settings());
    for (int a = 0; a < 14; ++a) step(&state, awkward, batch_at(a));
    std::vector<double> points;
    surrogate_ask(&state, 2, &points);
    const std::vector<double> record = surrogate_save_state(state);
    const double values[] = {kNaN, kInf, -kInf, -1, 0, 0.5, 1, 2, 1e300, -1e300, 4294967296.0, 1e15, 3};
    NormalStream stream;
    normal_stream_seed(&stream, 5);
    int accepted = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<double> damaged = record;
        const size_t position = normal_stream_next_bits(&stream) % damaged.size();
        const double value = values[normal_stream_next_bits(&stream) % (sizeof values / sizeof values[0])];
        damaged[position] = trial % 2 ? value : damaged[position] * (1 + 1e-3 * value);
        SurrogateState loaded;
        std::string error;
        if (!surrogate_load_state(damaged, &loaded, &error)) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        ++accepted;
        for (int a = 0; a < 3; ++a) {
            points = step(&loaded, awkward, 2);
            for (size_t k = 0; k < points.size(); ++k) {
                const int i = static_cast<int>(k % loaded.settings.dimension);
                ASSERT_TRUE(points[k] >= loaded.settings.lower[i] && points[k] <= loaded.settings.upper[i])
                    << "position " << position;
            }
        }
    }
    EXPECT_GT(accepted, 0);  // damage to a cost or a point is usable
}

}  // namespace
