// The state as a flat vector of doubles and back, as the CMA-ES's record
// (cmaes/record_io.h): counts and flags as exact integers, 64-bit words as
// two 32-bit halves. The model's inverse is stored (its bits cannot be had
// again but by the same updates); its coefficients and fitted values are
// not: they follow from the inverse and the costs, and are recomputed on
// load as every tell computes them.
//
// Layout (n variables of which d free, m points told, k pending, the
// design's D = 2 (d + 1) points, q = d + 1 + m):
//   header      tag, version, n, d, m, k, fitted
//   settings    lower[n], upper[n], budget, candidates, seed (2)
//   points      m x d unit coordinates
//   costs       m, as told (NaN and infinities kept)
//   adaptation  best, step, successes, failures, weight index
//   design      D x d
//   pending     k x d
//   model       refits, fitted_at, tolerance, refinements; when fitted, the inverse's triangle
//               q (q + 1) / 2 and the coefficients q
//   generator   state (4 x 2), has_spare, spare
// The header alone fixes the length, which load checks before it allocates
// anything.
#include <algorithm>
#include <cmath>
#include <string>

#include "record_io.h"
#include "surrogate_internal.h"

namespace {

using record_io::kHuge;
using record_io::kMaxCount;
using record_io::Reader;
using record_io::Writer;

constexpr double kRecordTag = 1397903954;  // "SRGR" as a 32-bit integer
constexpr double kRecordVersion = 1;
constexpr long long kHeaderLength = 7;
long long triangle(long long q) { return q * (q + 1) / 2; }

void read_settings(Reader* r, int n, int d, SurrogateState* s) {
    SurrogateSettings& settings = s->settings;
    settings.dimension = n;
    settings.lower = r->values("a lower bound", n, -kHuge, kHuge);
    settings.upper = r->values("an upper bound", n, -kHuge, kHuge);
    settings.budget = r->count("the budget", 0, kMaxCount);
    settings.candidates = static_cast<int>(r->count("the candidates", 0, kSurrogateMaxCandidates));
    settings.seed = r->word("the seed");
    std::string why;
    if (r->ok() && !surrogate_check_settings(settings, &why)) r->fail("its settings are not usable. " + why);
    if (!r->ok()) return;
    surrogate_set_free_variables(s);
    if (static_cast<int>(s->free_variables.size()) != d) r->fail("its bounds do not leave its free variables.");
}

void read_adaptation(Reader* r, int d, SurrogateState* s) {
    const double m = static_cast<double>(s->costs.size());
    s->best = r->count("the best point", -1, m - 1);
    s->step = r->finite("the step");
    s->successes = static_cast<int>(r->count("the successes", 0, kSurrogateSuccessRun - 1));
    s->failures = static_cast<int>(r->count("the failures", 0, std::max(5, d)));
    s->weight_index = static_cast<int>(r->count("the weight index", 0, kSurrogateWeightCount - 1));
    if (!r->ok()) return;
    if (!(s->step >= kSurrogateStepMin && s->step <= kSurrogateStepMax)) r->fail("the step is out of its range.");
    if (s->best != surrogate_best_index(s->costs)) r->fail("the best point is not the best cost's.");
}

void read_model(Reader* r, bool fitted, SurrogateState* s) {
    const int d = static_cast<int>(s->free_variables.size());
    SurrogateModel& model = s->model;
    model.refits = r->count("the refits", 0, kMaxCount);
    model.fitted_at = r->count("the points at the latest fit", 0, static_cast<double>(s->costs.size()));
    model.tolerance = r->finite("the model's tolerance");
    if (r->ok() && !(model.tolerance == 0 || (model.tolerance >= kSurrogateRefitTolerance && model.tolerance <= 1))) {
        r->fail("the model's tolerance is out of its range.");
    }
    model.refinements = static_cast<int>(r->count("the refinement steps", 0, kSurrogateRefinements));
    if (!fitted) return;
    if (r->ok() && model.tolerance == 0) r->fail("its fitted model has no tolerance.");
    model.size = d + 1 + static_cast<long long>(s->costs.size());
    model.inverse = r->values("the model's inverse", triangle(model.size), -kHuge, kHuge);
    const std::vector<double> coefficients = r->values("the model's coefficients", model.size, -kHuge, kHuge);
    if (!r->ok()) return;
    model.fitted = true;
    if (!surrogate_refresh(s) || !std::equal(coefficients.begin(), coefficients.end(), model.coefficients.begin())) {
        r->fail("the model's inverse does not give its coefficients.");
    }
}

}  // namespace

