// tarvomin_mex's surrogate form, the expensive-cost phase as ask and tell:
// the state that crosses the host is the method's own record bit for bit (a
// loop through the MEX gives the points of a loop over the library itself),
// the run form is that loop with fun's costs, batches of k points reach a
// vectorised fun as one call each, a run handed back and gone on with is the
// same run, and every call tarvomin.m would never make, or a damaged state
// from a checkpoint, is refused with its reason and nothing left alive.
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "error_ids.h"
#include "surrogate.h"
#include "tarvomin_test_support.h"

namespace tarvomin_test {
namespace {

namespace id = tarvomin_error_id;

// A box with a fixed variable, which the method leaves at its bound.
struct StartInputs {
    std::vector<double> lower{-1.0, 0.5, -2.0};
    std::vector<double> upper{2.0, 0.5, 1.0};
    double budget = 30;
    double candidates = 0;
    double seed = 5;
};

std::vector<mxArray*> start_inputs(const StartInputs& s) {
    return {standin::create_string("surrogate"),
            standin::create_string("start"),
            standin::create_matrix(1, s.lower.size(), s.lower),
            standin::create_matrix(1, s.upper.size(), s.upper),
            standin::create_scalar(s.budget),
            standin::create_scalar(s.candidates),
            standin::create_scalar(s.seed)};
}

SurrogateState library_state(const StartInputs& s) {
    SurrogateSettings settings;
    settings.dimension = static_cast<int>(s.lower.size());
    settings.lower = s.lower;
    settings.upper = s.upper;
    settings.budget = static_cast<long long>(s.budget);
    settings.candidates = static_cast<int>(s.candidates);
    settings.seed = static_cast<uint64_t>(s.seed);
    SurrogateState state;
    std::string error;
    EXPECT_TRUE(surrogate_create(settings, &state, &error)) << error;
    return state;
}

// The run form's inputs after the state.
struct RunInputs {
    std::vector<double> best{2.0, 0.5, 1.0};
    double best_cost = 1e300;
    double cap = 20;
    double target = -kInf;
    double max_time = kInf;
    bool vectorized = false;
    double return_after = kInf;
    double batch = 3;
};

std::vector<mxArray*> run_inputs(const std::vector<double>& state, const StartInputs& s, const RunInputs& r,
                                 double report_every = 0) {
    std::vector<mxArray*> inputs{standin::create_string("surrogate"),
            standin::create_string("run"),
            standin::create_matrix(state.size(), 1, state),
            standin::create_handle("fun"),
            standin::create_matrix(1, s.lower.size(), s.lower),
            standin::create_matrix(1, s.upper.size(), s.upper),
            standin::create_matrix(1, r.best.size(), r.best),
            standin::create_scalar(r.best_cost),
            standin::create_scalar(r.cap),
            standin::create_scalar(r.target),
            standin::create_scalar(r.max_time),
            standin::create_scalar(r.vectorized ? 1 : 0),
            standin::create_scalar(r.return_after),
            standin::create_scalar(r.batch)};
    if (report_every > 0) {
        inputs.push_back(standin::create_handle("progress"));
        inputs.push_back(standin::create_scalar(report_every));
    }
    return inputs;
}

// The watch's calls, progress(funccount, x, fval, batches), which asks to
// stop at its stop_at-th call.
struct WatchCall {
    double funccount, fval, batches;
    std::vector<double> x;
};
inline std::vector<WatchCall> watch_log;

void register_watch(int stop_at) {
    standin::register_function("progress", [stop_at](int, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
        ASSERT_EQ(nrhs, 4);
        watch_log.push_back({mxGetScalar(prhs[0]), mxGetScalar(prhs[2]), mxGetScalar(prhs[3]),
                             image_of(prhs[1]).values});
        plhs[0] = mxCreateLogicalScalar(static_cast<int>(watch_log.size()) == stop_at);
    });
}

// What the run form does, over the library alone: batches of k (fewer when
// the cap leaves less room) until cap points are told, the lowest cost kept.
struct ByHand {
    SurrogateState state;
    std::vector<double> best;
    double best_cost;
    std::vector<std::vector<double>> evaluated;  // every point, in order
};

void by_hand(ByHand* hand, long long cap, int k) {
    const int n = hand->state.settings.dimension;
    for (long long made = 0; made < cap;) {
        std::vector<double> points;
        const int count = surrogate_ask(&hand->state, static_cast<int>(std::min<long long>(k, cap - made)), &points);
        std::vector<double> costs;
        for (int j = 0; j < count; ++j) {
            const std::vector<double> point(points.begin() + j * n, points.begin() + (j + 1) * n);
            hand->evaluated.push_back(point);
            costs.push_back(bowl_cost(point));
            if (costs.back() < hand->best_cost) {
                hand->best_cost = costs.back();
                hand->best = point;
            }
        }
        surrogate_tell(&hand->state, costs);
        made += count;
    }
}

// A vectorised fun: the bowl's cost of each row, as a column.
void register_rows_cost() {
    standin::register_function("fun", [](int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
        fun_log.calls.push_back({nlhs, nrhs, image_of(prhs[0]), standin::live_arrays()});
        const ArrayImage& rows = fun_log.calls.back().input;
        std::vector<double> costs;
        for (std::size_t r = 0; r < rows.rows; ++r) {
            std::vector<double> point;
            for (std::size_t i = 0; i < rows.columns; ++i) point.push_back(rows.values[r + i * rows.rows]);
            costs.push_back(bowl_cost(point));
        }
        plhs[0] = standin::create_matrix(costs.size(), 1, costs);
    });
}

class TarvominSurrogate : public TarvominTest {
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

