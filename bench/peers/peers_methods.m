function methods = peers_methods()
% The methods of the comparison, in the order of its tables: tarvomex, the
% peers, then tarvomin as a user would call it, with its local finish, and
% as four starts sharing the same budget.
methods = {'tarvomex', 'fminsearch', 'de_min', 'samin', 'tarvomin', 'tarvomin hybrid', ...
           'tarvomin 4 starts'};
end
