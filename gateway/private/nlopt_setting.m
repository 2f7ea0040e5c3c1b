function value = nlopt_setting(method, column)
table = NLOPT_SETTINGS();
value = table{strcmp(table(:, 1), method), column};
end
