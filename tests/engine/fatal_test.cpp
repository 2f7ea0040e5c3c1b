// Conditions the engine cannot continue from: a message on standard output
// and exit status 1. Death tests match the child's standard error, so the
// child points its standard output there first.
#include <unistd.h>

#include <cstdio>

#include "engine_test_support.h"
#include "search.h"

namespace {

void route_stdout_to_stderr() {
    fflush(stdout);
    dup2(2, 1);
}

TEST(FatalDeathTest, OutOfMemoryMessage) {
    EXPECT_EXIT(
        {
            route_stdout_to_stderr();
            fatal_out_of_memory();
        },
        testing::ExitedWithCode(1), "^Memory not available\\.  Terminating\n$");
}

TEST(FatalDeathTest, ErrorMessageCarriesTheText) {
    EXPECT_EXIT(
        {
            route_stdout_to_stderr();
            fatal_error("Axis table damaged");
        },
        testing::ExitedWithCode(1), "^Fatal error\\.\\.\nAxis table damaged\\.  Terminating\n$");
}

void subdomain_without_cost_function() {
    route_stdout_to_stderr();
    auto context = engine_test::make_context({{0.0, 1.0}}, 3, 1);
    const double lower[1] = {0.0}, upper[1] = {1.0};
    search_subdomain(context.get(), lower, upper);
}

void run_without_cost_function() {
    route_stdout_to_stderr();
    auto context = engine_test::make_context({{0.0, 1.0}}, 3, 2);
    context->verbosity = 0;  // the message comes before any trace
    run_search(context.get());
}

TEST(FatalDeathTest, SubdomainWithoutCostFunction) {
    EXPECT_EXIT(subdomain_without_cost_function(),
        testing::ExitedWithCode(1),
        "^Fatal error\\.\\.\nCost function not set up\\.  Terminating\n$");
}

TEST(FatalDeathTest, RunWithoutCostFunction) {
    EXPECT_EXIT(run_without_cost_function(),
        testing::ExitedWithCode(1),
        "^Fatal error\\.\\.\nCost function not set up\\.  Terminating\n$");
}

}  // namespace
