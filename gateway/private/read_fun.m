function fun = read_fun(fun)
% A handle, or the name of a function as a char row.
if isa(fun, 'function_handle') && isscalar(fun)
  if is_missing_function(fun)
    fail('tarvomin:badFun', 'fun @%s names no function that can be found', func2str(fun));
  end
  return;
end
if ischar(fun) && (isrow(fun) || isempty(fun))
  if isempty(fun) || ~is_function_name(fun) || ~names_function(fun)
    fail('tarvomin:badFun', 'fun ''%s'' names no function that can be found', fun);
  end
  fun = str2func(fun);
  return;
end
fail('tarvomin:badFun', 'fun must be a function handle or the name of a function, not %s', ...
  describe(fun));
end

function yes = is_function_name(name)
% A plain function name, not a file name (with its extension, exist would
% find the file, but no handle can be made of it).
yes = isvarname(name);
end

function found = names_function(name)
% exist's codes of function files, MEX files, built-ins, P-files and
% command-line functions.
found = any(exist(name) == [2 3 5 6 103]); %#ok<EXIST>
end

function missing = is_missing_function(handle)
% A handle to a function by name (not an anonymous function, a subfunction
% or a method, which exist cannot see from here) whose name nothing answers
% to: it would fail at the first evaluation without an identifier.
about = functions(handle);
name = func2str(handle);
if strncmp(name, '@', 1)
  name = name(2:end);
end
missing = strcmp(about.type, 'simple') && isempty(about.file) && isvarname(name) && ...
  ~names_function(name);
end
