function fail(identifier, varargin)
% Octave's own functions begin their messages with their name; MATLAB puts
% "Error using tarvomin" in front by itself.
message = sprintf(varargin{:});
if exist('OCTAVE_VERSION', 'builtin')
  message = ['tarvomin: ' message];
end
error(struct('identifier', identifier, 'message', message));
end
