function values = progress_values(funccount, fval, iteration, boxwidth)
values = struct('funccount', funccount, 'fval', fval, 'iteration', iteration, ...
                'boxwidth', boxwidth);
end
