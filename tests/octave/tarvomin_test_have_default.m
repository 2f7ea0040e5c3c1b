function have = tarvomin_test_have_default()
% Whether this build runs tarvomin's default scheme (it needs NLopt), from
% what a call without HybridFcn does. When the build says what it must be
% (TARVOMEX_EXPECT_NLOPT, 1 or 0, set by CMake for its tests), the two must
% agree, so that a build meant to have the default never skips its tests.
have = tarvomin_test_runs('tarvomin:defaultUnavailable', 'MaxFunEvals', 40);
expected = getenv('TARVOMEX_EXPECT_NLOPT');
if ~isempty(expected)
  should = strcmp(expected, '1');
  assert(have == should, ['the build should %s the default scheme, but tarvomin %s it'], ...
    tarvomin_test_pick(should, 'run', 'refuse'), tarvomin_test_pick(have, 'runs', 'refuses'));
end
end
