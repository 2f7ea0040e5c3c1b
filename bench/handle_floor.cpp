// The least any MEX optimiser that takes a function handle can cost: calls
// fun K times through mexCallMATLAB(..., "feval") exactly as tarvomin's
// bridge does (the point copied into one reused input of x's shape, each
// result read and destroyed), with no search around it.
//
//   total = handle_floor(fun, x, K)   % x a real double array; total = sum of the K costs
#include <cstddef>
#include <cstring>

#include "mex.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs != 3 || !mxIsClass(prhs[0], "function_handle") || !mxIsDouble(prhs[1]) ||
        mxIsComplex(prhs[1])) {
        mexErrMsgIdAndTxt("handle_floor:inputs",
                          "handle_floor(fun, x, K) needs a function handle, a real double x "
                          "and a count K");
    }
    (void)nlhs;
    const std::size_t n = mxGetNumberOfElements(prhs[1]);
    const double* point = mxGetPr(prhs[1]);
    const long long count = static_cast<long long>(mxGetScalar(prhs[2]));

    mxArray* input = mxCreateNumericArray(mxGetNumberOfDimensions(prhs[1]),
                                          mxGetDimensions(prhs[1]), mxDOUBLE_CLASS, mxREAL);
    mxArray* arguments[2] = {const_cast<mxArray*>(prhs[0]), input};
    double total = 0;
    for (long long k = 0; k < count; ++k) {
        std::memcpy(mxGetPr(input), point, n * sizeof(double));
        mxArray* result = nullptr;
        mexCallMATLAB(1, &result, 2, arguments, "feval");
        total += mxGetScalar(result);
        mxDestroyArray(result);
    }
    mxDestroyArray(input);
    plhs[0] = mxCreateDoubleScalar(total);
}
