// What every entry checks at the host boundary, and how it reports a
// failure: one small set of predicates and one error call.
#ifndef TARVOMEX_GATEWAY_HOST_CHECKS_H
#define TARVOMEX_GATEWAY_HOST_CHECKS_H

#include "host_api.h"

bool is_real_double_array(const mxArray* array);
bool is_real_numeric_scalar(const mxArray* array);
bool is_function_handle(const mxArray* array);  // one handle, not an array of them

// Reports an error through the host; does not return. The message is a
// printf format.
[[noreturn]] void report_error(const char* identifier, const char* format, ...);

#endif
