function raise_as_tarvomin(failure)
% The MEX's own errors carry its name, which is tarvomin's business; an
% error of fun or of an output function passes on untouched.
prefix = 'tarvomin_mex: ';
if strncmp(failure.identifier, 'tarvomin:', 9) && strncmp(failure.message, prefix, numel(prefix))
  fail(failure.identifier, '%s', failure.message(numel(prefix) + 1:end));
end
rethrow(failure);
end
