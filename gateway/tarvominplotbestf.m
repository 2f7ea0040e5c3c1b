function stop = tarvominplotbestf(x, optimValues, state)
% TARVOMINPLOTBESTF  Plot function of tarvomin: the best cost against the evaluations.
%
%   tarvomin(fun, lb, ub, 'PlotFcn', @tarvominplotbestf)
%
%   Draws the best cost found so far against the number of evaluations in
%   the current axes, a point after each subdomain cycle, and puts the
%   final cost in the title. With costs that are all positive, the cost
%   axis is logarithmic. It never stops the search.
%
%   Headless, draw into an invisible figure and save it:
%     figure('visible', 'off');
%     tarvomin(@(x) sum(x .^ 2), [-1 -1], [1 1], 'PlotFcn', @tarvominplotbestf);
%     print('-dpng', 'best_cost.png');   % '-dpngcairo' with gnuplot and no Ghostscript
%
%   See also tarvomin.
stop = false;
switch state
  case 'init'
    cla();
    line('XData', [], 'YData', [], 'Marker', '.', 'LineStyle', '-', ...
         'Tag', 'tarvominplotbestf');
    xlabel('evaluations');
    ylabel('best cost');
    title('tarvomin: best cost');
  case 'iter'
    best = findobj(gca(), 'Tag', 'tarvominplotbestf');
    if isempty(best)
      return;
    end
    xs = [get(best(1), 'XData'), optimValues.funccount];
    ys = [get(best(1), 'YData'), optimValues.fval];
    % The scale first: data below zero on a log axis would warn.
    if all(ys > 0 & isfinite(ys))
      set(gca(), 'YScale', 'log');
    else
      set(gca(), 'YScale', 'linear');
    end
    set(best(1), 'XData', xs, 'YData', ys);
  case 'done'
    title(sprintf('tarvomin: best cost %.6g after %d evaluations', optimValues.fval, ...
      optimValues.funccount));
end
end