    std::vector<double> ask(const std::vector<double>& state, int k, std::vector<double>* points) {
        return returned({standin::create_string("surrogate"), standin::create_string("ask"),
                         standin::create_matrix(state.size(), 1, state), standin::create_scalar(k)},
                        2, points);
    }

    std::vector<double> tell(const std::vector<double>& state, const std::vector<double>& costs,
                             std::vector<double>* report = nullptr) {
        return returned({standin::create_string("surrogate"), standin::create_string("tell"),
                         standin::create_matrix(state.size(), 1, state),
                         standin::create_matrix(costs.size(), 1, costs)},
                        2, report);
    }

    // One run call: the state, best point, best cost, evaluations and code.
    struct RunOutputs {
        std::vector<double> state, best;
        double best_cost = NAN, made = NAN, code = NAN;
    };
    RunOutputs run(const std::vector<double>& state, const StartInputs& s, const RunInputs& r,
                   double report_every = 0) {
        CallResult result = call(run_inputs(state, s, r, report_every), 5);
        EXPECT_EQ(result.outcome, Outcome::Returned) << describe(result);
        EXPECT_EQ(result.left_alive, 0);
        if (result.outcome != Outcome::Returned) return {};
        return {result.slots.at(0).value().values, result.slots.at(1).value().values,
                result.slots.at(2).value().values.at(0), result.slots.at(3).value().values.at(0),
                result.slots.at(4).value().values.at(0)};
    }

