function tarvomex_test_remove_folder(folder)
% Takes a test's scratch folder off the path and deletes it, if it is there.
if any(strcmp(strsplit(path(), pathsep()), folder))
  rmpath(folder);
end
if exist(folder, 'dir')
  confirm_recursive_rmdir(false, 'local');
  rmdir(folder, 's');
end
end
