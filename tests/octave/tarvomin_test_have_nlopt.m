function have = tarvomin_test_have_nlopt()
% Whether tarvomin's MEX has NLopt, from what tarvomin does with HybridFcn
% 'bobyqa'. When the build says what it must be (TARVOMEX_EXPECT_NLOPT, 1
% or 0, set by CMake for its tests), the two must agree, so that a build
% meant to have NLopt never skips its tests.
have = tarvomin_test_runs('tarvomin:hybridUnavailable', 'HybridFcn', 'bobyqa', 'MaxFunEvals', 4);
expected = getenv('TARVOMEX_EXPECT_NLOPT');
if ~isempty(expected)
  assert(have == strcmp(expected, '1'), ['the build was configured %s NLopt, but tarvomin''s ' ...
    'MEX is %s it'], tarvomin_test_pick(strcmp(expected, '1'), 'with', 'without'), ...
    tarvomin_test_pick(have, 'built with', 'built without'));
end
end

