function study_leave_scratch(scratch, back)
% Back to where a study started, its scratch folder of variants removed.
cd(back);
confirm_recursive_rmdir(false, 'local');
rmdir(scratch, 's');
end
