function have = tarvomin_test_have_nlopt()
% Whether tarvomin's MEX has NLopt, from what tarvomin does with HybridFcn
% 'bobyqa'. When the build says what it must be (TARVOMEX_EXPECT_NLOPT, 1
% or 0, set by CMake for its tests), the two must agree, so that a build
% meant to have NLopt never skips its tests.
try
  tarvomin(@(x) 0, 0, 1, 'HybridFcn', 'bobyqa', 'MaxFunEvals', 4, 'Display', 'off');
  have = true;
catch failure
  if ~strcmp(failure.identifier, 'tarvomin:hybridUnavailable')
    rethrow(failure);
  end
  have = false;
end
expected = getenv('TARVOMEX_EXPECT_NLOPT');
if ~isempty(expected)
  assert(have == strcmp(expected, '1'), ['the build was configured %s NLopt, but tarvomin''s ' ...
    'MEX is %s it'], ifelse_text(strcmp(expected, '1'), 'with', 'without'), ...
    ifelse_text(have, 'built with', 'built without'));
end
end

function text = ifelse_text(condition, yes, no)
if condition
  text = yes;
else
  text = no;
end
end
