// Trace lines on standard output at each verbosity.
#include <sstream>
#include <string>

#include "engine_test_support.h"
#include "search.h"

using engine_test::capture_stdout;
using engine_test::make_context;
using engine_test::recording;
using engine_test::recording_cost;
using engine_test::start_recording;

namespace {

double constant_cost(int, const double*, int) { return 2.5; }
double increasing_cost(int call, const double*, int) { return call + 1; }

// Density lines of a fresh unit axis reinforced around 0.5: 0.05 / 1.029
// over a width of 0.05 (in single precision) is 0.971817; the last line
// shows the probability itself.
const char kUnitAxisAroundHalf[] =
    "\t0\t0.971817\n\t0.05\t0.971817\n\t0.1\t0.971817\n\t0.15\t0.971817\n"
    "\t0.2\t0.971817\n\t0.25\t0.971817\n\t0.3\t0.971817\n\t0.35\t0.971817\n"
    "\t0.4\t0.971817\n\t0.45\t1.15646\n\t0.5\t1.16618\n\t0.55\t1.15646\n"
    "\t0.6\t0.971817\n\t0.65\t0.971817\n\t0.7\t0.971817\n\t0.75\t0.971817\n"
    "\t0.8\t0.971817\n\t0.85\t0.971817\n\t0.9\t0.971817\n\t0.95\t0.0485909\n";

TEST(TraceReinforce, DensityTableOfEveryAxisAtVerbosityZeroOnly) {
    const std::string both = std::string("Update axis 0\n") + kUnitAxisAroundHalf +
                             "Update axis 1\n" + kUnitAxisAroundHalf;
    for (int verbosity : {0, 1, 2}) {
        auto context = make_context({{0.0, 1.0}, {0.0, 1.0}});
        context->verbosity = verbosity;
        context->best_point[0] = 0.5;
        context->best_point[1] = 0.5;
        const std::string out = capture_stdout([&] { reinforce_probabilities(context.get()); });
        EXPECT_EQ(out, verbosity == 0 ? both : "") << "verbosity " << verbosity;
    }
}

// On [0, 18] the interval width 0.9 held in single precision is
// 0.899999976, which moves the printed density of the outer intervals from
// 0.0539898 to 0.0539899.
TEST(TraceReinforce, WidthIsHeldInSinglePrecision) {
    auto context = make_context({{0.0, 18.0}});
    context->verbosity = 0;
    context->best_point[0] = 9.0;
    const std::string out = capture_stdout([&] { reinforce_probabilities(context.get()); });
    EXPECT_EQ(out,
              "Update axis 0\n"
              "\t0\t0.0539899\n\t0.9\t0.0539899\n\t1.8\t0.0539899\n\t2.7\t0.0539899\n"
              "\t3.6\t0.0539899\n\t4.5\t0.0539899\n\t5.4\t0.0539899\n\t6.3\t0.0539899\n"
              "\t7.2\t0.0539899\n\t8.1\t0.0642479\n\t9\t0.0647878\n\t9.9\t0.0642479\n"
              "\t10.8\t0.0539899\n\t11.7\t0.0539899\n\t12.6\t0.0539899\n\t13.5\t0.0539899\n"
              "\t14.4\t0.0539899\n\t15.3\t0.0539899\n\t16.2\t0.0539899\n\t17.1\t0.0485909\n");
}

TEST(TraceNarrow, BlockAtVerbosityZeroAndOne) {
    // Centres 1 and 9 on [0, 10]: one window slid up, one cut.
    const char expected[] =
        "Narrowing down\n"
        "\t0\t(1)\t0\t7\t7\n"
        "\t1\t(9)\t5.5\t10\t4.5\n"
        "\n";
    const double history[10] = {1, 9, 1, 9, 0, 0, 0, 0, 0, 0};
    const double costs[5] = {0, 0, 0, 0, 0};
    const double lower[2] = {0, 0}, upper[2] = {10, 10};
    for (int verbosity : {0, 1, 2}) {
        auto context = make_context({{0.0, 10.0}, {0.0, 10.0}});
        context->verbosity = verbosity;
        const std::string out = capture_stdout([&] {
            narrow_axes(context.get(), lower, upper, 1, history, costs, 0, 1);
        });
        EXPECT_EQ(out, verbosity < 2 ? expected : "") << "verbosity " << verbosity;
    }
}

TEST(TracePrintVector, EachValueFollowedByTab) {
    const double values[3] = {1.0, 0.5, -2e-7};
    int result = 0;
    EXPECT_EQ(capture_stdout([&] { result = print_vector(3, values); }), "1\t0.5\t-2e-07\t");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(capture_stdout([&] { print_vector(0, values); }), "");
}

// Runs on axes with lower = upper, so every draw and every printed point is
// known. A negative precision keeps such axes from counting as converged;
// a large one makes them converge at once.
struct RunTraceCase {
    const char* name;
    int verbosity;
    int refinement_limit, subdomain_limit;
    double target;
    double precision;
    double (*rule)(int, const double*, int);
    const char* expected;
};

TEST(TraceRun, SummariesIterationsAndNarrowing) {
    const RunTraceCase cases[] = {
        {"target reached at verbosity 0", 0, 4, 3, 3.0, -1.0, constant_cost,
         "Iteration 0.0:\tMinimum=2.5\t1\t-2\t\n"
         "Subdomain 0: Minimum cost = 2.5\nMinimum Point\n1 -2 \n\n"
         "Global Minimum cost = 2.5\nMinimum Point\n1 -2 \n\n"},
        {"target reached at verbosity 1", 1, 4, 3, 3.0, -1.0, constant_cost,
         "Subdomain 0: Minimum cost = 2.5\nMinimum Point\n1 -2 \n\n"
         "Global Minimum cost = 2.5\nMinimum Point\n1 -2 \n\n"},
        {"target reached at verbosity 2", 2, 4, 3, 3.0, -1.0, constant_cost, ""},
        // Costs 1, 2, ... in call order. Narrowing after subdomains 1 and 2,
        // none after 0 (first of the stretch) or 3 (the last allowed).
        {"narrowing at verbosity 1", 1, 1, 4, -1e300, -1.0, increasing_cost,
         "Subdomain 0: Minimum cost = 1\nMinimum Point\n1 -2 \n\n"
         "Subdomain 1: Minimum cost = 1\nMinimum Point\n1 -2 \n\n"
         "Narrowing down\n\t0\t(1)\t1\t1\t0\n\t1\t(-2)\t-2\t-2\t0\n\n"
         "Subdomain 2: Minimum cost = 5\nMinimum Point\n1 -2 \n\n"
         "Narrowing down\n\t0\t(1)\t1\t1\t0\n\t1\t(-2)\t-2\t-2\t0\n\n"
         "Subdomain 3: Minimum cost = 7\nMinimum Point\n1 -2 \n\n"
         "Global Minimum cost = 1\nMinimum Point\n1 -2 \n\n"},
        // Restarts after subdomains 1 and 3 print nothing themselves; the
        // numbering starts again at 0 after each, and the closing summary
        // shows history entry 0 (5) although the run returns the kept 1.
        {"restarts at verbosity 1", 1, 1, 4, -1e300, 10.0, increasing_cost,
         "Subdomain 0: Minimum cost = 1\nMinimum Point\n1 -2 \n\n"
         "Subdomain 1: Minimum cost = 1\nMinimum Point\n1 -2 \n\n"
         "Subdomain 0: Minimum cost = 5\nMinimum Point\n1 -2 \n\n"
         "Subdomain 1: Minimum cost = 5\nMinimum Point\n1 -2 \n\n"
         "Global Minimum cost = 5\nMinimum Point\n1 -2 \n\n"},
        {"restarts at verbosity 2", 2, 1, 4, -1e300, 10.0, increasing_cost, ""},
    };
    for (const RunTraceCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = make_context({{1.0, 1.0}, {-2.0, -2.0}}, c.refinement_limit,
                                    c.subdomain_limit, c.target);
        for (int i = 0; i < 2; ++i) context->axes[i]->precision = c.precision;
        context->verbosity = c.verbosity;
        context->cost_function = recording_cost;
        start_recording(c.rule);
        double result = 0.0;
        const std::string out = capture_stdout([&] { result = run_search(context.get()); });
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(result, c.rule == constant_cost ? 2.5 : 1.0);
    }
}

// At verbosity 0 the iteration lines carry the absolute subdomain index
// while the summaries carry the relative one. The density tables of these
// degenerate axes divide by zero widths, so only their headers and line
// counts are compared.
TEST(TraceRun, IterationLinesUseAbsoluteIndexAfterRestarts) {
    auto context = make_context({{0.5, 0.5}}, 1, 4);
    context->axes[0]->precision = 10.0;
    context->verbosity = 0;
    context->cost_function = recording_cost;
    start_recording(increasing_cost);
    const std::string out = capture_stdout([&] { run_search(context.get()); });

    std::istringstream lines(out);
    std::string line, kept;
    int density_lines = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '\t')
            ++density_lines;
        else
            kept += line + "\n";
    }
    EXPECT_EQ(kept,
              "Iteration 0.0:\tMinimum=1\t0.5\t\nUpdate axis 0\n"
              "Subdomain 0: Minimum cost = 1\nMinimum Point\n0.5 \n\n"
              "Iteration 1.0:\tMinimum=1\t0.5\t\nUpdate axis 0\n"
              "Subdomain 1: Minimum cost = 1\nMinimum Point\n0.5 \n\n"
              "Iteration 2.0:\tMinimum=5\t0.5\t\nUpdate axis 0\n"
              "Subdomain 0: Minimum cost = 5\nMinimum Point\n0.5 \n\n"
              "Iteration 3.0:\tMinimum=5\t0.5\t\nUpdate axis 0\n"
              "Subdomain 1: Minimum cost = 5\nMinimum Point\n0.5 \n\n"
              "Global Minimum cost = 5\nMinimum Point\n0.5 \n\n");
    EXPECT_EQ(density_lines, 4 * AXIS_INTERVALS);
    EXPECT_EQ(recording.calls, 8);
}

// The iteration line is printed once per refinement cycle, before the
// reinforcement of that cycle.
TEST(TraceRun, OneIterationLinePerRefinementCycle) {
    auto context = make_context({{0.0, 1.0}}, 3, 1);
    context->verbosity = 0;
    context->cost_function = recording_cost;
    start_recording(constant_cost);
    const std::string out = capture_stdout([&] { run_search(context.get()); });
    std::istringstream lines(out);
    std::string line, kinds;
    while (std::getline(lines, line)) {
        if (line.rfind("Iteration 0.0:\tMinimum=2.5\t", 0) == 0) kinds += 'I';
        if (line == "Update axis 0") kinds += 'U';
    }
    EXPECT_EQ(kinds, "IUIUIU");
}

}  // namespace
