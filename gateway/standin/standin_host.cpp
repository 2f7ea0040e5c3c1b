/*
 * Runs an in-process host for unit tests, in which arrays are heap structs and host functions are
 * C++ callables looked up by name. New arrays are entered in one live set and mxDestroyArray takes
 * them out, so a test can read leaks from live_arrays and repeated frees from invalid_destroys. A
 * test registers its functions before the code under test reaches them through mexCallMATLAB.
 * Errors leave as a thrown HostError, which unwinds the caller's frames. All this state is global:
 * reset clears the arrays and the counter, while registered functions stay until clear_functions.
 */
#include "standin_host.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

// The creators keep real at rows * columns values, where columns is the product of all dimensions
// after the first. Values of every class are held as doubles, and class_name alone tells the
// classes apart.
struct standin_array {
    std::string class_name;
    std::size_t rows;
    std::size_t columns;
    bool complex;
    bool sparse;
    std::vector<double> real;
    std::string text;  // char arrays; the function name of a function handle
    std::vector<mwSize> dimensions;  // rows, columns and any further ones
};

namespace standin {
namespace {

std::set<const mxArray*> live;
std::size_t bad_destroys = 0;
std::map<std::string, HostFunction> functions;

const std::set<std::string> NUMERIC_CLASSES = {"double", "single", "int8",  "int16",
                                               "int32",  "int64",  "uint8", "uint16",
                                               "uint32", "uint64"};

// Fills in a two-dimensional shape when none is set, so mxGetDimensions has at least two entries
// to point at.
mxArray* track(mxArray* array) {
    if (array->dimensions.empty()) array->dimensions = {array->rows, array->columns};
    live.insert(array);
    return array;
}

// A host function call. A missing function and an error inside one unwind
// the caller as the host's error, as in Octave. feval of a function handle
// calls the function the handle names with the remaining inputs.
void call_function(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name) {
    // Outputs start as null, so a function that sets none is seen by the bridge as having returned
    // no value.
    for (int i = 0; i < nlhs; ++i) plhs[i] = nullptr;
    // The handle is dropped from the inputs: feval with a handle to f and one point (nrhs 2)
    // becomes a call of f with nrhs 1. Without a handle in front, "feval" is looked up like any
    // other name.
    if (std::strcmp(name, "feval") == 0 && nrhs > 0 && prhs[0]->class_name == "function_handle") {
        call_function(nlhs, plhs, nrhs - 1, prhs + 1, prhs[0]->text.c_str());
        return;
    }
    auto found = functions.find(name);
    if (found == functions.end()) {
        throw HostError{"Octave:undefined-function",
                        std::string("feval: function '") + name + "' not found"};
    }
    found->second(nlhs, plhs, nrhs, prhs);
}

}  // namespace

void register_function(const std::string& name, HostFunction function) {
    functions[name] = std::move(function);
}

void clear_functions() { functions.clear(); }

mxArray* create_array(const std::string& class_name, std::size_t rows, std::size_t columns,
                      const std::vector<double>& values, bool complex, bool sparse) {
    auto* array = new standin_array{class_name, rows, columns, complex, sparse, values, {}, {}};
    // Pads with zeros or cuts to the shape: a 2-by-3 array given two values ends with four zeros,
    // and one given none is all zeros.
    array->real.resize(rows * columns, 0.0);
    return track(array);
}

mxArray* create_shaped(const std::string& class_name, const std::vector<mwSize>& dimensions,
                       const std::vector<double>& values, bool complex) {
    std::vector<mwSize> shape = dimensions;
    while (shape.size() < 2) shape.push_back(1);
    // Further dimensions fold into the columns, as mxGetN reports them: 2-by-3-by-4 gives 2 rows
    // and 12 columns, and a lone 5 gives 5-by-1.
    mwSize columns = 1;
    for (std::size_t i = 1; i < shape.size(); ++i) columns *= shape[i];
    mxArray* array = create_array(class_name, shape[0], columns, values, complex);
    // Replaces the folded two-dimensional shape that track filled in, here 2-by-12, with the full
    // one.
    array->dimensions = shape;
    return array;
}

mxArray* create_matrix(std::size_t rows, std::size_t columns, const std::vector<double>& values) {
    return create_array("double", rows, columns, values);
}

mxArray* create_scalar(double value) { return create_matrix(1, 1, {value}); }

mxArray* create_string(const std::string& text) {
    // Empty text makes a 0-by-0 array, other text a single row. The characters live only in text;
    // real holds zeros.
    mxArray* array = create_array("char", text.empty() ? 0 : 1, text.size());
    array->text = text;
    return array;
}

mxArray* create_handle(const std::string& function_name) {
    mxArray* array = create_array("function_handle", 1, 1);
    array->text = function_name;
    return array;
}

std::string text_of(const mxArray* array) { return array->text; }

std::size_t live_arrays() { return live.size(); }
std::size_t invalid_destroys() { return bad_destroys; }
bool is_live(const mxArray* array) { return live.count(array) != 0; }

void reset() {
    // Frees whatever a test left behind, so array pointers kept from before are dangling
    // afterwards.
    for (const mxArray* array : live) delete array;
    live.clear();
    bad_destroys = 0;
}

}  // namespace standin

