function lock = lock_file_of(file)
% The lock beside a checkpoint file, which its writer holds.
lock = [file '.lock'];
end
