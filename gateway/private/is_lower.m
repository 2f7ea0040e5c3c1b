function yes = is_lower(cost, than)
% Whether cost improves on than, as every phase keeps its best: NaN is
% lower than nothing and anything else is lower than NaN; -Inf is the
% lowest cost there is.
yes = cost < than || (isnan(than) && ~isnan(cost));
end