    void expect_refused(std::vector<mxArray*> inputs, int nlhs, const char* identifier,
                        const std::string& words) {
        CallResult result = call(std::move(inputs), nlhs);
        EXPECT_EQ(result.outcome, Outcome::HostError);
        EXPECT_EQ(result.identifier, identifier) << result.message;
        EXPECT_NE(result.message.find(words), std::string::npos) << result.message;
        EXPECT_EQ(result.left_alive, 0);
    }
};

TEST_F(TarvominSurrogate, AvailableInEveryBuild) { expect_availability("surrogate", true); }

// Batches of several sizes through the MEX and over the library alone: the
// same states and points bit for bit, every point in the box with the fixed
// variable at its bound, an ask repeated before its tell handing out the
// same batch, and the tell's report the library's count, best and step.
TEST_F(TarvominSurrogate, TheHostLoopIsTheLibrarysLoopBitForBit) {
    const StartInputs s;
    const int n = 3;
    std::vector<double> through_mex = start(s);
    SurrogateState direct = library_state(s);
    ASSERT_EQ(through_mex, surrogate_save_state(direct));
    const std::vector<int> sizes{3, 1, 4, 2, 5};
    for (int batch = 0; batch < 12; ++batch) {
        SCOPED_TRACE("batch " + std::to_string(batch));
        const int k = sizes[batch % sizes.size()];
        std::vector<double> host_points;
        through_mex = ask(through_mex, k, &host_points);
        std::vector<double> points;
        ASSERT_EQ(surrogate_ask(&direct, k, &points), k);
        ASSERT_EQ(through_mex, surrogate_save_state(direct));
        ASSERT_EQ(host_points.size(), points.size());
        std::vector<double> costs(k);
        for (int j = 0; j < k; ++j) {
            for (int i = 0; i < n; ++i) {
                const double value = host_points[j + k * i];
                ASSERT_EQ(value, points[j * n + i]);
                ASSERT_TRUE(value >= s.lower[i] && value <= s.upper[i]);
            }
            costs[j] = bowl_cost({points.begin() + j * n, points.begin() + (j + 1) * n});
        }
        std::vector<double> again;
        ask(through_mex, 1, &again);
        ASSERT_EQ(again, host_points);
        std::vector<double> report;
        through_mex = tell(through_mex, costs, &report);
        surrogate_tell(&direct, costs);
        ASSERT_EQ(through_mex, surrogate_save_state(direct));
        std::vector<double> best;
        double best_cost = NAN;
        ASSERT_TRUE(surrogate_best(direct, &best, &best_cost));
        EXPECT_EQ(report, (std::vector<double>{static_cast<double>(surrogate_evaluations(direct)), best_cost,
                                               direct.step}));
    }
}

// The run form is the loop by hand with fun's costs, whether it runs to the
// cap in one call, hands the state back after every batch and is called
// again, or evaluates through a vectorised fun: the same state bit for bit,
// the same points in the same order with the fixed variable at its value,
// the lowest cost kept and the cap spent exactly (the last batch sized to
// the room left), which the code says.
TEST_F(TarvominSurrogate, TheRunFormIsTheLoopByHandHandedBackOrNot) {
    const StartInputs s;
    const RunInputs r;
    ByHand hand{library_state(s), r.best, r.best_cost, {}};
    by_hand(&hand, static_cast<long long>(r.cap), static_cast<int>(r.batch));
    const std::vector<double> expected = surrogate_save_state(hand.state);

    const RunOutputs whole = run(start(s), s, r);
    EXPECT_EQ(whole.state, expected);
    EXPECT_EQ(whole.best, hand.best);
    EXPECT_EQ(whole.best_cost, hand.best_cost);
    EXPECT_EQ(whole.made, r.cap);
    EXPECT_EQ(whole.code, 3.0);
    ASSERT_EQ(fun_log.calls.size(), hand.evaluated.size());
    for (std::size_t j = 0; j < hand.evaluated.size(); ++j) {
        ASSERT_EQ(fun_log.calls[j].input.values, hand.evaluated[j]) << "point " << j;
    }

    RunInputs step = r;
    step.return_after = 0;
    std::vector<double> state = start(s);
    int calls = 0;
    for (double spent = 0; spent < r.cap; ++calls) {
        SCOPED_TRACE("call " + std::to_string(calls));
        step.cap = r.cap - spent;
        const RunOutputs part = run(state, s, step);
        // Handed back after each told batch, the last one too.
        ASSERT_EQ(part.code, 4.0);
        ASSERT_EQ(part.made, std::min(r.batch, step.cap));
        state = part.state;
        step.best = part.best;
        step.best_cost = part.best_cost;
        spent += part.made;
    }
    EXPECT_EQ(calls, 7);  // 20 points in batches of 3
    EXPECT_EQ(state, expected);
    EXPECT_EQ(step.best, hand.best);
    EXPECT_EQ(step.best_cost, hand.best_cost);

    register_rows_cost();
    RunInputs vectorized = r;
    vectorized.vectorized = true;
    const RunOutputs batched = run(start(s), s, vectorized);
    EXPECT_EQ(batched.state, expected);
    EXPECT_EQ(batched.best_cost, hand.best_cost);
    ASSERT_EQ(fun_log.calls.size(), 7u);
    for (std::size_t c = 0; c < fun_log.calls.size(); ++c) {
        const ArrayImage& rows = fun_log.calls[c].input;
        ASSERT_EQ(rows.rows, c + 1 < fun_log.calls.size() ? 3u : 2u) << "call " << c;
        ASSERT_EQ(rows.columns, 3u);
        for (std::size_t j = 0; j < rows.rows; ++j) {
            for (std::size_t i = 0; i < 3; ++i) {
                ASSERT_EQ(rows.values[j + rows.rows * i], hand.evaluated[3 * c + j][i]);
            }
        }
    }
}

// A run cut short inside a batch, by a cost at the target or by the time
// limit, leaves that batch untold and waiting: the state is the library's
// after the same ask, and the next run hands the same batch out first.
TEST_F(TarvominSurrogate, ARunCutShortLeavesItsBatchWaiting) {
    const StartInputs s;
    SurrogateState asked = library_state(s);
    std::vector<double> first;
    ASSERT_EQ(surrogate_ask(&asked, 4, &first), 4);
    const std::vector<double> second_point(first.begin() + 3, first.begin() + 6);

    RunInputs at_target;
    at_target.batch = 4;
    at_target.target = bowl_cost(second_point);
    const RunOutputs reached = run(start(s), s, at_target);
    EXPECT_EQ(reached.code, 1.0);
    EXPECT_EQ(reached.made, 2.0);
    EXPECT_EQ(reached.best, second_point);
    EXPECT_EQ(reached.state, surrogate_save_state(asked));

    // Past its time limit after the first point: a fun that outlasts it.
    register_cost([](const std::vector<double>& point) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return bowl_cost(point);
    });
    RunInputs timed = at_target;
    timed.target = -kInf;
    timed.max_time = 1e-3;
    const RunOutputs late = run(start(s), s, timed);
    EXPECT_EQ(late.code, 2.0);
    EXPECT_EQ(late.made, 1.0);
    EXPECT_EQ(late.state, surrogate_save_state(asked));

