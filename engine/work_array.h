// Zero-filled engine arrays, with exhausted memory ending the process.
#ifndef TARVOMEX_ENGINE_WORK_ARRAY_H
#define TARVOMEX_ENGINE_WORK_ARRAY_H

#include <cstddef>

// calloc of count elements; a zero count still yields a distinct block so
// that a null pointer always means exhausted memory.
void* allocate_zeroed(std::size_t count, std::size_t size);

inline double* allocate_doubles(std::size_t count) {
    return static_cast<double*>(allocate_zeroed(count, sizeof(double)));
}

// A stage's work array: allocated on entry and freed on exit, also when a
// cost function's exception unwinds through the stage.
class WorkArray {
public:
    explicit WorkArray(std::size_t count) : data_(allocate_doubles(count)) {}
    ~WorkArray();
    WorkArray(const WorkArray&) = delete;
    WorkArray& operator=(const WorkArray&) = delete;
    double* data() const { return data_; }

private:
    double* data_;
};

#endif
