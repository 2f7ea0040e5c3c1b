// The state record: a loaded state goes on with exactly the points of the
// original, save -> load -> save gives the same doubles, and a damaged
// record is refused with a sentence.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include "cmaes_internal.h"
#include "cmaes_test_support.h"

using namespace cmaes_test;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rastrigin with NaN on a slab, so that the histories hold NaN too; a loose
// tolerance makes its runs short, so restarts come early.
double awkward(const double* x, int n) { return x[1] > 4.2 ? kNaN : rastrigin(x, n); }

// The covariance modes and restart shares every record test runs in.
struct Mode {
    const char* name;
    bool diagonal;
    double small_share;
};
const Mode kModes[] = {{"full", false, 1.0}, {"diagonal", true, 1.0}, {"full, only large restarts", false, 0.0},
                       {"diagonal, share 0.3", true, 0.3}};

CmaesSettings awkward_settings(const Mode& mode = kModes[0]) {
    CmaesSettings s = box_settings(4, -5, 5, 2, 17);
    s.tolerance = 1e-3;
    s.diagonal = mode.diagonal;
    s.small_share = mode.small_share;
    return s;
}

// The points of the next `generations` generations.
std::vector<double> continue_run(CmaesState* state, int generations) {
    std::vector<double> all, points;
    for (int g = 0; g < generations; ++g) {
        step(state, awkward, &points);
        all.insert(all.end(), points.begin(), points.end());
    }
    return all;
}

CmaesState reloaded(const CmaesState& state) {
    CmaesState copy;
    std::string error;
    EXPECT_TRUE(cmaes_load_state(cmaes_save_state(state), &copy, &error)) << error;
    return copy;
}

// Generations of the first run: the restart comes with the tell of the last.
long long first_run_generations(const Mode& mode) {
    CmaesState state = created(awkward_settings(mode));
    while (state.runs == 1) step(&state, awkward);
    return state.evaluations / state.default_lambda;
}

TEST(StateRecord, LoadedStateContinuesBitIdentically) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    const long long last = first_run_generations(mode);
    ASSERT_GT(last, 20);
    const struct {
        const char* name;
        long long generations;  // told before the save
        bool pending;           // saved between an ask and its tell
    } moments[] = {
        {"at the start", 0, false},
        {"with an ask pending", 7, true},
        {"mid-run", 20, false},
        {"before the restarting tell", last - 1, true},
        {"right after the restart", last, false},
        {"in the second run", last + 5, true},
    };
    for (const auto& moment : moments) {
        CmaesState original = created(awkward_settings(mode));
        for (long long g = 0; g < moment.generations; ++g) step(&original, awkward);
        std::vector<double> pending_points;
        if (moment.pending) cmaes_ask(&original, &pending_points);
        CmaesState copy = reloaded(original);
        EXPECT_TRUE(same_bits(cmaes_save_state(copy), cmaes_save_state(original))) << moment.name;
        if (moment.pending) {
            std::vector<double> again;
            cmaes_ask(&copy, &again);
            EXPECT_TRUE(same_bits(again, pending_points)) << moment.name;
        }
        const std::vector<double> expected = continue_run(&original, 80);
        EXPECT_TRUE(same_bits(continue_run(&copy, 80), expected)) << moment.name;
        EXPECT_GE(original.runs, moment.generations >= last ? 2 : 1) << moment.name;
        EXPECT_EQ(copy.settings.diagonal, mode.diagonal);
        EXPECT_EQ(copy.settings.small_share, mode.small_share);
    }
  }
}

