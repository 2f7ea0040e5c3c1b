function require_default_scheme(hybrid)
% The default scheme runs only in a build with NLopt; checked once every
% option has been, so that a bad option is named first.
if ~isstruct(hybrid) || ~isfield(hybrid, 'lead_share')
  return;
end
if ~tarvomin_mex('local')
  fail('tarvomin:defaultUnavailable', ['tarvomin''s default scheme needs NLopt, which this ' ...
    'build of tarvomin was made without: install it (Debian and Ubuntu: libnlopt-dev; Fedora: ' ...
    'NLopt-devel; Homebrew: nlopt) and build tarvomin again, see docs/building.md; or set ' ...
    'HybridFcn ''none'' for the search alone, which needs no NLopt']);
end
end
