function yes = is_missing_in_worker(failure)
% A function that a parallel worker cannot find: a name called from an
% anonymous function, or a handle straight to a function defined at the
% prompt.
yes = any(strcmp(failure.identifier, {'Octave:undefined-function', 'MATLAB:UndefinedFunction'})) || ...
  (isempty(failure.identifier) && ...
   strncmp(failure.message, 'invalid function handle, unable to find function', 48));
end