// The record written into the caller's array is the vector's, and loading
// from an array reads exactly its length: one value less or more is refused.
TEST(StateRecord, ArrayFormMatchesTheVectorForm) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        CmaesState state = created(awkward_settings(mode));
        std::vector<double> points;
        for (int g = 0; g < 12; ++g) step(&state, awkward);
        for (bool pending : {false, true}) {
            if (pending) cmaes_ask(&state, &points);
            const std::vector<double> record = cmaes_save_state(state);
            ASSERT_EQ(cmaes_state_length(state), record.size());
            std::vector<double> array(record.size() + 1, -7.0);
            cmaes_save_state_to(state, array.data());
            EXPECT_EQ(array.back(), -7.0);  // not a value past its length
            array.pop_back();
            EXPECT_TRUE(same_bits(array, record));
            CmaesState loaded;
            std::string error;
            ASSERT_TRUE(cmaes_load_state_from(array.data(), array.size(), &loaded, &error)) << error;
            EXPECT_TRUE(same_bits(cmaes_save_state(loaded), record));
            EXPECT_FALSE(cmaes_load_state_from(array.data(), array.size() - 1, &loaded, &error));
            array.push_back(0);
            EXPECT_FALSE(cmaes_load_state_from(array.data(), array.size(), &loaded, &error));
        }
    }
}

// The diagonal mode's record holds C's diagonal and nothing of B and D:
// it grows with n, not n^2.
TEST(StateRecord, DiagonalRecordGrowsLinearly) {
    for (int n : {3, 30, 300}) {
        CmaesSettings s = box_settings(n, -1, 1, 0, 2);
        s.diagonal = true;
        CmaesState state = created(s);
        for (int g = 0; g < 3; ++g) step(&state, sphere);
        const long long length = static_cast<long long>(cmaes_save_state(state).size());
        EXPECT_EQ(length, cmaes_record_layout(n, cmaes_population(state), false, 3, true).length);
        EXPECT_LT(length, 8 * n + 60) << "n = " << n;
    }
}

// At every generation of several runs: save, load, save gives the same
// doubles, NaN costs in the histories included.
TEST(StateRecord, SaveLoadSaveIsIdentity) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    CmaesState state = created(awkward_settings(mode));
    std::vector<double> points;
    while (state.runs < 4) {
        for (bool pending : {true, false}) {
            if (pending) cmaes_ask(&state, &points);
            const std::vector<double> record = cmaes_save_state(state);
            ASSERT_TRUE(same_bits(cmaes_save_state(reloaded(state)), record)) << "generation " << state.generation;
        }
        step(&state, awkward);
    }
  }
}

using Damage = std::function<void(std::vector<double>*, const CmaesRecordLayout&, int n)>;

Damage set(std::function<long long(const CmaesRecordLayout&, int)> where, double value) {
    return [where, value](std::vector<double>* r, const CmaesRecordLayout& l, int n) { (*r)[where(l, n)] = value; };
}

Damage add(std::function<long long(const CmaesRecordLayout&, int)> where, double delta) {
    return [where, delta](std::vector<double>* r, const CmaesRecordLayout& l, int n) { (*r)[where(l, n)] += delta; };
}

// C_ii's place in either mode's record.
long long variance_at(const CmaesRecordLayout& l, int n, int i) {
    const bool diagonal = l.eigenvectors - l.covariance == n;
    return l.covariance + (diagonal ? i : static_cast<long long>(i) * n + i);
}

