// The standard noiseless suite of 24 black-box test functions, written from
// their published definitions, with our own instance generator, and the
// record of one run: every evaluation counted, the best f - fopt kept each
// time it falls, up to the run's budget.
//
// One C interface, compiled into the Octave MEX (noiseless_mex.cpp) and the
// shared library that the Python peers load, so that every method minimises
// the same doubles; the benchmark checks that both give the same bits.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Makes function (1-24), instance (1...) in dimension (2...) the current
// problem and starts a run of budget evaluations. 0 on success, -1 for an
// unknown function, dimension or instance.
int noiseless_select(int function, int instance, int dimension, long budget);

// The cost of x (dimension values) on the current problem, counted and
// recorded in the run.
double noiseless_evaluate(const double* x);

// The cost of x, neither counted nor recorded (for the checks).
double noiseless_value(const double* x);

// The current problem: its dimension, fopt and the point where it is reached.
int noiseless_dimension(void);
double noiseless_fopt(void);
void noiseless_xopt(double* x);

// The run: evaluations made (past the budget too), and the points where the
// best f - fopt fell within the budget: evaluation numbers and values.
long noiseless_evaluations(void);
long noiseless_record_length(void);
void noiseless_record(double* evaluations, double* best);

#ifdef __cplusplus
}
#endif
