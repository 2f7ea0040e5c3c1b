// How a host function called during a search can fail, and what both
// entries must make of it: the failure reaches the caller unchanged, with no
// result and nothing left alive. Shared by the tests of objective1, fun and
// the progress function, so that each is put through the same failures.
#ifndef TARVOMEX_TESTS_GATEWAY_HOST_FAILURE_CASES_H
#define TARVOMEX_TESTS_GATEWAY_HOST_FAILURE_CASES_H

#include <functional>
#include <string>
#include <vector>

#include "gateway_test_support.h"

namespace gateway_test {

struct HostFailure {
    const char* what;
    std::function<mxArray*()> fail;
    Outcome outcome;
    const char* identifier;
    const char* message;
};

// Errors thrown by the host, raised through the MEX error calls with and
// without an identifier, one that carries the entry's own identifier (still
// the host function's), and an interrupt.
inline std::vector<HostFailure> host_failures(const char* own_identifier) {
    const std::string own = own_identifier;
    return {
        {"host error thrown", []() -> mxArray* { throw standin::HostError{"my:id", "boom"}; },
         Outcome::HostError, "my:id", "boom"},
        {"error call with identifier",
         []() -> mxArray* {
             mexErrMsgIdAndTxt("my:format", "value %d is %s", 7, "too big");
             return nullptr;
         },
         Outcome::HostError, "my:format", "value 7 is too big"},
        {"error call without identifier",
         []() -> mxArray* {
             mexErrMsgTxt("plain failure");
             return nullptr;
         },
         Outcome::HostError, "", "plain failure"},
        {"error with the entry's own identifier",
         [own]() -> mxArray* { throw standin::HostError{own, "not mine"}; }, Outcome::HostError,
         own_identifier, "not mine"},
        {"interrupt", []() -> mxArray* { throw standin::Interrupt{}; }, Outcome::Interrupted, "",
         ""},
    };
}

// `reply`, except at call `fail_at` (1-based), where the function does
// `fail` instead.
inline Reply failing_at(int fail_at, std::function<mxArray*()> fail, Reply reply) {
    return [fail_at, fail, reply](int call, const std::vector<double>& point) {
        if (call == fail_at) return fail();
        return reply(call, point);
    };
}

// A call that failed as expected: its outcome and error, and no result.
inline void expect_failed(const CallResult& result, Outcome outcome, const std::string& identifier,
                          const std::string& message) {
    EXPECT_EQ(result.outcome, outcome) << describe(result);
    EXPECT_EQ(result.identifier, identifier);
    EXPECT_EQ(result.message, message);
    for (const auto& slot : result.slots) EXPECT_FALSE(slot.has_value());
}

inline void expect_failed(const CallResult& result, const HostFailure& failure) {
    expect_failed(result, failure.outcome, failure.identifier, failure.message);
}

// What the host itself says when a function called `name` does not exist.
inline standin::HostError missing_function_error(const std::string& name) {
    standin::HostError error;
    mxArray* argument = standin::create_scalar(0.0);
    mxArray* result = nullptr;
    try {
        mexCallMATLAB(1, &result, 1, &argument, name.c_str());
        ADD_FAILURE() << "the host found a function " << name;
        mxDestroyArray(result);
    } catch (const standin::HostError& caught) {
        error = caught;
    }
    mxDestroyArray(argument);
    return error;
}

// What a host function saw when it called the entry itself.
struct NestedAttempt {
    int attempts = 0;
    int refusals = 0;
    std::string identifier;
    std::string message;
    bool created_results = false;
    long long live_change = 0;  // arrays alive after the refusal beyond those before the call
};

// Calls the entry with `inputs` and `nlhs` result slots from inside a host
// function; the refusal is recorded and, when `rethrow`, passed on. The
// inputs and any results are destroyed whatever happens.
inline void call_entry_from_inside(NestedAttempt* attempt, std::vector<mxArray*> inputs, int nlhs,
                                   bool rethrow) {
    struct Release {
        std::vector<mxArray*>& arrays;
        ~Release() {
            for (mxArray* array : arrays) mxDestroyArray(array);
        }
    } release{inputs};
    std::vector<const mxArray*> prhs(inputs.begin(), inputs.end());
    std::vector<mxArray*> plhs(static_cast<std::size_t>(std::max(nlhs, 1)), nullptr);
    const long long live_before = static_cast<long long>(standin::live_arrays());
    ++attempt->attempts;
    try {
        mexFunction(nlhs, plhs.data(), static_cast<int>(prhs.size()), prhs.data());
    } catch (const standin::HostError& error) {
        ++attempt->refusals;
        attempt->identifier = error.identifier;
        attempt->message = error.message;
        attempt->live_change = static_cast<long long>(standin::live_arrays()) - live_before;
        if (rethrow) throw;
    }
    for (mxArray* result : plhs) {
        if (result) attempt->created_results = true;
        mxDestroyArray(result);
    }
}

}  // namespace gateway_test

#endif