SurrogateRecordLayout surrogate_record_layout(int d, int design_size, long long m, long long pending, bool fitted,
                                              int n) {
    SurrogateRecordLayout l;
    l.header = 0;
    l.settings = kHeaderLength;
    l.points = l.settings + 2LL * n + 4;
    l.costs = l.points + m * d;
    l.adaptation = l.costs + m;
    l.design = l.adaptation + 5;
    l.pending = l.design + static_cast<long long>(design_size) * d;
    l.model = l.pending + pending * d;
    l.stream = l.model + 4 + (fitted ? triangle(d + 1 + m) + d + 1 + m : 0);
    l.length = l.stream + 10;
    return l;
}

size_t surrogate_state_length(const SurrogateState& s) {
    return static_cast<size_t>(surrogate_record_layout(static_cast<int>(s.free_variables.size()), s.design_size,
                                                       surrogate_evaluations(s), s.pending_count, s.model.fitted,
                                                       s.settings.dimension)
                                   .length);
}

std::vector<double> surrogate_save_state(const SurrogateState& state) {
    std::vector<double> record(surrogate_state_length(state));
    surrogate_save_state_to(state, record.data());
    return record;
}

void surrogate_save_state_to(const SurrogateState& s, double* record) {
    Writer w{record};
    w.put(kRecordTag);
    w.put(kRecordVersion);
    w.put(s.settings.dimension);
    w.put(static_cast<double>(s.free_variables.size()));
    w.put(static_cast<double>(s.costs.size()));
    w.put(s.pending_count);
    w.put(s.model.fitted ? 1 : 0);
    w.put(s.settings.lower);
    w.put(s.settings.upper);
    w.put(static_cast<double>(s.settings.budget));
    w.put(s.settings.candidates);
    w.put_word(s.settings.seed);
    w.put(s.points);
    w.put(s.costs);
    w.put(static_cast<double>(s.best));
    w.put(s.step);
    w.put(s.successes);
    w.put(s.failures);
    w.put(s.weight_index);
    w.put(s.design);
    w.put(s.pending);
    w.put(static_cast<double>(s.model.refits));
    w.put(static_cast<double>(s.model.fitted_at));
    w.put(s.model.tolerance);
    w.put(s.model.refinements);
    if (s.model.fitted) {
        w.put(s.model.inverse);
        w.put(s.model.coefficients);
    }
    record_io::put_stream(&w, s.stream);
}

bool surrogate_load_state(const std::vector<double>& record, SurrogateState* state, std::string* error) {
    return surrogate_load_state_from(record.data(), record.size(), state, error);
}

bool surrogate_load_state_from(const double* record, size_t size, SurrogateState* state, std::string* error) {
    Reader r{record, size, "The surrogate state record is damaged: ", 0, std::string()};
    record_io::check_tag_and_version(&r, kRecordTag, kRecordVersion, kHeaderLength, "surrogate state");
    const int n = static_cast<int>(r.count("the dimension", 1, kSurrogateMaxDimension));
    const int d = static_cast<int>(r.count("the free variables", 0, n));
    const long long m = r.count("the points", 0, kSurrogateMaxPoints);
    const long long k = r.count("the pending points", 0, kSurrogateMaxBatch);
    const bool fitted = r.count("the fitted flag", 0, 1) == 1;
    const int design_size = 2 * (d + 1);
    if (r.ok() && fitted && m < design_size) r.fail("its model is fitted before the initial design is told.");
    if (r.ok() && m + k > kSurrogateMaxPoints) r.fail("it holds more points than a phase may.");
    const SurrogateRecordLayout layout = surrogate_record_layout(d, design_size, m, k, fitted, n);
    if (r.ok() && static_cast<long long>(size) != layout.length) {
        r.fail("its length (" + std::to_string(size) + ") is not the " + std::to_string(layout.length) +
               " its header implies.");
    }
    if (!r.ok()) {
        if (error) *error = r.error;
        return false;
    }

    SurrogateState s;
    read_settings(&r, n, d, &s);
    s.points = r.values("a point", m * d, 0, 1);
    s.costs = r.any_values(m);
    read_adaptation(&r, d, &s);
    s.design = r.values("a design point", static_cast<long long>(design_size) * d, 0, 1);
    s.pending_count = static_cast<int>(k);
    s.pending = r.values("a pending point", k * d, 0, 1);
    if (r.ok()) read_model(&r, fitted, &s);
    record_io::read_stream(&r, &s.stream);
    if (!r.ok()) {
        if (error) *error = r.error;
        return false;
    }
    *state = std::move(s);
    return true;
}