using standin::is_live;

double* mxGetPr(const mxArray* array) {
    // Null for every class but double, which is why the bridge converts a vectorised result before
    // it reads the costs through this pointer.
    if (array->class_name != "double" || array->real.empty()) return nullptr;
    return const_cast<double*>(array->real.data());
}

std::size_t mxGetM(const mxArray* array) { return array->rows; }
std::size_t mxGetN(const mxArray* array) { return array->columns; }
std::size_t mxGetNumberOfElements(const mxArray* array) { return array->rows * array->columns; }

// Works for any class, unlike mxGetPr, so a single or integer cost can be read without conversion.
double mxGetScalar(const mxArray* array) {
    return array->real.empty() ? 0.0 : array->real.front();
}

bool mxIsDouble(const mxArray* array) { return array->class_name == "double"; }
bool mxIsComplex(const mxArray* array) { return array->complex; }
bool mxIsSparse(const mxArray* array) { return array->sparse; }
// Logical and char arrays are not numeric, so the bridge refuses them as costs.
bool mxIsNumeric(const mxArray* array) {
    return standin::NUMERIC_CLASSES.count(array->class_name) != 0;
}
bool mxIsEmpty(const mxArray* array) { return mxGetNumberOfElements(array) == 0; }
const char* mxGetClassName(const mxArray* array) { return array->class_name.c_str(); }
bool mxIsClass(const mxArray* array, const char* class_name) {
    return array->class_name == class_name;
}
bool mxIsLogical(const mxArray* array) { return array->class_name == "logical"; }
mwSize mxGetNumberOfDimensions(const mxArray* array) { return array->dimensions.size(); }
const mwSize* mxGetDimensions(const mxArray* array) { return array->dimensions.data(); }

mxArray* mxCreateDoubleMatrix(mwSize rows, mwSize columns, mxComplexity complexity) {
    return standin::create_array("double", rows, columns, {}, complexity == mxCOMPLEX);
}

mxArray* mxCreateNumericArray(mwSize dimension_count, const mwSize* dimensions, mxClassID class_id,
                              mxComplexity complexity) {
    return standin::create_shaped(class_id == mxDOUBLE_CLASS ? "double" : "unknown",
                                  std::vector<mwSize>(dimensions, dimensions + dimension_count),
                                  {}, complexity == mxCOMPLEX);
}

mxArray* mxCreateDoubleScalar(double value) { return standin::create_scalar(value); }

mxArray* mxCreateLogicalScalar(bool value) {
    return standin::create_array("logical", 1, 1, {value ? 1.0 : 0.0});
}

mxArray* mxCreateString(const char* text) { return standin::create_string(text); }

int mxGetString(const mxArray* array, char* buffer, mwSize length) {
    if (length == 0) return 1;
    buffer[0] = 0;
    if (array->class_name != "char") return 1;
    // One place is kept for the terminating zero: with length 5, "abcdef" is copied as "abcd" and
    // gives 1, while "abcd" fits and gives 0.
    const std::size_t count = std::min<std::size_t>(array->text.size(), length - 1);
    std::memcpy(buffer, array->text.data(), count);
    buffer[count] = 0;
    return count < array->text.size() ? 1 : 0;
}

void mxDestroyArray(mxArray* array) {
    if (array == nullptr) return;
    // Looks up the address without reading through it, so an array already freed is counted
    // instead of being deleted twice.
    if (!is_live(array)) {
        ++standin::bad_destroys;
        return;
    }
    standin::live.erase(array);
    delete array;
}

int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name) {
    standin::call_function(nlhs, plhs, nrhs, prhs, name);
    // Reached only on success, since a failing call leaves by exception rather than by a status.
    return 0;
}

void mexErrMsgTxt(const char* message) { throw standin::HostError{"", message}; }

void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...) {
    char message[2048];
    va_list arguments;
    va_start(arguments, format);
    // Formats before throwing, because the arguments must be released with va_end first; text
    // beyond 2047 characters is cut.
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    throw standin::HostError{identifier, message};
}
