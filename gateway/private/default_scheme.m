function hybrid = default_scheme()
% What tarvomin runs when HybridFcn is not set (measured on the noiseless
% suite and the peers table, bench/bbob/results.md and bench/results.md):
%   1. the lead: NLopt's bobyqa from the box's center on 1% of the budget,
%      at least 100 evaluations per free variable and one more, at most 90%
%      of the budget (lead_phase), which solves smooth costs in a few
%      hundred evaluations and is the best use of a small budget;
%   2. the search on 0.3% of the budget;
%   3. the finish from the best point so far: CMA-ES (cmaes/) with
%      doubling-population restarts on 70% of what is left (from 10 free
%      variables and 5,000 evaluations per variable up to 85% where that
%      leaves the pass over the variables its room, cmaes_cap), the
%      pass over the variables one at a time when all of it fits in what is
%      left (coordinate_sweep), then bobyqa and sbplx to convergence;
%   4. while 200 or more evaluations are left, phases: the search with the
%      next seed on half of what is left, then the finish of 3 from its best.
% (require_default_scheme refuses it in a build without NLopt.) scheme is
% its version, which a checkpoint of it names. The small-population
% restarts of the bi-population scheme (cmaes_small_share 1) found less here
% than doubling populations alone: at 10,000 x D in D = 20 0.768 of the
% suite's targets against 0.789, the multimodal functions with adequate
% structure 0.54 against 0.69 (0.5: 0.786, 0.67).
hybrid = struct('scheme', 2, 'methods', {{'cmaes', 'sweep', 'bobyqa', 'sbplx'}}, 'options', struct(), ...
                'share', 1 - SEARCH_SHARE(), 'phase_share', 0.5, ...
                'lead_share', 0.01, 'lead_least', 100, 'lead_most', 0.9, 'lead_step', 0.2, ...
                'cmaes_share', 0.7, 'cmaes_most', 0.85, ...
                'cmaes_most_from', struct('variables', 10, 'evaluations_per_variable', 5000), ...
                'cmaes_step', 0.1, ...
                'cmaes_tolerance', 1e-10, 'cmaes_small_share', 0, 'many_variables', MANY_VARIABLES());
end

function n = MANY_VARIABLES()
% Beyond this many free variables the scheme trades bobyqa for sbplx, in the
% lead and in the finish, and CMA-ES takes a diagonal covariance: bobyqa
% and a full covariance cost their square or more per evaluation (bobyqa
% 16 us at 40 variables, 53 us at 100 and 290 us at 300 beyond a cheap
% cost; sbplx under 1 us), far more than a cheap cost itself.
n = 40;
end

function share = SEARCH_SHARE()
% The search's share of the budget: on the benchmarks every evaluation it
% gave up to CMA-ES and bobyqa counted for more (0.3% beat 1%, 3% and 10% at
% 1,000 x D evaluations and tied at 10,000 x D).
share = 0.003;
end
