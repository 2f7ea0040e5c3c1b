function table = NLOPT_SETTINGS()
% Per method of NLopt: the share of the budget its finish gets, its first
% steps as a fraction of each variable's range, the factor by which the
% steps of each new run from its best point shrink, and whether global and
% local phases follow in turn on what is left of the budget (measured in
% bench/hybrid/nlopt_results.md).
table = {
  'bobyqa', 0.5, 0.2, 0.1, true
  'sbplx', 0.3, 0.1, 0.1, true
};
end
