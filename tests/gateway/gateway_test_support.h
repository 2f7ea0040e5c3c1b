// Shared harness of the gateway tests: calls mexFunction on the stand-in
// host with inputs built from a plain description, keeps copies of what came
// back, and destroys everything it was given, so that a test can tell from
// the host's live-array count whether the gateway leaked. The call, the
// images and the fixture serve both entries; Problem and the objective1 log
// are tarvomex's, and tarvomin_test_support.h adds tarvomin's.
#ifndef TARVOMEX_TESTS_GATEWAY_TEST_SUPPORT_H
#define TARVOMEX_TESTS_GATEWAY_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "mex.h"
#include "standin_host.h"

namespace gateway_test {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline uint64_t bits(double value) {
    uint64_t out;
    std::memcpy(&out, &value, sizeof out);
    return out;
}

// A copy of a host array, taken before the harness destroys it.
struct ArrayImage {
    std::string class_name;
    std::size_t rows = 0;
    std::size_t columns = 0;
    bool complex = false;
    std::vector<double> values;
    std::vector<mwSize> dimensions;  // all of them, rows and columns first
    std::string text;                // a char array's text
};

inline ArrayImage image_of(const mxArray* array) {
    ArrayImage image{mxGetClassName(array), mxGetM(array), mxGetN(array), mxIsComplex(array),
                     {}, {}, {}};
    if (const double* data = mxGetPr(array)) {
        image.values.assign(data, data + mxGetNumberOfElements(array));
    }
    const mwSize* dimensions = mxGetDimensions(array);
    image.dimensions.assign(dimensions, dimensions + mxGetNumberOfDimensions(array));
    if (mxIsClass(array, "char")) image.text = standin::text_of(array);
    return image;
}

enum class Outcome { Returned, HostError, Interrupted };

struct CallResult {
    Outcome outcome = Outcome::Returned;
    std::string identifier;
    std::string message;
    std::vector<std::optional<ArrayImage>> slots;  // one per result slot the host provided
    long long left_alive = 0;  // arrays alive after the call beyond those alive before it

    double cost() const { return slots.at(0).value().values.at(0); }
    const std::vector<double>& point() const { return slots.at(1).value().values; }
    double evaluations() const { return slots.at(2).value().values.at(0); }
};

inline std::string describe(const CallResult& result) {
    switch (result.outcome) {
        case Outcome::Returned: return "returned";
        case Outcome::Interrupted: return "interrupted";
        case Outcome::HostError:
            return "error [" + result.identifier + "] " + result.message;
    }
    return "?";
}

// Calls the gateway as the host would: exactly max(nlhs, 1) result slots,
// all empty. Takes ownership of `inputs` and destroys them and every result
// afterwards, whatever the outcome; the host's own errors and interrupts are
// caught and reported in the result.
inline CallResult call_gateway(const std::vector<mxArray*>& inputs, int nlhs) {
    const long long before = static_cast<long long>(standin::live_arrays()) -
                             static_cast<long long>(inputs.size());
    std::vector<const mxArray*> prhs(inputs.begin(), inputs.end());
    std::vector<mxArray*> plhs(static_cast<std::size_t>(std::max(nlhs, 1)), nullptr);
    CallResult result;
    try {
        mexFunction(nlhs, plhs.data(), static_cast<int>(prhs.size()), prhs.data());
    } catch (const standin::HostError& error) {
        result.outcome = Outcome::HostError;
        result.identifier = error.identifier;
        result.message = error.message;
    } catch (const standin::Interrupt&) {
        result.outcome = Outcome::Interrupted;
    }
    for (mxArray* slot : plhs) {
        result.slots.push_back(slot ? std::optional<ArrayImage>(image_of(slot)) : std::nullopt);
        mxDestroyArray(slot);
    }
    for (mxArray* input : inputs) mxDestroyArray(input);
    result.left_alive = static_cast<long long>(standin::live_arrays()) - before;
    return result;
}

// The seven inputs as plain values. Upper bounds and resolution become row
// vectors of their length; input 1 takes the given shape.
struct Problem {
    std::size_t rows = 1;
    std::size_t columns = 3;
    std::vector<double> lower{-1.0, -1.0, -1.0};
    std::vector<double> upper{1.0, 1.0, 1.0};
    std::vector<double> resolution{1e-3, 1e-3, 1e-3};
    double refinement = 3;
    double subdomain = 2;
    double seed = 5;
    double target = -kInf;
};

// The N of the gateway: rows when there is more than one, else columns.
inline int dimension_of(const Problem& p) {
    return static_cast<int>(p.rows > 1 ? p.rows : p.columns);
}

inline std::vector<mxArray*> make_inputs(const Problem& p) {
    return {
        standin::create_matrix(p.rows, p.columns, p.lower),
        standin::create_matrix(1, p.upper.size(), p.upper),
        standin::create_matrix(1, p.resolution.size(), p.resolution),
        standin::create_scalar(p.refinement),
        standin::create_scalar(p.subdomain),
        standin::create_scalar(p.seed),
        standin::create_scalar(p.target),
    };
}

// Puts `array` into input slot `slot` (0-based), destroying what was there.
inline std::vector<mxArray*> with_input(std::vector<mxArray*> inputs, int slot, mxArray* array) {
    mxDestroyArray(inputs.at(static_cast<std::size_t>(slot)));
    inputs[static_cast<std::size_t>(slot)] = array;
    return inputs;
}

// Every call of a recorded host function during one gateway call.
struct HostCall {
    int nlhs, nrhs;
    ArrayImage input;  // the first input: the point asked about
    std::size_t live_at_entry;
};

struct CallLog {
    std::vector<HostCall> calls;
    std::vector<double> costs;  // of the calls answered through scalar_reply
};

// What a recorded function puts in its result slot at its call-th
// evaluation (1-based); it may also throw, as a failing host function does,
// or return nothing.
using Reply = std::function<mxArray*(int call, const std::vector<double>& point)>;

// Registers `name` with the host as a function that notes each call in
// `log` before `reply` answers it. A result with no slot to go to is
// destroyed, as the host would.
inline void register_recorded(const std::string& name, CallLog& log, Reply reply) {
    standin::register_function(
        name, [&log, reply](int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
            log.calls.push_back({nlhs, nrhs, nrhs > 0 ? image_of(prhs[0]) : ArrayImage{},
                                 standin::live_arrays()});
            const int call = static_cast<int>(log.calls.size());
            mxArray* result = reply(call, log.calls.back().input.values);
            if (nlhs > 0) {
                plhs[0] = result;
            } else {
                mxDestroyArray(result);
            }
        });
}

using Cost = std::function<double(int call, const std::vector<double>& point)>;

// Answers with the cost as a double scalar, noting it in `log`.
inline Reply scalar_reply(CallLog& log, Cost cost) {
    return [&log, cost](int call, const std::vector<double>& point) {
        const double value = cost(call, point);
        log.costs.push_back(value);
        return standin::create_scalar(value);
    };
}

// objective1, tarvomex's cost function.
using ObjectiveCall = HostCall;
inline CallLog objective_log;

inline void register_objective(Reply reply) {
    register_recorded("objective1", objective_log, std::move(reply));
}

inline Reply scalar_reply(Cost cost) { return scalar_reply(objective_log, std::move(cost)); }

inline void register_cost(Cost cost) { register_objective(scalar_reply(std::move(cost))); }

// A smooth bowl whose minimum lies off the centre of the box.
inline double bowl(const double* p, std::size_t n) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = p[i] - 0.3 * static_cast<double>(i + 1);
        sum += d * d + 0.1 * static_cast<double>(i) * p[i];
    }
    return sum;
}

