// The gateway's argument counts and input checks: every bad call is rejected
// with its identifier and a message naming the input, before objective1 runs
// and without leaving an array alive; every call that only looks odd is
// accepted and means what it says.
#include <functional>
#include <string>
#include <vector>

#include "error_ids.h"
#include "gateway_test_support.h"

namespace gateway_test {
namespace {

using Inputs = std::function<std::vector<mxArray*>()>;

struct Rejection {
    std::string what;
    // A factory and not a list of arrays: the host arrays are created only when the case is
    // called, so building the table leaves none alive during other cases.
    Inputs inputs;
    std::string identifier;
    std::string message_part;  // must appear in the message
};

mxArray* row(const std::vector<double>& values) {
    // The values give the length as well, so row({3.0, 3.0}) is a 1x2 array.
    return standin::create_matrix(1, values.size(), values);
}

// The valid inputs of Problem{} with input `slot` (1-based) replaced.
Inputs replacing(int slot, std::function<mxArray*()> array) {
    // Slots count from 1, as in the gateway's messages, while with_input counts from 0. The
    // captures are copies, because the returned factory outlives this call, and array() runs anew
    // each time the factory is used.
    return [slot, array] { return with_input(make_inputs(Problem{}), slot - 1, array()); };
}

// A braced list of numbers selects this overload and a lambda the other one.
Inputs replacing(int slot, const std::vector<double>& values) {
    return replacing(slot, [values] { return row(values); });
}

// Host arrays of every kind that is not a real full double array.
struct Kind {
    const char* name;
    // Called once for every use, so one Kind can serve several slots without sharing an array
    // between them.
    std::function<mxArray*()> make;
};

std::vector<Kind> non_double_kinds() {
    // Three finite ones, as many as Problem{} has variables, so that class, complexity or
    // sparseness is the only objection to the kinds that carry them. The struct is 1x1, so for
    // inputs 2 and 3 it also requires the class to be tested before the length.
    const std::vector<double> v{1.0, 1.0, 1.0};
    return {
        {"single", [v] { return standin::create_array("single", 1, 3, v); }},
        {"int32", [v] { return standin::create_array("int32", 1, 3, v); }},
        {"logical", [v] { return standin::create_array("logical", 1, 3, v); }},
        {"char", [] { return standin::create_string("abc"); }},
        {"cell", [] { return standin::create_array("cell", 1, 3); }},
        {"struct", [] { return standin::create_array("struct", 1, 1); }},
        {"complex", [v] { return standin::create_array("double", 1, 3, v, true); }},
        {"sparse", [v] { return standin::create_array("double", 1, 3, v, false, true); }},
    };
}

// Kinds refused for inputs 4 to 7. Real int32 and single scalars are left out because the gateway
// accepts them, as the test of equivalent inputs shows; a logical scalar is refused although it
// has one element.
std::vector<Kind> non_scalar_kinds() {
    return {
        {"empty double", [] { return standin::create_matrix(0, 0, {}); }},
        {"empty 1x0", [] { return standin::create_matrix(1, 0, {}); }},
        {"1x2 double", [] { return row({3.0, 3.0}); }},
        {"2x1 double", [] { return standin::create_matrix(2, 1, {3.0, 3.0}); }},
        {"complex scalar", [] { return standin::create_array("double", 1, 1, {3.0}, true); }},
        {"char", [] { return standin::create_string("a"); }},
        {"logical", [] { return standin::create_array("logical", 1, 1, {1.0}); }},
        {"cell", [] { return standin::create_array("cell", 1, 1); }},
        {"struct", [] { return standin::create_array("struct", 1, 1); }},
    };
}

// Stops after the opening bracket, so a case can check the slot alone or go on with the input's
// name: input_prefix(6) + "seed)" gives "Input 6 (seed)".
std::string input_prefix(int slot) { return "Input " + std::to_string(slot) + " ("; }

// Builds the whole table of bad inputs. Each case starts from the valid Problem{} and spoils one
// input, or both bounds of one variable for the range cases, so the expected identifier has a
// single cause.
std::vector<Rejection> rejections() {
    std::vector<Rejection> cases;
    for (int slot = 1; slot <= 3; ++slot) {
        for (const Kind& kind : non_double_kinds()) {
            cases.push_back({"input " + std::to_string(slot) + " " + kind.name,
                             replacing(slot, kind.make), error_id::NOT_REAL_DOUBLE,
                             input_prefix(slot)});
        }
    }
    // Input 1 is absent because it sets N, the number of variables, which is 3 for Problem{}.
    // Inputs 2 and 3 must supply at least that many values, and an empty array counts as too few.
    for (int slot = 2; slot <= 3; ++slot) {
        const std::string prefix = input_prefix(slot);
        cases.push_back({"input " + std::to_string(slot) + " with two values",
                         replacing(slot, {1.0, 1.0}), error_id::TOO_FEW_VALUES, prefix});
        // One value where three are needed; the text checked here proves that the message states
        // the required count and not the count received.
        cases.push_back({"input " + std::to_string(slot) + " scalar", replacing(slot, {1.0}),
                         error_id::TOO_FEW_VALUES, "at least 3 values"});
        cases.push_back({"input " + std::to_string(slot) + " empty",
                         replacing(slot, [] { return standin::create_matrix(0, 0, {}); }),
                         error_id::TOO_FEW_VALUES, prefix});
    }
    // The first N values of each bound are read, so each must be finite.
    const struct {
        // Only slots 1 and 2 appear, since a NaN resolution is accepted. The element numbers in
        // the messages count from 1, so a NaN at index 1 of the list is element 2.
        int slot;
        std::vector<double> values;
        const char* part;
    } non_finite[] = {
        {1, {-1.0, kNaN, -1.0}, "element 2 is NaN"},
        {1, {kInf, -1.0, -1.0}, "element 1 is Inf"},
        {1, {-1.0, -1.0, -kInf}, "element 3 is -Inf"},
        {2, {1.0, 1.0, kInf}, "element 3 is Inf"},
        {2, {kNaN, 1.0, 1.0}, "element 1 is NaN"},
        {2, {1.0, -kInf, 1.0}, "element 2 is -Inf"},
    };
    for (const auto& c : non_finite) {
        // The parts join into one sentence: slot 1 with "element 2 is NaN" expects "Input 1 (lower
        // bounds) must be finite, but element 2 is NaN".
        cases.push_back({"input " + std::to_string(c.slot) + " " + c.part,
                         replacing(c.slot, c.values), error_id::NON_FINITE_BOUND,
                         input_prefix(c.slot) + (c.slot == 1 ? "lower" : "upper") +
                             " bounds) must be finite, but " + c.part});
    }
    cases.push_back({"range of variable 2 overflows",
                     [] {
                         // Each bound is finite, but 1e308 - (-1e308) = 2e308 exceeds the largest
                         // double, about 1.8e308, so the difference becomes infinite. The ordinary
                         // ranges around it show that the message picks out variable 2.
                         auto inputs = with_input(make_inputs(Problem{}), 0,
                                                  row({-1.0, -1e308, -1.0}));
                         return with_input(inputs, 1, row({1.0, 1e308, 1.0}));
                     },
                     error_id::RANGE_OVERFLOW, "variable 2 (input 2 minus input 1)"});
    // Finite, but too wide to refine: the window's edges would reach infinity.
    cases.push_back({"range of variable 1 too wide to refine",
                     [] {
                         // Here the difference, 1e308, is itself finite, so a test for infinity
                         // alone would let it through; it has to be compared with the limit of
                         // about 3.6e307.
                         auto inputs = with_input(make_inputs(Problem{}), 0,
                                                  row({0.0, -1.0, -1.0}));
                         return with_input(inputs, 1, row({1e308, 1.0, 1.0}));
                     },
                     error_id::RANGE_OVERFLOW, "variable 1 (input 2 minus input 1)"});
    // A range of 3.59539e307 is refused: the limit must not print as that.
    cases.push_back({"the limit printed in full",
                     [] {
                         // The range lies just above the limit of 3.5953862697246315e+307. Printed
                         // with six digits the limit would read 3.59539e+307, the same as the
                         // range, and the message would claim that a range is wider than itself.
                         auto inputs = with_input(make_inputs(Problem{}), 0,
                                                  row({0.0, -1.0, -1.0}));
                         return with_input(inputs, 1, row({3.59539e307, 1.0, 1.0}));
                     },
                     error_id::RANGE_OVERFLOW, "is wider than 3.5953862697246315e+307;"});
    // One zero dimension is enough to make an array empty, so both are tried, also beside a
    // non-zero one: 0x3 and 2x0 hold no values any more than 0x0 does.
    const struct {
        std::size_t rows, columns;
    } empty_shapes[] = {{0, 3}, {1, 0}, {0, 0}, {2, 0}};
    for (const auto& shape : empty_shapes) {
        cases.push_back({"input 1 " + std::to_string(shape.rows) + "x" +
                             std::to_string(shape.columns),
                         replacing(1,
                                   [shape] {
                                       // `shape` is captured by value, because this runs long
                                       // after the loop has ended.
                                       return standin::create_matrix(shape.rows, shape.columns,
                                                                     {});
                                   }),
                         error_id::EMPTY_BOUNDS, input_prefix(1) + "lower bounds) must not be empty"});
    }
    for (int slot = 4; slot <= 7; ++slot) {
        for (const Kind& kind : non_scalar_kinds()) {
            cases.push_back({"input " + std::to_string(slot) + " " + kind.name,
                             replacing(slot, kind.make), error_id::NOT_SCALAR,
                             input_prefix(slot)});
        }
    }
    // Input 7 is left out on purpose: a NaN target is accepted and simply cannot be reached.
    for (int slot = 4; slot <= 6; ++slot) {
        cases.push_back({"input " + std::to_string(slot) + " NaN",
                         replacing(slot, [] { return standin::create_scalar(kNaN); }),
                         error_id::NAN_SCALAR, input_prefix(slot)});
    }
    // The first two are the nearest whole numbers outside the int32 range of -2147483648 to
    // 2147483647. Fractions closer in, such as 2147483647.9, are accepted and tested further down,
    // so the two tables together pin the limit from both sides.
    for (double seed : {2147483648.0, -2147483649.0, kInf, -kInf, 1e12}) {
        cases.push_back({"seed " + std::to_string(seed),
                         replacing(6, [seed] { return standin::create_scalar(seed); }),
                         error_id::SEED_RANGE, input_prefix(6) + "seed)"});
    }
    return cases;
}

class GatewayInputs : public GatewayTest {
protected:
    void SetUp() override {
        GatewayTest::SetUp();
        register_cost(bowl_cost);
        // Results of a plain valid call, made before any bad one, against which the calls that
        // follow a rejection are compared.
        reference = run(Problem{});
    }
    CallResult reference;
};

TEST_F(GatewayInputs, WrongCountsAreRejectedBeforeAnythingRuns) {
    const auto seven = [] { return make_inputs(Problem{}); };
    const auto six = [seven] {
        auto inputs = seven();
        // The removed array must be destroyed as well as dropped from the list, or the test itself
        // would leave it alive.
        mxDestroyArray(inputs.back());
        inputs.pop_back();
        return inputs;
    };
    const auto eight = [seven] {
        auto inputs = seven();
        inputs.push_back(standin::create_scalar(0.0));
        return inputs;
    };
    const struct {
        const char* what;
        Inputs inputs;
        // The number of outputs requested. Up to three are allowed, so the input-count cases with
        // 0, 1 and 3 can fail only on their inputs.
        int nlhs;
        const char* identifier;
        const char* message;
    } cases[] = {
        {"six inputs", six, 1, error_id::INPUT_COUNT, "Seven inputs required"},
        {"eight inputs", eight, 3, error_id::INPUT_COUNT, "Seven inputs required"},
        {"no inputs", [] { return std::vector<mxArray*>{}; }, 0, error_id::INPUT_COUNT,
         "Seven inputs required"},
        {"four outputs", seven, 4, error_id::OUTPUT_COUNT, "Too many output arguments"},
        {"five outputs", seven, 5, error_id::OUTPUT_COUNT, "Too many output arguments"},
        // The input count is tested first.
        {"eight inputs and four outputs", eight, 4, error_id::INPUT_COUNT,
         "Seven inputs required"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CallResult result = call(c.inputs(), c.nlhs);
        EXPECT_EQ(result.outcome, Outcome::HostError);
        EXPECT_EQ(result.identifier, c.identifier);
        // The whole message is compared here, not just a part, since these two texts contain
        // nothing that varies.
        EXPECT_EQ(result.message, c.message);
        EXPECT_TRUE(objective_log.calls.empty());
        for (const auto& slot : result.slots) EXPECT_FALSE(slot.has_value());
    }
    // One good call after the loop shows that none of the rejections, taken together, changed what
    // the gateway does.
    expect_same_results(reference, run(Problem{}));
}

TEST_F(GatewayInputs, EachBadInputIsRejectedByNameAndTheNextCallWorks) {
    for (const Rejection& c : rejections()) {
        SCOPED_TRACE(c.what);
        const CallResult result = call(c.inputs());
        EXPECT_EQ(result.outcome, Outcome::HostError);
        EXPECT_EQ(result.identifier, c.identifier);
        EXPECT_NE(result.message.find(c.message_part), std::string::npos)
            << "message: " << result.message;
        // The good call at the end of the previous pass did run objective1, so this relies on the
        // log being emptied when a new call starts.
        EXPECT_TRUE(objective_log.calls.empty()) << "objective1 ran before the rejection";
        for (const auto& slot : result.slots) EXPECT_FALSE(slot.has_value());
        // Repeated after every case and not just once at the end, so a rejection that leaves state
        // behind is reported under its own name.
        expect_same_results(reference, run(Problem{}));
    }
}

// Calls that differ only in what the gateway must not read or must read the
// same way give identical results.
TEST_F(GatewayInputs, InputsThatMeanTheSameGiveTheSameResult) {
    // Shapes only the lower bounds as 2x3, hence their six values; the other two inputs may be
    // shorter, as long as they hold at least N = 2.
    const auto two_by_three = [](std::vector<double> lower, std::vector<double> upper,
                                 std::vector<double> resolution) {
        Problem p;
        p.rows = 2;
        p.columns = 3;
        p.lower = std::move(lower);
        p.upper = std::move(upper);
        p.resolution = std::move(resolution);
        return p;
    };
    const auto scalar_of = [](const char* class_name, double value) {
        // The default values of Problem{} are 3, 2, 5 and -Inf for inputs 4 to 7. The int32 and
        // single cases repeat them in another class, so any difference in the results comes from
        // the conversion.
        return [class_name, value] { return standin::create_array(class_name, 1, 1, {value}); };
    };
    const auto with_seed = [](double seed) {
        Problem p;
        p.seed = seed;
        return make_inputs(p);
    };
    const struct {
        const char* what;
        Inputs odd;
        Inputs plain;
    } cases[] = {
        // N = 2 here: elements after the second of each input are not read.
        {"values after N are not checked",
         [two_by_three] {
             // Past the second element there are NaNs and infinities that would be rejected within
             // the first N. The accepted call shows that they are not checked, and the equal
             // results that they are not used.
             return make_inputs(two_by_three({0.5, -1.0, kNaN, kInf, -kInf, kNaN},
                                             {1.0, 1.0, kNaN, kInf}, {1e-3, 1e-3, kNaN}));
         },
         [two_by_three] {
             return make_inputs(two_by_three({0.5, -1.0, 0, 0, 0, 0}, {1.0, 1.0}, {1e-3, 1e-3}));
         }},
        {"upper bounds as a column",
         replacing(2, [] { return standin::create_matrix(3, 1, {1.0, 1.0, 1.0}); }),
         [] { return make_inputs(Problem{}); }},
        {"seed 2147483647.9", [with_seed] { return with_seed(2147483647.9); },
         [with_seed] { return with_seed(2147483647.0); }},
        {"seed -2147483648.5", [with_seed] { return with_seed(-2147483648.5); },
         [with_seed] { return with_seed(-2147483648.0); }},
        {"seed -2147483648.9", [with_seed] { return with_seed(-2147483648.9); },
         [with_seed] { return with_seed(-2147483648.0); }},
        {"int32 refinement cycles", replacing(4, scalar_of("int32", 3)),
         [] { return make_inputs(Problem{}); }},
        {"single subdomain cycles", replacing(5, scalar_of("single", 2)),
         [] { return make_inputs(Problem{}); }},
        {"int32 seed", replacing(6, scalar_of("int32", 5)), [] { return make_inputs(Problem{}); }},
        {"single target", replacing(7, scalar_of("single", -kInf)),
         [] { return make_inputs(Problem{}); }},
        // A NaN target is never reached: the search runs its full length.
        {"NaN target", replacing(7, [] { return standin::create_scalar(kNaN); }),
         [] { return make_inputs(Problem{}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CallResult plain = call(c.plain());
        // Two calls that fail alike would prove nothing, so the plain one must return before the
        // odd one is compared with it.
        ASSERT_EQ(plain.outcome, Outcome::Returned) << describe(plain);
        const CallResult odd = call(c.odd());
        expect_same_results(plain, odd);
    }
}

// Bounds in the wrong order, zero-width ranges and odd resolutions are the
// caller's business; they must still give a complete call that leaks nothing.
TEST_F(GatewayInputs, OddBoundsAndResolutionsCompleteTheSearch) {
    const struct {
        const char* what;
        // With lower above upper the range is negative, and with equal bounds it is zero; neither
        // trips the check on ranges that are too wide.
        std::vector<double> lower, upper, resolution;
    } cases[] = {
        {"lower above upper", {1.0, 1.0, 1.0}, {-1.0, -1.0, -1.0}, {1e-3, 1e-3, 1e-3}},
        {"zero-width ranges", {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, {1e-3, 1e-3, 1e-3}},
        {"zero resolution", {-1.0, -1.0, -1.0}, {1.0, 1.0, 1.0}, {0.0, 0.0, 0.0}},
        {"negative resolution", {-1.0, -1.0, -1.0}, {1.0, 1.0, 1.0}, {-1.0, -1.0, -1.0}},
        {"NaN resolution", {-1.0, -1.0, -1.0}, {1.0, 1.0, 1.0}, {kNaN, kNaN, kNaN}},
        // Converged at once: every later cycle restarts.
        {"huge resolution", {-1.0, -1.0, -1.0}, {1.0, 1.0, 1.0}, {1e9, 1e9, 1e9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Problem p;
        p.lower = c.lower;
        p.upper = c.upper;
        p.resolution = c.resolution;
        // 5 refinement cycles times 6 subdomain cycles times 2 evaluations gives the 60 expected
        // below.
        p.refinement = 5;
        p.subdomain = 6;
        const CallResult result = run(p);
        // The count reported to the caller and the number of times objective1 really ran are
        // checked separately, so a search that stops early or miscounts is caught.
        EXPECT_EQ(result.evaluations(), 60.0);
        EXPECT_EQ(objective_log.calls.size(), 60u);
    }
}

}  // namespace
}  // namespace gateway_test
