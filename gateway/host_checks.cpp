#include "host_checks.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

bool is_real_double_array(const mxArray* array) {
    return mxIsDouble(array) && !mxIsComplex(array) && !mxIsSparse(array);
}

bool is_real_numeric_scalar(const mxArray* array) {
    return mxIsNumeric(array) && !mxIsComplex(array) && mxGetNumberOfElements(array) == 1;
}

bool is_function_handle(const mxArray* array) {
    return mxIsClass(array, "function_handle") && mxGetNumberOfElements(array) == 1;
}

void report_error(const char* identifier, const char* format, ...) {
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    mexErrMsgIdAndTxt(identifier, "%s", message);
    // The host's error call does not return; should a host ever come back
    // here, the call must still not go on.
    std::abort();
}
