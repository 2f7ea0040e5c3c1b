// tarvomin_mex's starts in step: one call of fun per step with the points of
// every start still running, one per row, and each start the engine's search
// alone; and every way a vectorised fun can fail, with nothing left alive.
#include <cmath>
#include <string>
#include <vector>

#include "error_ids.h"
#include "tarvomin_test_support.h"

using namespace tarvomin_test;

namespace {

// Drives the gateway with a column of seeds instead of one and checks the answers against searches
// run one at a time. The registered fun logs its input, works out the right cost of each row and
// hands those to a per-test reply, which returns, distorts or withholds them or throws. The
// fixture then passes the inputs through the gateway, and the tests read both the outcome and the
// log. Reference results come from the engine itself, from the single-point form, or from a
// vectorised call with plain costs. A fun must be registered before each call, because its reply
// decides what that call sees.
constexpr int kSeedSlot = 7;

// The twelve inputs with one seed per start, after the form's name.
std::vector<mxArray*> vectorized_inputs(const Problem& p, const std::vector<double>& seeds) {
    std::vector<mxArray*> inputs = make_inputs(p);
    // The slot is one-based and counts the inputs without the form's name, so the swap has to come
    // before the insert below, which moves the seeds from index 6 to index 7. The array being
    // replaced is destroyed because nothing would point to it afterwards.
    mxDestroyArray(inputs[kSeedSlot - 1]);
    inputs[kSeedSlot - 1] = standin::create_matrix(1, seeds.size(), seeds);
    inputs.insert(inputs.begin(), standin::create_string("vectorized"));
    return inputs;
}

// The costs of the rows of a fun's input, one per row, by bowl_cost.
std::vector<double> row_costs(const ArrayImage& input) {
    std::vector<double> costs;
    for (std::size_t r = 0; r < input.rows; ++r) {
        std::vector<double> point;
        // Values are stored column by column, so neighbours in a row lie input.rows apart: in a
        // 6-row input, coordinate 2 of row 1 is values[1 + 2 * 6], index 13.
        for (std::size_t i = 0; i < input.columns; ++i) point.push_back(input.values[r + i * input.rows]);
        costs.push_back(bowl_cost(point));
    }
    return costs;
}

// A vectorised fun whose result at its call-th call is the reply's, given
// the right costs of the rows.
using RowsReply = std::function<mxArray*(int call, const std::vector<double>& costs)>;

// Wraps a reply as the host function fun. The call number passed to the reply is the length of the
// log, so replies that act at a given call rely on the log being empty when the gateway call
// starts.
void register_rows_fun(RowsReply reply) {
    standin::register_function("fun", [reply](int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
        // Logged before the reply runs, so the call number counts from 1, the live-array count
        // leaves out the reply's own result, and a call whose reply throws is still counted.
        fun_log.calls.push_back({nlhs, nrhs, image_of(prhs[0]),
                                 standin::live_arrays()});
        mxArray* result = reply(static_cast<int>(fun_log.calls.size()),
                                row_costs(fun_log.calls.back().input));
        if (nlhs > 0) {
            // A null result is passed on as it is; that is how the "no value" case gets its
            // missing output.
            plhs[0] = result;
        } else if (result != nullptr) {
            // With no output asked for, nobody takes over the result, so it is destroyed here
            // rather than left alive.
            mxDestroyArray(result);
        }
    });
}

mxArray* column(const std::vector<double>& costs) {
    return standin::create_matrix(costs.size(), 1, costs);
}

class TarvominVectorized : public TarvominTest {
protected:
    CallResult call_in_step(const Problem& p, const std::vector<double>& seeds) {
        return call(vectorized_inputs(p, seeds));
    }
};

TEST_F(TarvominVectorized, EachStartIsTheEngineAloneWithTheRowsOfEveryRunningStart) {
    Problem reaching = shaped({2, 2});
    reaching.target = 0.9;  // some starts reach it and leave the batch
    reaching.subdomain = 8;
    Problem restarting = shaped({3, 1});
    // An axis counts as converged once its range is no wider than its resolution, so a resolution
    // as coarse as 0.3 is met early and makes the search restart.
    restarting.resolution.assign(3, 0.3);
    restarting.subdomain = 9;
    const struct {
        const char* what;
        Problem problem;
        std::vector<double> seeds;
    } cases[] = {
        {"one start", Problem{}, {5}},
        {"three starts", Problem{}, {5, 6, 7}},
        {"a target some reach", reaching, {1, 2, 3, 4, 5, 6}},
        {"restarts", restarting, {-3, 2147483647}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Problem& p = c.problem;
        const int n = p.dimension();
        std::vector<EngineRun> alone;
        for (double seed : c.seeds) {
            Problem single = p;
            single.seed = seed;
            // The reference for one start: the engine run with that seed alone, keeping the points
            // it evaluated, its cycles and its best point and cost.
            alone.push_back(run_engine(single));
        }
        register_rows_fun([](int, const std::vector<double>& costs) { return column(costs); });
        const CallResult result = call_in_step(p, c.seeds);
        ASSERT_EQ(result.outcome, Outcome::Returned) << describe(result);
        const std::size_t k = c.seeds.size();

        // Each call: two rows per running start, in start order, each row
        // the start's next points.
        std::vector<std::size_t> used(k, 0);
        for (std::size_t call = 0; call < fun_log.calls.size(); ++call) {
            const ArrayImage& input = fun_log.calls[call].input;
            ASSERT_EQ(input.class_name, "double");
            ASSERT_EQ(input.columns, static_cast<std::size_t>(n));
            std::size_t row = 0;
            for (std::size_t j = 0; j < k; ++j) {
                // used[j] is how many of start j's points have been matched so far. A start with
                // none left takes no rows, so the later starts move up: of three starts, once the
                // middle one has ended, rows 2 and 3 belong to the last.
                if (used[j] == alone[j].points.size()) continue;
                for (int b = 0; b < 2; ++b, ++row) {
                    // Checked before the row is read, so a batch that is too short stops the test
                    // instead of indexing past its values.
                    ASSERT_LT(row, input.rows) << "call " << call << " lacks start " << j;
                    std::vector<double> point;
                    for (int i = 0; i < n; ++i) point.push_back(input.values[row + i * input.rows]);
                    // Taking the points in the engine's own order also proves that each start got
                    // its own costs back, since a mixed-up cost would steer its later points
                    // elsewhere.
                    expect_same_values(alone[j].points[used[j]++], point, "row");
                }
            }
            // The loop stops at the rows it expects, so this is what catches surplus rows, such as
            // those of a start that should have left.
            EXPECT_EQ(row, input.rows) << "call " << call;
        }
        const ArrayImage& fval = result.slots[0].value();
        const ArrayImage& x = result.slots[1].value();
        ASSERT_EQ(fval.values.size(), k);
        ASSERT_EQ(x.rows, static_cast<std::size_t>(n));
        ASSERT_EQ(x.columns, k);
        for (std::size_t j = 0; j < k; ++j) {
            SCOPED_TRACE("start " + std::to_string(j));
            // Catches a start that was dropped early: the rows seen were right, but some of its
            // points were not asked for.
            EXPECT_EQ(used[j], alone[j].points.size());
            EXPECT_EQ(bits(fval.values[j]), bits(alone[j].cost));
            // x holds one column per start, so start j owns values j * n up to (j + 1) * n; with n
            // = 3, start 1 owns values 3 to 5.
            expect_same_values(alone[j].point,
                               std::vector<double>(x.values.begin() + j * n, x.values.begin() + (j + 1) * n),
                               "x");
            EXPECT_EQ(result.slots[2].value().values[j], static_cast<double>(alone[j].points.size()));
            EXPECT_EQ(result.slots[3].value().values[j], static_cast<double>(alone[j].cycles.size()));
            // Equality counts as reached, and a NaN cost would compare false and give 0.
            const bool reached = p.target >= alone[j].cost;
            EXPECT_EQ(result.slots[4].value().values[j], reached ? 1.0 : 0.0);
        }
    }
}

// Runs each form twice, first with a reference reply and then with the form under test, and wants
// equal values in every output.
TEST_F(TarvominVectorized, CostsAsARowOrOfAnotherClassGiveTheSameSearch) {
    Problem p;
    const std::vector<double> seeds{5, 9};
    // The host converts another class to double; the stand-in cannot read
    // a single array's values, so its conversion gives back those made last.
    static std::vector<double> made;
    standin::register_function("double", [](int, mxArray* plhs[], int, mxArray* prhs[]) {
        // Takes the shape from the argument but the values from made, so it is right only while
        // the array being converted is the one built by the latest to_single.
        plhs[0] = standin::create_array("double", mxGetM(prhs[0]), mxGetN(prhs[0]), made);
    });
    auto to_single = [](std::vector<double> costs) {
        // Rounds to float and widens again, so 0.1 becomes about 0.1000000015. The reference reply
        // rounds the same way; with unrounded costs the two searches could differ for that reason
        // alone.
        for (double& cost : costs) cost = static_cast<float>(cost);
        made = costs;
        return costs;
    };
    const struct {
        const char* what;
        RowsReply reply;
        RowsReply reference;  // the same costs as a column of doubles
    } forms[] = {
        {"a row",
         [](int, const std::vector<double>& costs) {
             return standin::create_matrix(1, costs.size(), costs);
         },
         [](int, const std::vector<double>& costs) { return column(costs); }},
        {"single",
         [to_single](int, const std::vector<double>& costs) {
             return standin::create_array("single", costs.size(), 1, to_single(costs));
         },
         [to_single](int, const std::vector<double>& costs) { return column(to_single(costs)); }},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.what);
        register_rows_fun(form.reference);
        const CallResult expected = call_in_step(p, seeds);
        register_rows_fun(form.reply);
        const CallResult got = call_in_step(p, seeds);
        ASSERT_EQ(got.outcome, Outcome::Returned) << describe(got);
        for (int slot = 0; slot < kOutputCount; ++slot) {
            expect_same_values(expected.slots[slot].value().values, got.slots[slot].value().values,
                               "result");
        }
    }
}

// Every bad result, error and interrupt of a vectorised fun: its own message
// and identifier, nothing alive after the call, and the next call right.
TEST_F(TarvominVectorized, BadResultsAndFailuresLeaveNothingBehind) {
    Problem p;
    const std::vector<double> seeds{5, 6, 7};
    register_rows_fun([](int, const std::vector<double>& costs) { return column(costs); });
    // Taken before any failure, so that the call after each failing case can be compared with a
    // run no failure has touched.
    const CallResult reference = call_in_step(p, seeds);
    const std::string bad = tarvomin_error_id::BAD_OBJECTIVE_RESULT;
    const struct {
        const char* what;
        RowsReply reply;
        Outcome outcome;
        std::string identifier;
        std::string message;  // a part of it
        int calls;
    } cases[] = {
        {"one cost for six points", [](int, const std::vector<double>&) { return standin::create_scalar(1); },
         Outcome::HostError, bad, "returned a 1-by-1 double array for 6 points; it must return 6", 1},
        {"a cost too many at call 3",
         [](int call, std::vector<double> costs) {
             // The reply takes its costs by value, so the extra one goes into its own copy: three
             // starts with two points each make 6 costs, and this makes 7.
             if (call == 3) costs.push_back(1);
             return column(costs);
         },
         Outcome::HostError, bad, "7-by-1 double array for 6 points", 3},
        {"a matrix", [](int, const std::vector<double>& costs) {
             // Six costs in a 2-by-3 array: the count is right, so only a check of the shape can
             // refuse it.
             return standin::create_matrix(2, costs.size() / 2, costs);
         },
         Outcome::HostError, bad, "2-by-3 double array for 6 points", 1},
        {"empty", [](int, const std::vector<double>&) { return standin::create_matrix(0, 0, {}); },
         Outcome::HostError, bad, "an empty double array", 1},
        {"complex", [](int, const std::vector<double>& costs) {
             return standin::create_array("double", costs.size(), 1, costs, true);
         },
         Outcome::HostError, bad, "a 6-by-1 complex double array", 1},
        {"logical", [](int, const std::vector<double>& costs) {
             return standin::create_array("logical", costs.size(), 1, costs);
         },
         Outcome::HostError, bad, "class logical", 1},
        {"a cell", [](int, const std::vector<double>&) { return standin::create_array("cell", 6, 1); },
         Outcome::HostError, bad, "class cell", 1},
        {"no value", [](int, const std::vector<double>&) -> mxArray* { return nullptr; },
         Outcome::HostError, tarvomin_error_id::OBJECTIVE_NO_RESULT, "fun returned no value", 1},
        {"an error at call 4",
         [](int call, const std::vector<double>& costs) -> mxArray* {
             // Thrown before a result is created, so anything still alive afterwards comes from
             // the gateway's side of the call.
             if (call == 4) throw standin::HostError{"my:rows", "rows failed"};
             return column(costs);
         },
         Outcome::HostError, "my:rows", "rows failed", 4},
        {"an interrupt at call 2",
         [](int call, const std::vector<double>& costs) -> mxArray* {
             if (call == 2) throw standin::Interrupt{};
             return column(costs);
         },
         Outcome::Interrupted, "", "", 2},
        {"single costs whose conversion fails",
         [](int, const std::vector<double>& costs) {
             return standin::create_array("single", costs.size(), 1, costs);
         },
         Outcome::HostError, "my:conversion", "cannot convert", 1},
    };
    // Stays registered for all the cases. Those expecting the bad-result identifier therefore also
    // show that the array is refused before any conversion, which would report my:conversion
    // instead.
    standin::register_function("double", [](int, mxArray**, int, mxArray**) {
        throw standin::HostError{"my:conversion", "cannot convert"};
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        register_rows_fun(c.reply);
        const CallResult result = call_in_step(p, seeds);
        ASSERT_EQ(result.outcome, c.outcome) << describe(result);
        EXPECT_EQ(result.identifier, c.identifier);
        // The interrupt case has an empty text, which is found in any message, so there the
        // outcome and the identifier decide.
        EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
        // Shows that the search stopped at the failing call and did not ask fun again.
        EXPECT_EQ(fun_log.calls.size(), static_cast<std::size_t>(c.calls));
        register_rows_fun([](int, const std::vector<double>& costs) { return column(costs); });
        const CallResult again = call_in_step(p, seeds);
        ASSERT_EQ(again.outcome, Outcome::Returned) << describe(again);
        for (int slot = 0; slot < kOutputCount; ++slot) {
            expect_same_values(reference.slots[slot].value().values, again.slots[slot].value().values,
                               "after the failure");
        }
    }
}

// Each start in step gives what the search's own form gives for its seed
// alone, with a fun of one point and the same costs: NaN and Inf among
// them (NaN counts as no value), an evaluation limit that cuts the last
// batch of every start in two, and one that ends them at a batch's edge.
TEST_F(TarvominVectorized, EachStartIsTheSingleSearchWithItsLimits) {
    // The test for 3 comes first, so 3.5 becomes Inf, 2.5 becomes NaN and 1.2 stays as it is.
    auto odd = [](double cost) { return cost > 3 ? kInf : cost > 2 ? kNaN : cost; };
    Problem nan_and_inf;
    Problem cut_in_two;
    // With two points per batch, 13 evaluations are six full batches and one single point; the 14
    // below are exactly seven batches.
    cut_in_two.max_evaluations = 13;
    Problem at_an_edge;
    at_an_edge.max_evaluations = 14;
    at_an_edge.target = 0.5;
    const struct {
        const char* what;
        Problem problem;
    } cases[] = {{"NaN and Inf", nan_and_inf}, {"a limit of 13", cut_in_two},
                 {"a limit of 14 and a target", at_an_edge}};
    const std::vector<double> seeds{5, 6, 7};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CallResult> alone;
        for (double seed : seeds) {
            Problem single = c.problem;
            single.seed = seed;
            register_cost([&odd](const std::vector<double>& point) { return odd(bowl_cost(point)); });
            alone.push_back(run(single));
        }
        // Applies the same odd rule row by row to a copy of the costs, so both forms see the same
        // cost for the same point.
        register_rows_fun([&odd](int, std::vector<double> costs) {
            for (double& cost : costs) cost = odd(cost);
            return column(costs);
        });
        const CallResult result = call_in_step(c.problem, seeds);
        ASSERT_EQ(result.outcome, Outcome::Returned) << describe(result);
        const int n = c.problem.dimension();
        for (std::size_t j = 0; j < seeds.size(); ++j) {
            SCOPED_TRACE("start " + std::to_string(j));
            // Compared as bits, because a NaN cost would not equal itself under an ordinary
            // comparison.
            EXPECT_EQ(bits(result.slots[0].value().values[j]), bits(alone[j].cost()));
            const std::vector<double>& x = result.slots[1].value().values;
            expect_same_values(alone[j].point(),
                               std::vector<double>(x.begin() + j * n, x.begin() + (j + 1) * n), "x");
            // Starts at 2 because cost and point are compared above. The remaining outputs hold
            // one value per start, set against the single value of the lone search.
            for (int slot = 2; slot < kOutputCount; ++slot) {
                EXPECT_EQ(result.slots[slot].value().values[j], alone[j].slots[slot].value().values[0])
                    << "result " << slot + 1;
            }
        }
    }
}

}  // namespace
