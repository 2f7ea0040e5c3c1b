function methods = NLOPT_METHODS()
% NLopt's bounded local methods that HybridFcn offers.
table = NLOPT_SETTINGS();
methods = table(:, 1)';
end
