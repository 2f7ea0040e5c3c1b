function f = objective1(x)
% tarvomex's side of the same-search comparison: records the point and
% returns the cost of the problem chosen with tarvomin_test_log('start', ...).
f = tarvomin_test_log('objective1', x);
end
