// The batch from the candidates. Each candidate has the model's value s and
// its distance D to the nearest point told or already chosen; among those
// at least surrogate_min_distance away, the next point minimises
//   w (s - s_min) / (s_max - s_min) + (1 - w) (D_max - D) / (D_max - D_min)
// (a criterion whose values are all equal counts as 1), with w the next
// weight of the cycle kSurrogateWeights: low weights explore, high ones
// trust the model. The chosen point then counts in every candidate's D, so
// that the batch's points keep apart. Ties go to the first candidate.
// Without a model (s all equal) the choice is by distance alone.
#include <algorithm>
#include <cmath>
#include <limits>

#include "surrogate_internal.h"

namespace {

// Each candidate's squared distance to the nearest of `points` lowered to it.
void include_in_nearest(const std::vector<double>& candidates, const double* points, int count, int d,
                        std::vector<double>* nearest) {
    for (size_t c = 0; c < nearest->size(); ++c) {
        for (int k = 0; k < count; ++k) {
            const double s = surrogate_squared_distance(&candidates[c * d], points + static_cast<size_t>(k) * d, d);
            (*nearest)[c] = std::min((*nearest)[c], s);
        }
    }
}

// 1 when a criterion is flat, else its value scaled to [0, 1].
double scaled(double x, double low, double high) { return high > low ? (x - low) / (high - low) : 1.0; }

// The candidate to take with weight w, or -1 when none is far enough.
long long best_candidate(const std::vector<double>& values, const std::vector<double>& distance,
                         const std::vector<char>& taken, double least, double w) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double s_low = kInf, s_high = -kInf, d_low = kInf, d_high = -kInf;
    for (size_t c = 0; c < values.size(); ++c) {
        if (taken[c] || !(distance[c] >= least)) continue;
        s_low = std::min(s_low, values[c]);
        s_high = std::max(s_high, values[c]);
        d_low = std::min(d_low, distance[c]);
        d_high = std::max(d_high, distance[c]);
    }
    long long chosen = -1;
    double chosen_score = kInf;
    for (size_t c = 0; c < values.size(); ++c) {
        if (taken[c] || !(distance[c] >= least)) continue;
        const double score = w * scaled(values[c], s_low, s_high) + (1 - w) * (1 - scaled(distance[c], d_low, d_high));
        if (chosen < 0 || score < chosen_score) {
            chosen = static_cast<long long>(c);
            chosen_score = score;
        }
    }
    return chosen;
}

// The candidate farthest from everything, when none keeps the distance.
long long farthest_candidate(const std::vector<double>& distance, const std::vector<char>& taken) {
    long long chosen = -1;
    for (size_t c = 0; c < distance.size(); ++c) {
        if (!taken[c] && (chosen < 0 || distance[c] > distance[chosen])) chosen = static_cast<long long>(c);
    }
    return chosen;
}

}  // namespace

double surrogate_min_distance(int d) { return 1e-3 * std::sqrt(static_cast<double>(d)); }

void surrogate_select(SurrogateState* state, const std::vector<double>& candidates, int k,
                      std::vector<double>* chosen) {
    const int d = static_cast<int>(state->free_variables.size());
    const int count = static_cast<int>(candidates.size() / d);
    std::vector<double> values(count), nearest(count);
    // Candidates perturb the best point: its distances are the reference.
    const double* best = state->best >= 0 ? state->points.data() + static_cast<size_t>(state->best) * d : nullptr;
    surrogate_evaluate(*state, candidates.data(), count, values.data(), nearest.data(), best);
    include_in_nearest(candidates, chosen->data(), static_cast<int>(chosen->size() / d), d, &nearest);
    std::vector<double> distance(count);
    std::vector<char> taken(count, 0);
    const double least = surrogate_min_distance(d);
    for (int pick = 0; pick < k; ++pick) {
        for (int c = 0; c < count; ++c) distance[c] = std::sqrt(nearest[c]);
        const double w = kSurrogateWeights[state->weight_index];
        state->weight_index = (state->weight_index + 1) % kSurrogateWeightCount;
        long long c = best_candidate(values, distance, taken, least, w);
        if (c < 0) c = farthest_candidate(distance, taken);
        taken[c] = 1;
        const double* point = &candidates[static_cast<size_t>(c) * d];
        chosen->insert(chosen->end(), point, point + d);
        include_in_nearest(candidates, point, 1, d, &nearest);
    }
}
