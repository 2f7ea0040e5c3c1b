// The candidates of an ask: perturbations of the best point on a random
// subset of its coordinates, and one in ten uniform in the cube.
//
// Each coordinate is perturbed with probability
//   p(m) = p0 (1 - log(m - m0 + 1) / log(budget - m0)),  p0 = min(20 / d, 1),
// after m points of which m0 were the initial design: early on most
// coordinates move, late in the budget only a few, which is what keeps the
// search local enough in many variables. A candidate that drew none gets one
// at random. A perturbation is a normal step of the current step length in
// unit coordinates, mirrored back into the cube at its faces.
//
// The step starts at kSurrogateStepMax; after kSurrogateSuccessRun batches
// in a row that improved the best it doubles (to at most its start), after a
// run of failures it halves (to at least kSurrogateStepMin), the run being
// max(5, d) points long counted in batches of k. A batch improves the best
// when it lowers it by more than a thousandth of its size.
#include <algorithm>
#include <cmath>

#include "cmaes_internal.h"  // cmaes_mirror_unit
#include "surrogate_internal.h"

namespace {

int uniform_index(NormalStream* stream, int count) {
    return std::min(count - 1, static_cast<int>(normal_stream_uniform(stream) * count));
}

void perturb_best(SurrogateState* state, double probability, double* candidate) {
    const int d = static_cast<int>(state->free_variables.size());
    const double* best = &state->points[static_cast<size_t>(state->best) * d];
    bool moved = false;
    for (int i = 0; i < d; ++i) {
        candidate[i] = best[i];
        if (normal_stream_uniform(&state->stream) < probability) {
            candidate[i] = cmaes_mirror_unit(best[i] + state->step * normal_stream_normal(&state->stream));
            moved = true;
        }
    }
    if (!moved) {
        const int i = uniform_index(&state->stream, d);
        candidate[i] = cmaes_mirror_unit(best[i] + state->step * normal_stream_normal(&state->stream));
    }
}

}  // namespace

int surrogate_candidate_count(const SurrogateSettings& settings, int d) {
    if (settings.candidates > 0) return settings.candidates;
    return std::min(100 * d, 1000);
}

double surrogate_perturbation_probability(const SurrogateState& state) {
    const int d = static_cast<int>(state.free_variables.size());
    const double start = std::min(20.0 / d, 1.0);
    const double spent = static_cast<double>(state.costs.size()) - state.design_size;
    const double planned = static_cast<double>(state.settings.budget) - state.design_size;
    if (spent <= 0 || planned <= 1) return start;
    const double p = start * (1 - portable_log(spent + 1) / portable_log(planned));
    return std::max(0.0, p);
}

void surrogate_candidates(SurrogateState* state, int least, std::vector<double>* candidates) {
    const int d = static_cast<int>(state->free_variables.size());
    const int count = std::max(least, surrogate_candidate_count(state->settings, d));
    const double probability = surrogate_perturbation_probability(*state);
    candidates->resize(static_cast<size_t>(count) * d);
    for (int k = 0; k < count; ++k) {
        double* candidate = candidates->data() + static_cast<size_t>(k) * d;
        if (k % 10 == 9 || state->best < 0) {
            for (int i = 0; i < d; ++i) candidate[i] = normal_stream_uniform(&state->stream);
        } else {
            perturb_best(state, probability, candidate);
        }
    }
}

int surrogate_failure_run(int d, int batch) {
    const int points = std::max(5, d);
    return std::max(1, (points + batch - 1) / batch);
}

void surrogate_adapt_step(SurrogateState* state, bool improved, int batch) {
    if (improved) {
        ++state->successes;
        state->failures = 0;
    } else {
        ++state->failures;
        state->successes = 0;
    }
    if (state->successes >= kSurrogateSuccessRun) {
        state->step = std::min(2 * state->step, kSurrogateStepMax);
        state->successes = 0;
    }
    if (state->failures >= surrogate_failure_run(static_cast<int>(state->free_variables.size()), batch)) {
        state->step = std::max(state->step / 2, kSurrogateStepMin);
        state->failures = 0;
    }
}