TEST(StateRecord, DamagedRecordsAreRefused) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    // A state in its second run, saved with an ask pending, so that every
    // part of the record is there.
    CmaesState state = created(awkward_settings(mode));
    while (state.runs < 2) step(&state, awkward);
    for (int g = 0; g < 3; ++g) step(&state, awkward);
    std::vector<double> points;
    cmaes_ask(&state, &points);
    const std::vector<double> record = cmaes_save_state(state);
    const int n = state.settings.dimension;
    const CmaesRecordLayout layout =
        cmaes_record_layout(n, cmaes_population(state), true, static_cast<long long>(state.best_history.size()),
                            mode.diagonal);
    ASSERT_EQ(static_cast<long long>(record.size()), layout.length);

    using L = const CmaesRecordLayout&;
    const struct {
        const char* name;
        Damage damage;
    } damages[] = {
        {"empty", [](std::vector<double>* r, L, int) { r->clear(); }},
        {"header only", [](std::vector<double>* r, L, int) { r->resize(7); }},
        {"one short", [](std::vector<double>* r, L, int) { r->pop_back(); }},
        {"one extra", [](std::vector<double>* r, L, int) { r->push_back(0); }},
        {"tag", set([](L, int) { return 0; }, 12345)},
        {"older version", set([](L, int) { return 1; }, 2)},
        {"later version", set([](L, int) { return 1; }, 4)},
        {"diagonal flag 2", set([](L, int) { return 6; }, 2)},
        {"diagonal flag fractional", set([](L, int) { return 6; }, 0.5)},
        {"diagonal flag flipped", [](std::vector<double>* r, L, int) { (*r)[6] = 1 - (*r)[6]; }},
        {"no variables", set([](L, int) { return 2; }, 0)},
        {"fractional dimension", set([](L, int) { return 2; }, 4.5)},
        {"NaN dimension", set([](L, int) { return 2; }, kNaN)},
        {"absurd dimension", set([](L, int) { return 2; }, 1e9)},
        {"another dimension", add([](L, int) { return 2; }, 1)},
        {"population below the default", set([](L, int) { return 3; }, 3)},
        {"absurd population", set([](L, int) { return 3; }, 1e12)},
        {"population one more", add([](L, int) { return 3; }, 1)},
        {"asked flag 2", set([](L, int) { return 4; }, 2)},
        {"asked flag cleared", set([](L, int) { return 4; }, 0)},
        {"negative history", set([](L, int) { return 5; }, -1)},
        {"absurd history", set([](L, int) { return 5; }, 1e15)},
        {"bounds crossed", set([](L l, int n) { return l.settings + n; }, -6)},
        {"infinite bound", set([](L l, int) { return l.settings; }, -kInf)},
        {"start outside", set([](L l, int n) { return l.settings + 2 * n; }, 11)},
        {"zero first step", set([](L l, int n) { return l.settings + 3 * n; }, 0)},
        {"NaN tolerance", set([](L l, int n) { return l.settings + 3 * n + 2; }, kNaN)},
        {"seed half too large", set([](L l, int n) { return l.settings + 3 * n + 3; }, 4294967296.0)},
        {"seed half negative", set([](L l, int n) { return l.settings + 3 * n + 4; }, -1)},
        {"seed half fractional", set([](L l, int n) { return l.settings + 3 * n + 4; }, 0.5)},
        {"negative small share", set([](L l, int n) { return l.settings + 3 * n + 5; }, -0.25)},
        {"NaN small share", set([](L l, int n) { return l.settings + 3 * n + 5; }, kNaN)},
        {"infinite small share", set([](L l, int n) { return l.settings + 3 * n + 5; }, kInf)},
        {"regime 3", set([](L l, int) { return l.run; }, 3)},
        {"first regime in a later run", set([](L l, int) { return l.run; }, CMAES_REGIME_FIRST)},
        {"NaN mean", set([](L l, int) { return l.run + 2; }, kNaN)},
        {"mean far off", set([](L l, int) { return l.run + 1; }, 7)},
        {"zero sigma", set([](L l, int n) { return l.run + 1 + n; }, 0)},
        {"negative sigma", set([](L l, int n) { return l.run + 1 + n; }, -0.1)},
        {"infinite sigma", set([](L l, int n) { return l.run + 1 + n; }, kInf)},
        {"NaN first sigma", set([](L l, int n) { return l.run + 2 + n; }, kNaN)},
        {"NaN path", set([](L l, int n) { return l.paths + n + 1; }, kNaN)},
        {"asymmetric C", add([](L l, int) { return l.covariance + 1; }, 1e-9)},
        {"zero variance", set([](L l, int n) { return variance_at(l, n, 2); }, 0)},
        {"negative variance", set([](L l, int n) { return variance_at(l, n, 0); }, -1e-3)},
        {"NaN variance", set([](L l, int n) { return variance_at(l, n, n - 1); }, kNaN)},
        {"infinite C", set([](L l, int) { return l.eigenvectors - 1; }, kInf)},
        {"eigenvector too long", set([](L l, int) { return l.eigenvectors + 3; }, 5)},
        {"negative axis", set([](L l, int) { return l.axis_lengths; }, -1)},
        {"NaN axis", set([](L l, int) { return l.axis_lengths + 1; }, kNaN)},
        {"fractional generation", add([](L l, int) { return l.counters; }, 0.5)},
        {"generation off by one", add([](L l, int) { return l.counters; }, 1)},
        {"run evaluations off", add([](L l, int) { return l.counters + 2; }, 1)},
        {"decomposed in the future", add([](L l, int) { return l.counters + 1; }, 1e6)},
        {"NaN pending step", set([](L l, int) { return l.steps + 5; }, kNaN)},
        {"negative step length", set([](L l, int) { return l.step_norms; }, -1)},
        {"stop reason 99", set([](L l, int) { return l.restarts; }, 99)},
        {"no runs", set([](L l, int) { return l.restarts + 1; }, 0)},
        {"more large runs than restarts", set([](L l, int) { return l.restarts + 2; }, 5)},
        {"regimes over budget", set([](L l, int) { return l.restarts + 3; }, 1e9)},
        {"no evaluations", set([](L l, int) { return l.restarts + 5; }, 0)},
        {"runs without evaluations", set([](L l, int) { return l.restarts + 1; }, 1e6)},
        {"generator half too large", set([](L l, int) { return l.stream + 2; }, 1e10)},
        {"spare flag 2", set([](L l, int) { return l.stream + 8; }, 2)},
        {"infinite spare", set([](L l, int) { return l.stream + 9; }, kInf)},
        {"generator all zero",
         [](std::vector<double>* r, L l, int) {
             for (int k = 0; k < 8; ++k) (*r)[l.stream + k] = 0;
         }},
    };
    // Damages to B or D, which the diagonal mode does not store.
    const std::set<std::string> full_only = {"asymmetric C", "eigenvector too long", "negative axis", "NaN axis"};
    CmaesState untouched = created(box_settings(2, 0, 1, 0.5, 1));
    const std::vector<double> untouched_record = cmaes_save_state(untouched);
    for (const auto& d : damages) {
        if (mode.diagonal && full_only.count(d.name)) continue;
        std::vector<double> damaged = record;
        d.damage(&damaged, layout, n);
        std::string error;
        EXPECT_FALSE(cmaes_load_state(damaged, &untouched, &error)) << d.name;
        EXPECT_FALSE(error.empty()) << d.name;
        if (!error.empty()) {
            EXPECT_EQ(error.back(), '.') << d.name << ": " << error;
        }
        EXPECT_TRUE(same_bits(cmaes_save_state(untouched), untouched_record)) << d.name;
    }
    std::string error;
    EXPECT_TRUE(cmaes_load_state(record, &untouched, &error)) << error;
  }
}

