% TARVOMEX  Minimise objective1 over a box (help text to come).