inline double bowl_cost(int, const std::vector<double>& point) {
    return bowl(point.data(), point.size());
}

inline void expect_same_values(const std::vector<double>& expected,
                               const std::vector<double>& actual, const char* what) {
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (std::size_t j = 0; j < expected.size(); ++j) {
        EXPECT_EQ(bits(expected[j]), bits(actual[j]))
            << what << "[" << j << "]: expected " << expected[j] << ", got " << actual[j];
    }
}

// Bit-for-bit equality of two calls' outcomes and results.
inline void expect_same_results(const CallResult& expected, const CallResult& actual) {
    ASSERT_EQ(describe(expected), describe(actual));
    ASSERT_EQ(expected.slots.size(), actual.slots.size());
    for (std::size_t i = 0; i < expected.slots.size(); ++i) {
        SCOPED_TRACE("result " + std::to_string(i + 1));
        ASSERT_EQ(expected.slots[i].has_value(), actual.slots[i].has_value());
        if (!expected.slots[i]) continue;
        EXPECT_EQ(expected.slots[i]->class_name, actual.slots[i]->class_name);
        EXPECT_EQ(expected.slots[i]->rows, actual.slots[i]->rows);
        EXPECT_EQ(expected.slots[i]->columns, actual.slots[i]->columns);
        EXPECT_EQ(expected.slots[i]->dimensions, actual.slots[i]->dimensions);
        expect_same_values(expected.slots[i]->values, actual.slots[i]->values, "values");
    }
}

// Each test starts on a fresh host and ends with nothing alive and no array
// destroyed twice.
class GatewayTest : public ::testing::Test {
protected:
    void SetUp() override {
        standin::reset();
        standin::clear_functions();
        objective_log = {};
    }

    void TearDown() override {
        EXPECT_EQ(standin::live_arrays(), 0u) << "arrays left alive by the test";
        EXPECT_EQ(standin::invalid_destroys(), 0u) << "arrays destroyed twice";
        standin::reset();
        standin::clear_functions();
    }

    // One gateway call with a fresh objective log; whatever the outcome, it
    // must leave no array alive.
    CallResult call(std::vector<mxArray*> inputs, int nlhs = 3) {
        objective_log = {};
        CallResult result = call_gateway(inputs, nlhs);
        EXPECT_EQ(result.left_alive, 0) << "after a call that " << describe(result);
        EXPECT_EQ(standin::invalid_destroys(), 0u) << "after a call that " << describe(result);
        return result;
    }

    CallResult call(const Problem& p, int nlhs = 3) { return call(make_inputs(p), nlhs); }

    // A call that must return normally.
    CallResult run(const Problem& p, int nlhs = 3) {
        CallResult result = call(p, nlhs);
        EXPECT_EQ(result.outcome, Outcome::Returned) << describe(result);
        return result;
    }
};

}  // namespace gateway_test

#endif
