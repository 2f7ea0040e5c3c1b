// The least any MEX optimiser can cost: calls objective1 K times through
// mexCallMATLAB exactly as tarvomex's bridge does (the point copied into one
// reused N-by-1 input, each result read and destroyed), with no search
// around it.
//
//   total = call_floor(x, K)   % x an N-by-1 double column; total = sum of the K costs
#include <cstddef>
#include <cstring>

#include "mex.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs != 2 || !mxIsDouble(prhs[0]) || mxIsComplex(prhs[0])) {
        mexErrMsgIdAndTxt("call_floor:inputs", "call_floor(x, K) needs a real double x and a count K");
    }
    (void)nlhs;
    const std::size_t n = mxGetNumberOfElements(prhs[0]);
    const double* point = mxGetPr(prhs[0]);
    const long long count = static_cast<long long>(mxGetScalar(prhs[1]));

    mxArray* input = mxCreateDoubleMatrix(n, 1, mxREAL);
    double total = 0;
    for (long long k = 0; k < count; ++k) {
        std::memcpy(mxGetPr(input), point, n * sizeof(double));
        mxArray* result = nullptr;
        mexCallMATLAB(1, &result, 1, &input, "objective1");
        total += mxGetScalar(result);
        mxDestroyArray(result);
    }
    mxDestroyArray(input);
    plhs[0] = mxCreateDoubleScalar(total);
}
