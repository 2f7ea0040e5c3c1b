// tarvomin_mex's CMA-ES form, the default scheme's phase as ask and tell:
// the state that crosses the host is the strategy's own record bit for bit
// (a loop through the MEX gives the points of a loop over the library
// itself), points come one per row inside the box, and every call that
// tarvomin.m would never make, or a damaged state from a checkpoint, is
// refused with its reason and nothing left alive.
#include <cmath>
#include <string>
#include <vector>

#include "cmaes.h"
#include "error_ids.h"
#include "tarvomin_test_support.h"

namespace tarvomin_test {
namespace {

namespace id = tarvomin_error_id;

struct StartInputs {
    std::vector<double> lower{-1.0, -2.0, 0.0};
    std::vector<double> upper{2.0, 1.0, 4.0};
    std::vector<double> start{1.5, -1.5, 3.0};
    double first_step = 0.2;
    double restart_step = 0.2;
    double tolerance = 1e-10;
    double seed = 3;
    bool diagonal = false;
    double small_share = 1;
};

std::vector<mxArray*> start_inputs(const StartInputs& s) {
    return {
        standin::create_string("cmaes"),          standin::create_string("start"),
        standin::create_matrix(s.lower.size(), 1, s.lower),
        standin::create_matrix(1, s.upper.size(), s.upper),
        standin::create_matrix(1, s.start.size(), s.start), standin::create_scalar(s.first_step),
        standin::create_scalar(s.restart_step),   standin::create_scalar(s.tolerance),
        standin::create_scalar(s.seed),           standin::create_scalar(s.diagonal ? 1 : 0),
        standin::create_scalar(s.small_share),
    };
}

CmaesSettings settings_of(const StartInputs& s) {
    CmaesSettings settings;
    settings.dimension = static_cast<int>(s.lower.size());
    settings.lower = s.lower;
    settings.upper = s.upper;
    settings.start = s.start;
    settings.first_step = s.first_step;
    settings.restart_step = s.restart_step;
    settings.tolerance = s.tolerance;
    settings.seed = static_cast<uint64_t>(s.seed);
    settings.diagonal = s.diagonal;
    settings.small_share = s.small_share;
    return settings;
}

double sphere_near(const double* point, int dimension) {
    double sum = 0;
    for (int i = 0; i < dimension; ++i) sum += (point[i] - 0.3) * (point[i] - 0.3);
    return sum;
}

class TarvominCmaes : public TarvominTest {
protected:
    std::vector<double> returned(std::vector<mxArray*> inputs, int nlhs, std::vector<double>* second = nullptr) {
        CallResult result = call(std::move(inputs), nlhs);
        EXPECT_EQ(result.outcome, Outcome::Returned) << describe(result);
        EXPECT_EQ(result.left_alive, 0);
        if (result.outcome != Outcome::Returned) return {};
        if (second != nullptr) *second = result.slots.at(1).value().values;
        return result.slots.at(0).value().values;
    }

    std::vector<double> start(const StartInputs& s) { return returned(start_inputs(s), 1); }

    // One ask through the MEX: the new state, and the points as the host
    // holds them (column after column, one point per row).
    std::vector<double> ask(const std::vector<double>& state, std::vector<double>* points) {
        return returned({standin::create_string("cmaes"), standin::create_string("ask"),
                         standin::create_matrix(state.size(), 1, state)},
                        2, points);
    }

    std::vector<double> tell(const std::vector<double>& state, const std::vector<double>& costs) {
        return returned({standin::create_string("cmaes"), standin::create_string("tell"),
                         standin::create_matrix(state.size(), 1, state),
                         standin::create_matrix(costs.size(), 1, costs)},
                        2);
    }

    void expect_same_loop(const StartInputs& s);

