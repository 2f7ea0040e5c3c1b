function trouble = first_worker_failure(results, task)
% What the first failed result of parcellfun's workers, in order, means, as
% it would one task after another: a genuine error of fun is raised; what
% could not run in a worker is returned as the cause ('' when none failed).
% task says what a worker was given to do, for the cause's text.
trouble = '';
for k = 1:numel(results)
  result = results{k};
  if ~isstruct(result)
    trouble = sprintf('a worker could not %s (parcellfun reported a failure)', task);
    return;
  end
  if isempty(result.error)
    continue;
  end
  if is_missing_in_worker(result.error)
    trouble = sprintf(['the workers cannot run fun (%s): it calls a function that exists in this ' ...
      'session only, such as a subfunction of your file called from an anonymous function, or a ' ...
      'function defined at the prompt'], result.error.message);
    return;
  end
  rethrow(result.error);
end
end
