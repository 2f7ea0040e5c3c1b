function kilobytes = tarvomex_test_peak_kilobytes()
% This process's peak resident memory so far (VmHWM), in kB.
text = fileread('/proc/self/status');
kilobytes = str2double(regexp(text, 'VmHWM:\s*(\d+)', 'tokens', 'once'){1});
end
