// The state as a flat vector of doubles and back. Counts and flags are
// stored as exact integers, each 64-bit word of the seed and the generator
// as two 32-bit halves. The strategy parameters are not stored: they follow
// from n and lambda, and recomputing them on load means a record cannot
// smuggle in others.
//
// Layout (n variables, lambda points, H history entries):
//   header     tag, version, n, lambda, asked, H, diagonal
//   settings   lower[n], upper[n], start[n], first_step, restart_step,
//              tolerance, seed (2), small_share
//   run        regime, mean[n], sigma, start_sigma
//   paths      path_sigma[n], path_c[n]
//   C[n*n], B^T[n*n], D[n]; in the diagonal mode C's diagonal[n] only (B is
//              the identity and D its root, recomputed on load)
//   counters   generation, decomposed_at, run_evaluations
//   pending    steps[lambda*n], step_norms[lambda] (only when asked)
//   histories  best[H], median[H]
//   restarts   stop_reason, runs, large_runs, large_evaluations,
//              small_evaluations, evaluations
//   generator  state (4 x 2), has_spare, spare
// The header alone fixes the length, which load checks before it allocates
// anything, so a damaged count cannot make it allocate more than the record
// it was handed.
#include <algorithm>
#include <cmath>
#include <string>

#include "cmaes_internal.h"
#include "record_io.h"

namespace {

constexpr double kRecordTag = 1129136467;  // "CMAS" as a 32-bit integer
// 2: the diagonal mode and the small share; 3: B stored transposed.
constexpr double kRecordVersion = 3;
constexpr long long kHeaderLength = 7;

using record_io::kHuge;
using record_io::kMaxCount;
using record_io::kTwo32;
using record_io::Reader;
using record_io::Writer;

bool symmetric(const std::vector<double>& m, int n) {
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (m[static_cast<size_t>(i) * n + j] != m[static_cast<size_t>(j) * n + i]) return false;
        }
    }
    return true;
}

bool positive_diagonal(const std::vector<double>& m, int n) {
    for (int i = 0; i < n; ++i) {
        if (!(m[static_cast<size_t>(i) * n + i] > 0)) return false;
    }
    return true;
}

void read_settings(Reader* r, int n, CmaesSettings* s) {
    s->dimension = n;
    s->lower = r->values("a lower bound", n, -kHuge, kHuge);
    s->upper = r->values("an upper bound", n, -kHuge, kHuge);
    s->start = r->values("the start", n, -kHuge, kHuge);
    s->first_step = r->finite("the first step");
    s->restart_step = r->finite("the restart step");
    s->tolerance = r->finite("the tolerance");
    s->seed = r->word("the seed");
    s->small_share = r->finite("the small-population share");
    std::string why;
    if (r->ok() && !cmaes_check_settings(*s, &why)) r->fail("its settings are not usable. " + why);
}

bool all_positive(const std::vector<double>& v) {
    for (double x : v) {
        if (!(x > 0)) return false;
    }
    return true;
}

void read_run(Reader* r, int n, CmaesState* s) {
    s->regime = static_cast<int>(r->count("the regime", CMAES_REGIME_FIRST, CMAES_REGIME_SMALL));
    s->mean = r->values("the mean", n, -0.5, 1.5);
    s->sigma = r->positive("sigma");
    s->start_sigma = r->positive("the run's first sigma");
    s->path_sigma = r->values("the step-size path", n, -kHuge, kHuge);
    s->path_c = r->values("the covariance path", n, -kHuge, kHuge);
    if (s->settings.diagonal) {
        s->covariance = r->values("the covariance matrix", n, -kHuge, kHuge);
        if (r->ok() && !all_positive(s->covariance)) r->fail("the covariance matrix has a diagonal entry not above zero.");
        s->axis_lengths.resize(n);  // cmaes_decompose fills them in once the record has passed
        return;
    }
    s->covariance = r->values("the covariance matrix", static_cast<long long>(n) * n, -kHuge, kHuge);
    if (r->ok() && !symmetric(s->covariance, n)) r->fail("the covariance matrix is not symmetric.");
    if (r->ok() && !positive_diagonal(s->covariance, n)) r->fail("the covariance matrix has a diagonal entry not above zero.");
    s->eigenvectors = r->values("the eigenvectors", static_cast<long long>(n) * n, -1.5, 1.5);
    s->axis_lengths = r->values("the axis lengths", n, 0, kHuge);
}

