function record = phase_record(method, funccount, iterations, fval)
% One element of output.phases, as a phase leaves it: fvalAfter its own
% best cost; scheme_report makes fvalBefore and fvalAfter the call's best
% before and after it. (No clock time: output is the same, bit for bit, for
% the same call, resumed or not.)
record = struct('method', method, 'funcCount', funccount, 'iterations', iterations, ...
  'fvalBefore', NaN, 'fvalAfter', fval);
end