// Random damage anywhere: refused, or accepted and then usable (the
// sanitizer build shows any read or write out of bounds).
TEST(StateRecord, RandomDamageNeverBreaksTheStrategy) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    CmaesState state = created(awkward_settings(mode));
    while (state.runs < 2) step(&state, awkward);
    std::vector<double> points;
    cmaes_ask(&state, &points);
    const std::vector<double> record = cmaes_save_state(state);
    const double values[] = {kNaN, kInf, -kInf, -1, 0, 0.5, 1, 2, 1e300, -1e300, 4294967296.0, 1e15, 3};
    NormalStream stream;
    normal_stream_seed(&stream, 5);
    int accepted = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<double> damaged = record;
        const size_t position = normal_stream_next_bits(&stream) % damaged.size();
        const double value = values[normal_stream_next_bits(&stream) % (sizeof values / sizeof values[0])];
        damaged[position] = trial % 2 ? value : damaged[position] * (1 + 1e-3 * value);
        CmaesState loaded;
        std::string error;
        if (!cmaes_load_state(damaged, &loaded, &error)) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        ++accepted;
        for (int g = 0; g < 3; ++g) {
            step(&loaded, awkward, &points);
            for (int k = 0; k < static_cast<int>(points.size()); ++k) {
                const int i = k % loaded.settings.dimension;
                ASSERT_TRUE(points[k] >= loaded.settings.lower[i] && points[k] <= loaded.settings.upper[i])
                    << "position " << position;
            }
        }
    }
    EXPECT_GT(accepted, 0);  // damage to a cost history or a mean is usable
  }
}

}  // namespace
