// surrogate_create, surrogate_ask and surrogate_tell: the initial design is
// handed out first; once its points are told, each ask scores fresh
// candidates with the model, and each tell adds the batch's points to it and
// adapts the step.
#include <algorithm>
#include <cmath>

#include "cmaes_internal.h"  // cmaes_to_box, cmaes_cost_before
#include "surrogate_internal.h"

namespace {

// True when the best after a batch lowers the one before by more than a
// thousandth of its size (anything beats a non-finite best but -Inf).
bool improved(double before, double after) {
    if (std::isnan(after)) return false;
    if (!std::isfinite(before)) return cmaes_cost_before(after, before);
    return after < before - 1e-3 * std::fabs(before);
}

void write_points(const SurrogateState& state, std::vector<double>* points) {
    const int n = state.settings.dimension;
    const int d = static_cast<int>(state.free_variables.size());
    points->resize(static_cast<size_t>(state.pending_count) * n);
    for (int k = 0; k < state.pending_count; ++k) {
        surrogate_to_box(state, state.pending.data() + static_cast<size_t>(k) * d,
                         points->data() + static_cast<size_t>(k) * n);
    }
}

}  // namespace

bool surrogate_check_settings(const SurrogateSettings& s, std::string* error) {
    auto refuse = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (s.dimension < 1 || s.dimension > kSurrogateMaxDimension) {
        return refuse("The dimension must be between 1 and " + std::to_string(kSurrogateMaxDimension) + ".");
    }
    const size_t n = static_cast<size_t>(s.dimension);
    if (s.lower.size() != n || s.upper.size() != n) {
        return refuse("The lower and upper bounds must each have one value per variable.");
    }
    int free = 0;
    for (size_t i = 0; i < n; ++i) {
        const std::string which = "Variable " + std::to_string(i + 1);
        if (!std::isfinite(s.lower[i]) || !std::isfinite(s.upper[i]) || !std::isfinite(s.upper[i] - s.lower[i])) {
            return refuse(which + " needs finite bounds with a finite range.");
        }
        if (!(s.lower[i] <= s.upper[i])) return refuse(which + " has its lower bound above its upper bound.");
        if (s.lower[i] < s.upper[i]) ++free;
    }
    const long long design = 2LL * (free + 1);
    if (s.budget < design || s.budget > kSurrogateMaxPoints) {
        return refuse("The budget must be between the initial design's " + std::to_string(design) + " points and " +
                      std::to_string(kSurrogateMaxPoints) + ".");
    }
    if (s.candidates < 0 || s.candidates > kSurrogateMaxCandidates) {
        return refuse("The candidates must be between 0 (the default) and " +
                      std::to_string(kSurrogateMaxCandidates) + ".");
    }
    return true;
}

void surrogate_set_free_variables(SurrogateState* state) {
    state->free_variables.clear();
    for (int i = 0; i < state->settings.dimension; ++i) {
        if (state->settings.lower[i] < state->settings.upper[i]) state->free_variables.push_back(i);
    }
    state->design_size = 2 * (static_cast<int>(state->free_variables.size()) + 1);
}

void surrogate_to_box(const SurrogateState& state, const double* unit, double* x) {
    const SurrogateSettings& s = state.settings;
    for (int i = 0; i < s.dimension; ++i) x[i] = s.lower[i];
    for (size_t k = 0; k < state.free_variables.size(); ++k) {
        const int i = state.free_variables[k];
        x[i] = cmaes_to_box(unit[k], s.lower[i], s.upper[i]);
    }
}

long long surrogate_best_index(const std::vector<double>& costs) {
    long long best = -1;
    for (size_t j = 0; j < costs.size(); ++j) {
        if (best < 0 || cmaes_cost_before(costs[j], costs[best])) best = static_cast<long long>(j);
    }
    return best;
}

bool surrogate_create(const SurrogateSettings& settings, SurrogateState* state, std::string* error) {
    if (!surrogate_check_settings(settings, error)) return false;
    SurrogateState s;
    s.settings = settings;
    surrogate_set_free_variables(&s);
    s.step = kSurrogateStepMax;
    normal_stream_seed(&s.stream, settings.seed);
    const int d = static_cast<int>(s.free_variables.size());
    if (d > 0) s.design = surrogate_initial_design(d, &s.stream);
    *state = std::move(s);
    return true;
}

int surrogate_ask(SurrogateState* state, int k, std::vector<double>* points) {
    if (state->pending_count == 0) {
        const long long room = kSurrogateMaxPoints - surrogate_evaluations(*state);
        k = static_cast<int>(std::min<long long>(std::min(k, kSurrogateMaxBatch), room));
        if (k < 1) {
            points->clear();
            return 0;
        }
        const int d = static_cast<int>(state->free_variables.size());
        state->pending.clear();
        if (d > 0) {
            // The design's points not yet handed out, then the candidates' best.
            const long long from_design =
                std::min<long long>(k, std::max<long long>(0, state->design_size - surrogate_evaluations(*state)));
            const auto first = state->design.begin() + static_cast<long long>(state->costs.size()) * d;
            state->pending.assign(first, first + from_design * d);
            const int rest = k - static_cast<int>(from_design);
            if (rest > 0) {
                std::vector<double> candidates;
                surrogate_candidates(state, 2 * rest, &candidates);
                surrogate_select(state, candidates, rest, &state->pending);
            }
        }
        state->pending_count = k;
    }
    write_points(*state, points);
    return state->pending_count;
}

void surrogate_tell(SurrogateState* state, const std::vector<double>& costs) {
    const int k = state->pending_count;
    if (k == 0 || costs.size() != static_cast<size_t>(k)) return;
    const bool past_design = surrogate_evaluations(*state) >= state->design_size;
    const double before = state->best < 0 ? NAN : state->costs[state->best];
    state->points.insert(state->points.end(), state->pending.begin(), state->pending.end());
    state->costs.insert(state->costs.end(), costs.begin(), costs.end());
    state->pending.clear();
    state->pending_count = 0;
    state->best = surrogate_best_index(state->costs);
    if (past_design) surrogate_adapt_step(state, improved(before, state->costs[state->best]), k);
    if (!state->free_variables.empty()) surrogate_add_points(state);
}

long long surrogate_evaluations(const SurrogateState& state) { return static_cast<long long>(state.costs.size()); }

bool surrogate_best(const SurrogateState& state, std::vector<double>* point, double* cost) {
    if (state.best < 0) return false;
    const int d = static_cast<int>(state.free_variables.size());
    point->resize(state.settings.dimension);
    surrogate_to_box(state, state.points.data() + static_cast<size_t>(state.best) * d, point->data());
    *cost = state.costs[state.best];
    return true;
}
