function bytes = tarvomex_test_read_bytes(file)
% The whole file as a column of uint8.
handle = fopen(file, 'r');
assert(handle >= 0, 'cannot open %s', file);
bytes = fread(handle, Inf, 'uint8=>uint8');
fclose(handle);
end