    register_cost(bowl_cost);
    RunInputs go_on = timed;
    go_on.max_time = kInf;
    go_on.cap = 4;
    const RunOutputs resumed = run(late.state, s, go_on);
    ASSERT_EQ(fun_log.calls.size(), 4u);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(fun_log.calls[j].input.values, std::vector<double>(first.begin() + 3 * j, first.begin() + 3 * j + 3));
    }
    std::vector<double> costs;
    for (int j = 0; j < 4; ++j) costs.push_back(bowl_cost({first.begin() + 3 * j, first.begin() + 3 * j + 3}));
    surrogate_tell(&asked, costs);
    EXPECT_EQ(resumed.state, surrogate_save_state(asked));
    EXPECT_EQ(resumed.code, 3.0);
}

// Watched, the run reports every two evaluations within a batch and after
// every batch told, with the evaluations, the best so far and the batches
// evaluated (those finished: 0 within the first); the watch's stop ends the
// call inside a batch, which waits untold.
TEST_F(TarvominSurrogate, AWatchedRunReportsAndStopsWhenAsked) {
    const StartInputs s;
    RunInputs r;
    ByHand hand{library_state(s), r.best, r.best_cost, {}};
    by_hand(&hand, 3, 3);
    std::vector<double> waiting;
    surrogate_ask(&hand.state, 3, &waiting);
    watch_log.clear();
    register_watch(3);
    const RunOutputs stopped = run(start(s), s, r, 2);
    EXPECT_EQ(stopped.code, 5.0);
    EXPECT_EQ(stopped.made, 5.0);
    EXPECT_EQ(stopped.state, surrogate_save_state(hand.state));
    // After 2 points, after the first batch told (3), after 5 points: stop.
    ASSERT_EQ(watch_log.size(), 3u);
    const std::vector<std::pair<double, double>> seen{{2, 0}, {3, 1}, {5, 1}};
    for (std::size_t c = 0; c < seen.size(); ++c) {
        SCOPED_TRACE("report " + std::to_string(c));
        EXPECT_EQ(watch_log[c].funccount, seen[c].first);
        EXPECT_EQ(watch_log[c].batches, seen[c].second);
        EXPECT_EQ(watch_log[c].x.size(), 3u);
    }
    EXPECT_EQ(watch_log.back().fval, stopped.best_cost);
    EXPECT_EQ(watch_log.back().x, stopped.best);
    watch_log.clear();
    register_watch(0);
    RunInputs bad = r;
    expect_refused([&] {
        std::vector<mxArray*> inputs = run_inputs(start(s), s, bad, 2);
        mxDestroyArray(inputs.back());
        inputs.back() = standin::create_scalar(0.5);
        return inputs;
    }(), 5, id::PRIVATE_INPUTS, "report interval");
    EXPECT_TRUE(watch_log.empty());
}