    void expect_refused(std::vector<mxArray*> inputs, int nlhs, const char* identifier,
                        const std::string& words) {
        CallResult result = call(std::move(inputs), nlhs);
        EXPECT_EQ(result.outcome, Outcome::HostError);
        EXPECT_EQ(result.identifier, identifier) << result.message;
        EXPECT_NE(result.message.find(words), std::string::npos) << result.message;
        EXPECT_EQ(result.left_alive, 0);
    }
};

TEST_F(TarvominCmaes, AvailableInEveryBuild) { expect_availability("cmaes", true); }

// 150 generations (restarts among them) through the MEX and over the library
// alone, in both covariance models: the same
// states and points bit for bit, every point in the box.
TEST_F(TarvominCmaes, TheHostLoopIsTheLibrarysLoopBitForBit) {
    for (bool diagonal : {false, true}) {
        SCOPED_TRACE(diagonal ? "diagonal" : "full");
        StartInputs s;
        s.diagonal = diagonal;
        s.small_share = diagonal ? 0.5 : 1;
        expect_same_loop(s);
    }
}

void TarvominCmaes::expect_same_loop(const StartInputs& s) {
    const int n = static_cast<int>(s.lower.size());
    std::vector<double> through_mex = start(s);
    CmaesState direct;
    std::string error;
    ASSERT_TRUE(cmaes_create(settings_of(s), &direct, &error)) << error;
    ASSERT_EQ(through_mex, cmaes_save_state(direct));
    for (int generation = 0; generation < 150; ++generation) {
        std::vector<double> host_points;
        through_mex = ask(through_mex, &host_points);
        std::vector<double> points;
        cmaes_ask(&direct, &points);
        const std::size_t rows = points.size() / n;
        ASSERT_EQ(host_points.size(), points.size());
        std::vector<double> costs(rows);
        for (std::size_t k = 0; k < rows; ++k) {
            for (int i = 0; i < n; ++i) {
                const double value = host_points[k + rows * i];
                ASSERT_EQ(value, points[k * n + i]) << "generation " << generation;
                ASSERT_TRUE(value >= s.lower[i] && value <= s.upper[i]);
            }
            costs[k] = sphere_near(&points[k * n], n);
        }
        through_mex = tell(through_mex, costs);
        cmaes_tell(&direct, costs);
        ASSERT_EQ(through_mex, cmaes_save_state(direct)) << "generation " << generation;
    }
}

TEST_F(TarvominCmaes, CallsTarvominNeverMakesAreRefused) {
    struct Row {
        const char* what;
        StartInputs inputs;
        const char* words;
    };
    StartInputs outside;
    outside.start[1] = 1.5;
    StartInputs empty_box;
    empty_box.upper[2] = 0.0;
    StartInputs no_step;
    no_step.first_step = 0;
    StartInputs bad_seed;
    bad_seed.seed = -1;
    StartInputs half_seed;
    half_seed.seed = 2.5;
    StartInputs negative_share;
    negative_share.small_share = -0.5;
    const std::vector<Row> rows = {
        {"a start outside the box", outside, "start point"},
        {"a variable with lb == ub", empty_box, "upper bounds"},
        {"a first step of 0", no_step, "step"},
        {"a negative seed", bad_seed, "seed"},
        {"a fractional seed", half_seed, "seed"},
        {"a negative share of the small runs", negative_share, "small share"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        expect_refused(start_inputs(row.inputs), 1, id::PRIVATE_INPUTS, row.words);
    }
    expect_refused({standin::create_string("cmaes"), standin::create_string("leap")}, 1, id::PRIVATE_INPUTS,
                   "'start', 'ask', 'tell' or 'run'");
    expect_refused({standin::create_string("cmaes"), standin::create_string("ask")}, 2, id::PRIVATE_INPUTS,
                   "it takes 3 inputs");
    std::vector<mxArray*> too_many = start_inputs(StartInputs());
    expect_refused(too_many, 2, id::PRIVATE_INPUTS, "at most 1 result)");
}

// The run form, handing the state back after every generation, is the
// library's ask and tell with fun's costs: the same states bit for bit, fun
// called once per point with the fixed variable at its value, the lowest
// cost kept; a cap inside a generation leaves that generation untold.
TEST_F(TarvominCmaes, TheRunFormIsAskAndTellThroughTheBridge) {
    const std::vector<double> lower{-1.0, 0.5, -2.0}, upper{2.0, 0.5, 1.0};
    StartInputs s;
    s.lower = {-1.0, -2.0};
    s.upper = {2.0, 1.0};
    s.start = {1.5, -1.5};
    std::vector<double> state = start(s);
    CmaesState direct;
    std::string error;
    ASSERT_TRUE(cmaes_create(settings_of(s), &direct, &error)) << error;
    std::vector<double> best{1.5, 0.5, -1.5};
    double best_cost = bowl_cost(best);
    long long cap = 1000;
    for (int generation = 0; cap > 0; ++generation) {
        SCOPED_TRACE("generation " + std::to_string(generation));
        CallResult result = call({standin::create_string("cmaes"), standin::create_string("run"),
                                  standin::create_matrix(state.size(), 1, state), standin::create_handle("fun"),
                                  standin::create_matrix(1, 3, lower), standin::create_matrix(1, 3, upper),
                                  standin::create_matrix(1, 3, best), standin::create_scalar(best_cost),
                                  standin::create_scalar(static_cast<double>(cap)), standin::create_scalar(-kInf),
                                  standin::create_scalar(kInf), standin::create_scalar(0), standin::create_scalar(0)},
                                 5);
        ASSERT_EQ(result.outcome, Outcome::Returned) << describe(result);
        ASSERT_EQ(result.left_alive, 0);
        std::vector<double> points;
        cmaes_ask(&direct, &points);
        const std::size_t lambda = points.size() / 2;
        const double made = result.slots.at(3).value().values.at(0);
        ASSERT_EQ(fun_log.calls.size(), static_cast<std::size_t>(made));
        std::vector<double> costs;
        for (std::size_t k = 0; k < static_cast<std::size_t>(made); ++k) {
            const std::vector<double> full{points[2 * k], 0.5, points[2 * k + 1]};
            ASSERT_EQ(fun_log.calls[k].input.values, full);
            costs.push_back(bowl_cost(full));
            if (costs.back() < best_cost) {
                best_cost = costs.back();
                best = full;
            }
        }
        ASSERT_EQ(result.slots.at(2).value().values.at(0), best_cost);
        ASSERT_EQ(result.slots.at(1).value().values, best);
        state = result.slots.at(0).value().values;
        cap -= static_cast<long long>(made);
        if (made < lambda) {
            // Cut short by the cap: untold, as it was before the ask.
            direct.asked = false;
            EXPECT_EQ(result.slots.at(4).value().values.at(0), 3.0);
            EXPECT_EQ(state, cmaes_save_state(direct));
            break;
        }
        cmaes_tell(&direct, costs);
        ASSERT_EQ(state, cmaes_save_state(direct));
    }
    EXPECT_EQ(cap, 0);
}

// What a checkpoint file can hold instead of a state this code wrote: each
// refused as a damaged state, and a good state still works afterwards.
TEST_F(TarvominCmaes, DamagedStatesAreRefusedAndTheNextCallWorks) {
    const std::vector<double> state = start(StartInputs());
    std::vector<double> points;
    const std::vector<double> asked = ask(state, &points);
    std::vector<double> truncated(state.begin(), state.begin() + static_cast<long>(state.size() / 2));
    std::vector<double> retagged = state;
    retagged[0] += 1;
    std::vector<double> poisoned = state;
    for (double& value : poisoned) value = std::nan("");
    const std::vector<std::pair<const char*, std::vector<double>>> damaged = {
        {"empty", {}}, {"truncated", truncated}, {"another tag", retagged}, {"all NaN", poisoned}};
    for (const auto& [what, record] : damaged) {
        SCOPED_TRACE(what);
        expect_refused({standin::create_string("cmaes"), standin::create_string("ask"),
                        standin::create_matrix(record.size(), 1, record)},
                       2, id::BAD_CHECKPOINT, "CMA-ES state is damaged");
    }
    expect_refused({standin::create_string("cmaes"), standin::create_string("tell"),
                    standin::create_matrix(state.size(), 1, state), standin::create_matrix(1, 1, {0.0})},
                   2, id::BAD_CHECKPOINT, "no generation was asked for");
    expect_refused({standin::create_string("cmaes"), standin::create_string("ask"),
                    standin::create_matrix(asked.size(), 1, asked)},
                   2, id::BAD_CHECKPOINT, "not yet told");
    expect_refused({standin::create_string("cmaes"), standin::create_string("tell"),
                    standin::create_matrix(asked.size(), 1, asked), standin::create_matrix(1, 1, {0.0})},
                   2, id::BAD_CHECKPOINT, "one real double per point");
    std::vector<double> next;
    ask(state, &next);
    EXPECT_EQ(next, points);
}

}  // namespace
}  // namespace tarvomin_test
