function [refinement_cycles, cycles] = cycles_of(budget, refinement_cycles)
% Whole subdomain cycles of two evaluations per refinement cycle; a budget
% below one cycle shortens the cycle.
cycles = floor(budget / (2 * refinement_cycles));
if cycles == 0
  refinement_cycles = floor(budget / 2);
  cycles = 1;
end
cycles = min(cycles, double(intmax('int32')));
end
