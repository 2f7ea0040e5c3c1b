function print_cycle_header()
fprintf('%10s %12s %16s %11s\n', 'cycle', 'f-count', 'best f(x)', 'box width');
flush_output();
end
