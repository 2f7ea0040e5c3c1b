// Stand-in host for unit tests: the host interface the gateway uses,
// implemented in-process. Tests drive it through standin_host.h.
#ifndef TARVOMEX_STANDIN_MEX_H
#define TARVOMEX_STANDIN_MEX_H

#include <cstddef>

typedef struct standin_array mxArray;
typedef std::size_t mwSize;
typedef std::size_t mwIndex;
typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;
typedef enum { mxUNKNOWN_CLASS = 0, mxDOUBLE_CLASS = 6 } mxClassID;

double* mxGetPr(const mxArray* array);
std::size_t mxGetM(const mxArray* array);
std::size_t mxGetN(const mxArray* array);
std::size_t mxGetNumberOfElements(const mxArray* array);
double mxGetScalar(const mxArray* array);
bool mxIsDouble(const mxArray* array);
bool mxIsComplex(const mxArray* array);
bool mxIsSparse(const mxArray* array);
bool mxIsNumeric(const mxArray* array);
bool mxIsEmpty(const mxArray* array);
const char* mxGetClassName(const mxArray* array);
bool mxIsClass(const mxArray* array, const char* class_name);
bool mxIsLogical(const mxArray* array);
mwSize mxGetNumberOfDimensions(const mxArray* array);
const mwSize* mxGetDimensions(const mxArray* array);
mxArray* mxCreateDoubleMatrix(mwSize rows, mwSize columns, mxComplexity complexity);
mxArray* mxCreateNumericArray(mwSize dimension_count, const mwSize* dimensions, mxClassID class_id,
                              mxComplexity complexity);
mxArray* mxCreateDoubleScalar(double value);
mxArray* mxCreateLogicalScalar(bool value);
mxArray* mxCreateString(const char* text);
// The text of a char array into buffer (at most length - 1 chars and a
// terminating zero); 1 when the array is no char array or the text is cut.
int mxGetString(const mxArray* array, char* buffer, mwSize length);
void mxDestroyArray(mxArray* array);

int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name);
void mexErrMsgTxt(const char* message);
void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...);

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

#endif