void read_counters(Reader* r, int lambda, long long history, CmaesState* s) {
    s->generation = r->count("the generation", 0, kMaxCount / lambda);
    s->decomposed_at = r->count("the evaluations at the last decomposition", 0, kMaxCount);
    s->run_evaluations = r->count("the run's evaluations", 0, kMaxCount);
    if (!r->ok()) return;
    if (s->run_evaluations != s->generation * lambda) r->fail("the run's evaluations do not match its generations.");
    if (s->decomposed_at > s->run_evaluations) r->fail("the last decomposition lies after the run's evaluations.");
    if (history > s->generation) r->fail("the histories are longer than the run.");
}

void read_restarts(Reader* r, CmaesState* s) {
    s->stop_reason = static_cast<int>(r->count("the stop reason", CMAES_RUNNING, CMAES_STOP_MAX_ITERATIONS));
    s->runs = static_cast<int>(r->count("the number of runs", 1, 2147483647.0));
    s->large_runs = static_cast<int>(r->count("the number of large runs", 0, 2147483647.0));
    s->large_evaluations = r->count("the large regime's evaluations", 0, kMaxCount);
    s->small_evaluations = r->count("the small regime's evaluations", 0, kMaxCount);
    s->evaluations = r->count("the evaluations", 0, kMaxCount);
    if (!r->ok()) return;
    if (s->large_runs > s->runs - 1) r->fail("it has more large runs than restarts.");
    if ((s->runs == 1) != (s->regime == CMAES_REGIME_FIRST)) r->fail("its regime does not match its runs.");
    if (static_cast<double>(s->large_evaluations) + s->small_evaluations + s->run_evaluations > s->evaluations) {
        r->fail("its regimes' evaluations exceed the evaluations.");
    }
    if (static_cast<double>(s->runs - 1) * s->default_lambda > s->evaluations) {
        r->fail("it has more runs than its evaluations allow.");
    }
}

}  // namespace

CmaesRecordLayout cmaes_record_layout(int dimension, int lambda, bool asked, long long history, bool diagonal) {
    const long long n = dimension;
    CmaesRecordLayout l;
    l.header = 0;
    l.settings = kHeaderLength;
    l.run = l.settings + 3 * n + 6;
    l.paths = l.run + n + 3;
    l.covariance = l.paths + 2 * n;
    l.eigenvectors = l.covariance + (diagonal ? n : n * n);
    l.axis_lengths = l.eigenvectors + (diagonal ? 0 : n * n);
    l.counters = l.axis_lengths + (diagonal ? 0 : n);
    l.steps = l.counters + 3;
    l.step_norms = l.steps + (asked ? lambda * n : 0);
    l.best_history = l.step_norms + (asked ? lambda : 0);
    l.median_history = l.best_history + history;
    l.restarts = l.median_history + history;
    l.stream = l.restarts + 6;
    l.length = l.stream + 10;
    return l;
}

size_t cmaes_state_length(const CmaesState& s) {
    return static_cast<size_t>(cmaes_record_layout(s.settings.dimension, s.parameters.lambda, s.asked,
                                                   static_cast<long long>(s.best_history.size()), s.settings.diagonal)
                                   .length);
}

std::vector<double> cmaes_save_state(const CmaesState& s) {
    std::vector<double> record(cmaes_state_length(s));
    cmaes_save_state_to(s, record.data());
    return record;
}

