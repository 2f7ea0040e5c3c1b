// Octave's door to the noiseless suite (noiseless.h):
//
//   noiseless_mex('select', function, instance, dimension, budget)
//   f = noiseless_mex(x)              the cost of x, counted and recorded
//   f = noiseless_mex('value', x)     the cost of x, not counted
//   [at, best] = noiseless_mex('record')   where the best f - fopt fell
//   n = noiseless_mex('evaluations')
//   [fopt, xopt] = noiseless_mex('optimum')
//
// The cost path comes first and checks little more than its input's size:
// it is called some ten million times in a full run.
#include <cmath>
#include <string>

#include "mex.h"
#include "noiseless.h"

namespace {

// A whole number that fits the C interface's int and long alike.
double whole_input(const mxArray* a, const char* name) {
  if (!mxIsDouble(a) || mxIsComplex(a) || mxGetNumberOfElements(a) != 1)
    mexErrMsgIdAndTxt("tarvomex:noiselessBadInput", "%s must be a real double scalar", name);
  const double v = mxGetScalar(a);
  if (!(v >= 0.0 && v <= 2e9) || v != std::floor(v))
    mexErrMsgIdAndTxt("tarvomex:noiselessBadInput", "%s must be a whole number from 0 to 2e9",
                      name);
  return v;
}

const double* point_input(const mxArray* a) {
  if (!mxIsDouble(a) || mxIsComplex(a) || mxIsSparse(a) ||
      static_cast<int>(mxGetNumberOfElements(a)) != noiseless_dimension())
    mexErrMsgIdAndTxt("tarvomex:noiselessBadInput",
                      "x must be a real double array of %d values (the selected problem's dimension)",
                      noiseless_dimension());
  return mxGetPr(a);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs == 1 && mxIsDouble(prhs[0])) {
    if (noiseless_dimension() < 2)
      mexErrMsgIdAndTxt("tarvomex:noiselessNoProblem", "select a problem first");
    plhs[0] = mxCreateDoubleScalar(noiseless_evaluate(point_input(prhs[0])));
    return;
  }
  if (nrhs < 1 || !mxIsChar(prhs[0]))
    mexErrMsgIdAndTxt("tarvomex:noiselessBadInput", "the first input is x or a command");
  char* text = mxArrayToString(prhs[0]);
  const std::string command = text ? text : "";
  mxFree(text);
  if (command == "select") {
    if (nrhs != 5) mexErrMsgIdAndTxt("tarvomex:noiselessBadInput", "select needs 4 numbers");
    const double f = whole_input(prhs[1], "function"), i = whole_input(prhs[2], "instance"),
                 d = whole_input(prhs[3], "dimension"), b = whole_input(prhs[4], "budget");
    if (noiseless_select(static_cast<int>(f), static_cast<int>(i), static_cast<int>(d), static_cast<long>(b)) != 0)
      mexErrMsgIdAndTxt("tarvomex:noiselessBadInput", "no function %g, instance %g, dimension %g",
                        f, i, d);
  } else if (command == "value") {
    if (nrhs != 2 || noiseless_dimension() < 2)
      mexErrMsgIdAndTxt("tarvomex:noiselessBadInput", "value needs x after a select");
    plhs[0] = mxCreateDoubleScalar(noiseless_value(point_input(prhs[1])));
  } else if (command == "record") {
    const long n = noiseless_record_length();
    plhs[0] = mxCreateDoubleMatrix(n, 1, mxREAL);
    mxArray* best = mxCreateDoubleMatrix(n, 1, mxREAL);
    if (n > 0) noiseless_record(mxGetPr(plhs[0]), mxGetPr(best));
    if (nlhs > 1) plhs[1] = best; else mxDestroyArray(best);
  } else if (command == "evaluations") {
    plhs[0] = mxCreateDoubleScalar(static_cast<double>(noiseless_evaluations()));
  } else if (command == "optimum") {
    const int d = noiseless_dimension();
    plhs[0] = mxCreateDoubleScalar(noiseless_fopt());
    mxArray* x = mxCreateDoubleMatrix(d > 0 ? d : 0, 1, mxREAL);
    if (d > 0) noiseless_xopt(mxGetPr(x));
    if (nlhs > 1) plhs[1] = x; else mxDestroyArray(x);
  } else {
    mexErrMsgIdAndTxt("tarvomex:noiselessBadInput", "unknown command '%s'", command.c_str());
  }
}
