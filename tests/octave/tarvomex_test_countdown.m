function f = tarvomex_test_countdown(~)
% 100 minus the number of objective1 calls so far: every evaluation is a
% new best, whatever point the search draws.
record = tarvomex_test_record();
f = 100 - record.calls;
end