void cmaes_save_state_to(const CmaesState& s, double* record) {
    const int n = s.settings.dimension;
    const bool diagonal = s.settings.diagonal;
    Writer w{record};
    w.put(kRecordTag);
    w.put(kRecordVersion);
    w.put(n);
    w.put(s.parameters.lambda);
    w.put(s.asked ? 1 : 0);
    w.put(static_cast<double>(s.best_history.size()));
    w.put(diagonal ? 1 : 0);
    w.put(s.settings.lower);
    w.put(s.settings.upper);
    w.put(s.settings.start);
    w.put(s.settings.first_step);
    w.put(s.settings.restart_step);
    w.put(s.settings.tolerance);
    w.put_word(s.settings.seed);
    w.put(s.settings.small_share);
    w.put(s.regime);
    w.put(s.mean);
    w.put(s.sigma);
    w.put(s.start_sigma);
    w.put(s.path_sigma);
    w.put(s.path_c);
    w.put(s.covariance);
    if (!diagonal) {
        w.put(s.eigenvectors);
        w.put(s.axis_lengths);
    }
    w.put(static_cast<double>(s.generation));
    w.put(static_cast<double>(s.decomposed_at));
    w.put(static_cast<double>(s.run_evaluations));
    if (s.asked) {
        w.put(s.steps);
        w.put(s.step_norms);
    }
    w.put(s.best_history);
    w.put(s.median_history);
    w.put(s.stop_reason);
    w.put(s.runs);
    w.put(s.large_runs);
    w.put(static_cast<double>(s.large_evaluations));
    w.put(static_cast<double>(s.small_evaluations));
    w.put(static_cast<double>(s.evaluations));
    record_io::put_stream(&w, s.stream);
}

bool cmaes_load_state(const std::vector<double>& record, CmaesState* state, std::string* error) {
    return cmaes_load_state_from(record.data(), record.size(), state, error);
}

bool cmaes_load_state_from(const double* record, size_t size, CmaesState* state, std::string* error) {
    Reader r{record, size, "The CMA-ES state record is damaged: ", 0, std::string()};
    record_io::check_tag_and_version(&r, kRecordTag, kRecordVersion, kHeaderLength, "CMA-ES state");
    const int n = static_cast<int>(r.count("the dimension", 1, kCmaesMaxDimension));
    const double lambda_low = cmaes_default_lambda(n), lambda_high = cmaes_max_population(n);
    const int lambda = static_cast<int>(r.count("the population", lambda_low, lambda_high));
    const bool asked = r.count("the asked flag", 0, 1) == 1;
    const long long history = r.count("the history length", 0, kCmaesHistoryLimit);
    const bool diagonal = r.count("the diagonal flag", 0, 1) == 1;
    const CmaesRecordLayout layout = cmaes_record_layout(n, lambda, asked, history, diagonal);
    if (r.ok() && static_cast<long long>(size) != layout.length) {
        r.fail("its length (" + std::to_string(size) + ") is not the " + std::to_string(layout.length) +
               " its header implies.");
    }
    if (!r.ok()) {
        if (error) *error = r.error;
        return false;
    }

    CmaesState s;
    s.default_lambda = cmaes_default_lambda(n);
    s.settings.diagonal = diagonal;
    read_settings(&r, n, &s.settings);
    read_run(&r, n, &s);
    read_counters(&r, lambda, history, &s);
    s.asked = asked;
    if (asked) {
        s.steps = r.values("a pending step", static_cast<long long>(lambda) * n, -kHuge, kHuge);
        s.step_norms = r.values("a pending step's length", lambda, 0, kHuge);
    }
    s.best_history = r.any_values(history);
    s.median_history = r.any_values(history);
    read_restarts(&r, &s);
    record_io::read_stream(&r, &s.stream);
    if (!r.ok()) {
        if (error) *error = r.error;
        return false;
    }
    s.parameters = cmaes_parameters(n, lambda, diagonal);
    if (diagonal) {
        // D = sqrt(C) as the last tell made it; decomposed_at keeps the stored count.
        const long long decomposed_at = s.decomposed_at;
        cmaes_decompose(&s);
        s.decomposed_at = decomposed_at;
    }
    *state = std::move(s);
    return true;
}
