function test_example_penalty(examples)
% examples/example_penalty.m must show what it says: a linear penalty lands
% on the solution (1, 1) once its weight is above 2/3 and not below it; a
% squared penalty stays outside by about 0.67 / weight.
run(fullfile(examples, 'example_penalty.m'));
forms = runs(:, 1);
weights = [runs{:, 2}]';
for k = 1:numel(weights)
  label = sprintf('%s penalty with weight %g', forms{k}, weights(k));
  if strcmp(forms{k}, 'linear') && weights(k) > 2 / 3
    assert(max(abs(points(k, :) - [1 1])) < 1e-4 && violations(k) < 1e-8, ...
      'the %s ended at %s (violation %g), not at (1, 1)', label, mat2str(points(k, :), 8), ...
      violations(k));
  elseif strcmp(forms{k}, 'linear')
    assert(violations(k) > 0.1, 'the %s ended inside the constraints at %s', label, ...
      mat2str(points(k, :), 8));
  else
    assert(abs(violations(k) * weights(k) / (2 / 3) - 1) < 0.1, ...
      'the %s left a violation of %g, not about %g', label, violations(k), (2 / 3) / weights(k));
  end
end
assert(any(strcmp(forms, 'squared')) && any(weights(strcmp(forms, 'linear')) < 2 / 3), ...
  'the example no longer shows both forms and weights on both sides of 2/3');
end
