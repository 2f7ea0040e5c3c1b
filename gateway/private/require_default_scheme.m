function require_default_scheme(hybrid)
% The default scheme runs only in a build with NLopt and pagmo2; checked once
% every option has been, so that a bad option is named first.
if ~isstruct(hybrid) || ~isfield(hybrid, 'lead_share')
  return;
end
if ~tarvomin_mex('local') || ~tarvomin_mex('cmaes')
  fail('tarvomin:defaultUnavailable', ['tarvomin''s default scheme needs NLopt and pagmo2, ' ...
    'which this build of tarvomin was made without: install them (Debian and Ubuntu: ' ...
    'libnlopt-dev libpagmo-dev; Fedora: NLopt-devel pagmo2-devel; Homebrew: nlopt pagmo) and ' ...
    'build tarvomin again, see docs/building.md; or set HybridFcn ''none'' for the search ' ...
    'alone, which needs neither']);
end
end