TEST_F(TarvominSurrogate, SettingsTarvominNeverGivesAreRefused) {
    struct Row {
        const char* what;
        StartInputs inputs;
        const char* words;
    };
    std::vector<Row> rows;
    auto add = [&rows](const char* what, const char* words, auto change) {
        StartInputs s;
        change(s);
        rows.push_back({what, s, words});
    };
    add("an infinite bound", "upper bounds", [](StartInputs& s) { s.upper[0] = kInf; });
    add("a NaN bound", "upper bounds", [](StartInputs& s) { s.lower[2] = NAN; });
    add("a lower bound above its upper", "upper bounds", [](StartInputs& s) { s.lower[0] = 3; });
    add("an upper bound short", "upper bounds", [](StartInputs& s) { s.upper.pop_back(); });
    add("a budget below the initial design", "budget must be between", [](StartInputs& s) { s.budget = 5; });
    add("a fractional budget", "budget", [](StartInputs& s) { s.budget = 10.5; });
    add("negative candidates", "candidates", [](StartInputs& s) { s.candidates = -1; });
    add("too many candidates", "candidates must be between", [](StartInputs& s) { s.candidates = 1e7; });
    add("a negative seed", "seed", [](StartInputs& s) { s.seed = -1; });
    add("a fractional seed", "seed", [](StartInputs& s) { s.seed = 2.5; });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        expect_refused(start_inputs(row.inputs), 1, id::PRIVATE_INPUTS, row.words);
    }
    const std::vector<double> state = start(StartInputs());
    auto state_input = [&state] { return standin::create_matrix(state.size(), 1, state); };
    expect_refused({standin::create_string("surrogate"), standin::create_string("leap")}, 1, id::PRIVATE_INPUTS,
                   "'start', 'ask', 'tell' or 'run'");
    expect_refused({standin::create_string("surrogate"), standin::create_string("ask"), state_input()}, 2,
                   id::PRIVATE_INPUTS, "it takes 4 inputs");
    expect_refused(start_inputs(StartInputs()), 2, id::PRIVATE_INPUTS, "at most 1 result)");
    for (double k : {0.0, 1.5, std::nan("")}) {
        SCOPED_TRACE("batch size " + std::to_string(k));
        expect_refused({standin::create_string("surrogate"), standin::create_string("ask"), state_input(),
                        standin::create_scalar(k)},
                       2, id::PRIVATE_INPUTS, "batch size");
        RunInputs r;
        r.batch = k;
        expect_refused(run_inputs(state, StartInputs(), r), 5, id::PRIVATE_INPUTS, "batch size");
    }
    RunInputs no_cap;
    no_cap.cap = 0;
    expect_refused(run_inputs(state, StartInputs(), no_cap), 5, id::PRIVATE_INPUTS, "evaluations");
    StartInputs other_box;
    other_box.upper[0] = 3;
    expect_refused(run_inputs(state, other_box, RunInputs()), 5, id::BAD_CHECKPOINT, "not for this box");
    std::vector<double> points;
    ask(state, 2, &points);
    EXPECT_EQ(points.size(), 6u);
}

// What a checkpoint file can hold instead of a state this code wrote: each
// refused as a damaged state by every action, and a good state still works
// afterwards.
TEST_F(TarvominSurrogate, DamagedStatesAreRefusedAndTheNextCallWorks) {
    const StartInputs s;
    const std::vector<double> state = start(s);
    std::vector<double> points;
    const std::vector<double> asked = ask(state, 2, &points);
    std::vector<double> truncated(asked.begin(), asked.begin() + static_cast<long>(asked.size() / 2));
    std::vector<double> retagged = asked;
    retagged[0] += 1;
    std::vector<double> poisoned = asked;
    for (double& value : poisoned) value = NAN;
    const std::vector<std::pair<const char*, std::vector<double>>> damaged = {
        {"empty", {}}, {"truncated", truncated}, {"another tag", retagged}, {"all NaN", poisoned}};
    for (const auto& [what, record] : damaged) {
        SCOPED_TRACE(what);
        expect_refused({standin::create_string("surrogate"), standin::create_string("ask"),
                        standin::create_matrix(record.size(), 1, record), standin::create_scalar(2)},
                       2, id::BAD_CHECKPOINT, "surrogate state is damaged");
        expect_refused({standin::create_string("surrogate"), standin::create_string("tell"),
                        standin::create_matrix(record.size(), 1, record), standin::create_matrix(2, 1, {0.0, 0.0})},
                       2, id::BAD_CHECKPOINT, "surrogate state is damaged");
        expect_refused(run_inputs(record, s, RunInputs()), 5, id::BAD_CHECKPOINT, "surrogate state is damaged");
        EXPECT_TRUE(fun_log.calls.empty());
    }
    expect_refused({standin::create_string("surrogate"), standin::create_string("tell"),
                    standin::create_matrix(state.size(), 1, state), standin::create_matrix(1, 1, {0.0})},
                   2, id::BAD_CHECKPOINT, "no batch was asked for");
    expect_refused({standin::create_string("surrogate"), standin::create_string("tell"),
                    standin::create_matrix(asked.size(), 1, asked), standin::create_matrix(3, 1, {0.0, 0.0, 0.0})},
                   2, id::BAD_CHECKPOINT, "one real double per point");
    std::vector<double> next;
    ask(state, 2, &next);
    EXPECT_EQ(next, points);
}

}  // namespace
}  // namespace tarvomin_test
