function install_package(tarball, prefix, out_file)
% Installs the Octave package as a user would, with pkg install, into a
% prefix of the benchmark's own (the user's package lists stay untouched),
% and writes the folder that holds its MEX files to out_file.
packages = fullfile(prefix, 'packages');
pkg('prefix', packages, packages);
pkg('local_list', fullfile(prefix, 'local_packages'));
pkg('global_list', fullfile(prefix, 'global_packages'));
pkg('install', '-local', tarball);
installed = pkg('list');
folder = installed{1}.dir;
if ~exist(fullfile(folder, 'tarvomex.mex'), 'file')
  error('bench:package', 'the installed package has no tarvomex.mex in %s', folder);
end
fid = fopen(out_file, 'w');
fprintf(fid, '%s\n', folder);
fclose(fid);
end
