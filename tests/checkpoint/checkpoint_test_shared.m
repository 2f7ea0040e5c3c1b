function checkpoint_test_shared(name, file)
% checkpoint_test_run(name, file) by a process that may find the file in
% use by another: its refusal is printed, "REFUSED <identifier> <message>",
% instead of ending the process with an error.
try
  checkpoint_test_run(name, file);
catch failure
  printf('REFUSED %s %s\n', failure.identifier, regexprep(failure.message, '\n', ' '));
end
end
