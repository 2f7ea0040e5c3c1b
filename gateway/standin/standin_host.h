// Controls of the stand-in host for tests: arrays of any class and shape,
// host functions registered by name, errors as exceptions, and a count of
// live arrays so that a test can tell whether anything leaked.
#ifndef TARVOMEX_STANDIN_HOST_H
#define TARVOMEX_STANDIN_HOST_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "mex.h"

namespace standin {

// The host's error call, and an error raised inside a host function.
struct HostError {
    std::string identifier;
    std::string message;
};

// An interrupt (Ctrl-C) inside a host function: like the real hosts, it is
// not trapped and unwinds the gateway.
struct Interrupt {};

using HostFunction = std::function<void(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[])>;

void register_function(const std::string& name, HostFunction function);
void clear_functions();

// "double", "single", "int32", "logical", "char", "cell" or "struct".
mxArray* create_array(const std::string& class_name, std::size_t rows, std::size_t columns,
                      const std::vector<double>& values = {}, bool complex = false,
                      bool sparse = false);
// An array of the given dimensions (at least two; a shorter list is padded
// with ones), its values in column-major order.
mxArray* create_shaped(const std::string& class_name, const std::vector<mwSize>& dimensions,
                       const std::vector<double>& values = {}, bool complex = false);
mxArray* create_matrix(std::size_t rows, std::size_t columns, const std::vector<double>& values);
mxArray* create_scalar(double value);
mxArray* create_string(const std::string& text);
// A function handle: feval of it calls the registered function of that name.
mxArray* create_handle(const std::string& function_name);
// The text of a char array.
std::string text_of(const mxArray* array);

std::size_t live_arrays();
// Destroys of arrays that were not live (double or foreign destroys).
std::size_t invalid_destroys();
bool is_live(const mxArray* array);
// Forgets every array and resets the counters.
void reset();

}  // namespace standin

#endif
