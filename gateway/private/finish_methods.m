function methods = finish_methods(hybrid, free)
% The finish's methods as they run with this many free variables: beyond
% many_variables the default scheme leaves bobyqa to sbplx, which follows
% it (bobyqa costs the square of the variables or more per evaluation,
% default_scheme).
methods = hybrid.methods;
if isfield(hybrid, 'many_variables') && free > hybrid.many_variables
  methods = methods(~strcmp(methods, 'bobyqa'));
end
end
