#include "tarvomin_checkpoint.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "bridged_search.h"
#include "cost_bridge.h"
#include "error_ids.h"
#include "host_checks.h"
#include "search.h"
#include "tarvomin_inputs.h"
#include "tarvomin_progress.h"

namespace {

using Clock = std::chrono::steady_clock;

// The inputs after the search's own: how often to write, and the state to
// go on from.
enum ResumableSlot {
    RIN_INTERVAL,
    RIN_FIRST_DUE,
    RIN_WRITER,
    RIN_BYTES,
    RIN_COUNTS,
    RIN_RECORD_POINT,
    RESUMABLE_EXTRA_COUNT
};

enum ResumableOutputSlot {
    ROUT_BYTES = TARVOMIN_OUTPUT_COUNT,
    ROUT_COUNTS,
    ROUT_RECORD_POINT,
    RESUMABLE_OUTPUT_COUNT
};

// counts = [evaluations, cycles, has_record, record_cost]
constexpr std::size_t COUNT_VALUES = 4;

// Every input of the form by its place, for refusals of the last ones.
constexpr int FIRST_EXTRA = 1 + TARVOMIN_INPUT_COUNT;
const char* const RESUMABLE_NAMES[FIRST_EXTRA + RESUMABLE_EXTRA_COUNT] = {
    "form",                "fun",                  "lower bounds",      "upper bounds",
    "resolution",          "refinement cycles",    "subdomain cycles",  "seed",
    "objective limit",     "time limit",           "progress function", "progress each cycle",
    "display lines",       "evaluation limit",     "checkpoint interval",
    "first checkpoint due", "checkpoint writer",   "state bytes",       "state counts",
    "record point",
};

[[noreturn]] void reject_extra(int slot, const char* expected) {
    reject_private_input(RESUMABLE_NAMES, FIRST_EXTRA + slot, expected);
}

double seconds_input(const mxArray* array, int slot) {
    if (!is_real_numeric_scalar(array) || !(mxGetScalar(array) >= 0)) {
        reject_extra(slot, "a number of seconds, at least 0");
    }
    return mxGetScalar(array);
}

// The state of one cycle boundary: what the engine saves, and what the
// bridge keeps for the call (its count of evaluations and its record).
struct Boundary {
    std::vector<unsigned char> bytes;
    long long evaluations = 0;
    int cycles = 0;
    EvaluationRecord record = {false, 0, {}};
};

struct ExtraInputs {
    double interval;
    double first_due;
    const mxArray* writer;  // null for none
    bool resume;
    Boundary saved;
};

bool is_byte_value(double value) {
    return value >= 0 && value <= 255 && value == std::floor(value);
}

// The state to go on from, as tarvomin.m hands it back; its bytes are the
// engine's to judge. Malformed pieces can only come from a damaged file or
// a direct call.
void read_saved_state(const mxArray* prhs[], int dimension, ExtraInputs* extra) {
    const mxArray* bytes = prhs[RIN_BYTES];
    extra->resume = !mxIsEmpty(bytes);
    if (!extra->resume) return;
    if (!is_real_double_array(bytes)) reject_extra(RIN_BYTES, "byte values as doubles");
    const double* values = mxGetPr(bytes);
    const std::size_t size = mxGetNumberOfElements(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        if (!is_byte_value(values[i])) {
            reject_extra(RIN_BYTES, "whole numbers from 0 to 255");
        }
    }
    const mxArray* counts = prhs[RIN_COUNTS];
    if (!is_real_double_array(counts) || mxGetNumberOfElements(counts) != COUNT_VALUES) {
        reject_extra(RIN_COUNTS, "4 real doubles");
    }
    const double* count = mxGetPr(counts);
    if (!(count[0] >= 0 && count[0] < 9e15 && count[0] == std::floor(count[0])) ||
        !(count[1] >= 0 && count[1] <= 2147483647.0 && count[1] == std::floor(count[1])) ||
        !(count[2] == 0 || count[2] == 1)) {
        reject_extra(RIN_COUNTS, "[evaluations, cycles, has_record, record_cost]");
    }
    const mxArray* point = prhs[RIN_RECORD_POINT];
    const bool has_record = count[2] == 1;
    if (has_record && (!is_real_double_array(point) ||
                       mxGetNumberOfElements(point) != static_cast<std::size_t>(dimension))) {
        reject_extra(RIN_RECORD_POINT, "a real double array with one value per variable");
    }
    Boundary& saved = extra->saved;
    saved.bytes.assign(values, values + size);  // each value checked above
    saved.evaluations = static_cast<long long>(count[0]);
    saved.cycles = static_cast<int>(count[1]);
    saved.record.has_cost = has_record;
    saved.record.cost = count[3];
    if (has_record) saved.record.point.assign(mxGetPr(point), mxGetPr(point) + dimension);
}

void read_extra_inputs(const mxArray* prhs[], int dimension, ExtraInputs* extra) {
    extra->interval = seconds_input(prhs[RIN_INTERVAL], RIN_INTERVAL);
    extra->first_due = seconds_input(prhs[RIN_FIRST_DUE], RIN_FIRST_DUE);
    const mxArray* writer = prhs[RIN_WRITER];
    if (mxIsEmpty(writer)) {
        extra->writer = nullptr;
    } else if (is_function_handle(writer)) {
        extra->writer = writer;
    } else {
        reject_extra(RIN_WRITER, "a function handle or empty");
    }
    read_saved_state(prhs, dimension, extra);
}

// One search that keeps the state of its latest cycle boundary, and hands
// it to the writer when one is due. Its run is released before its context.
struct ResumableSearch {
    const TarvominInputs* inputs = nullptr;
    const ExtraInputs* extra = nullptr;
    ContextHandle context;
    SearchRun run = {};
    ProgressState progress = {};
    Clock::time_point next_write;
    bool at_boundary = false;  // latest holds a boundary of this call
    Boundary latest;
    ResumableSearch() = default;
    ResumableSearch(const ResumableSearch&) = delete;
    ResumableSearch& operator=(const ResumableSearch&) = delete;
    ~ResumableSearch() { run_end(&run); }
};

// Host arrays made for one call of the writer, destroyed however it ends.
class WriterArguments {
public:
    ~WriterArguments() {
        for (int i = 1; i < count_; ++i) mxDestroyArray(arrays_[i]);
    }
    void add(mxArray* array) { arrays_[count_++] = array; }
    mxArray** arrays() { return arrays_; }
    int count() const { return count_; }

private:
    mxArray* arrays_[6] = {};
    int count_ = 0;
};

mxArray* row_of_bytes(const std::vector<unsigned char>& bytes) {
    mxArray* array = mxCreateDoubleMatrix(1, bytes.size(), mxREAL);
    double* values = mxGetPr(array);
    for (std::size_t i = 0; i < bytes.size(); ++i) values[i] = bytes[i];
    return array;
}

mxArray* counts_of(const Boundary& boundary) {
    mxArray* array = mxCreateDoubleMatrix(1, COUNT_VALUES, mxREAL);
    double* values = mxGetPr(array);
    values[0] = static_cast<double>(boundary.evaluations);
    values[1] = boundary.cycles;
    values[2] = boundary.record.has_cost ? 1 : 0;
    values[3] = boundary.record.has_cost ? boundary.record.cost : 0;
    return array;
}

mxArray* record_point_of(const Boundary& boundary) {
    const std::vector<double>& point = boundary.record.point;
    if (!boundary.record.has_cost) return mxCreateDoubleMatrix(0, 0, mxREAL);
    mxArray* array = mxCreateDoubleMatrix(point.size(), 1, mxREAL);
    copy_vector(static_cast<int>(point.size()), point.data(), mxGetPr(array));
    return array;
}

void keep_boundary(ResumableSearch* search, int cycles) {
    Boundary& latest = search->latest;
    latest.bytes.resize(run_state_size(&search->run));
    std::size_t size = 0;
    search->at_boundary = !latest.bytes.empty() &&
                          run_save(&search->run, latest.bytes.data(), latest.bytes.size(), &size);
    latest.evaluations = bridge_state.evaluation_count;
    latest.cycles = cycles;
    latest.record = bridge_state.record;
}

void write_boundary(const ResumableSearch& search) {
    const CallBest best = call_best(*search.context, search.progress);
    WriterArguments arguments;
    arguments.add(const_cast<mxArray*>(search.extra->writer));
    arguments.add(row_of_bytes(search.latest.bytes));
    arguments.add(counts_of(search.latest));
    arguments.add(record_point_of(search.latest));
    arguments.add(create_point_array(*search.inputs, best.point));
    arguments.add(mxCreateDoubleScalar(best.cost));
    call_host_function(0, nullptr, arguments.count(), arguments.arrays(), "feval",
                       tarvomin_error_id::CHECKPOINT_UNWRITABLE);
}

// Points the context's hook data at the progress state for the progress
// hook, and back on leaving, also when an output function fails.
class HookDataFor {
public:
    HookDataFor(SearchContext* context, void* data)
        : context_(context), saved_(context->hook_data) {
        context->hook_data = data;
    }
    ~HookDataFor() { context_->hook_data = saved_; }
    HookDataFor(const HookDataFor&) = delete;
    HookDataFor& operator=(const HookDataFor&) = delete;

private:
    SearchContext* context_;
    void* saved_;
};

// The progress hook's work first (display, output functions, the time
// limit), then the boundary kept and, when due, written: a stop asked for
// here leaves a boundary the search goes on from.
int checkpoint_at_cycle_end(SearchContext* context, int cycles_completed) {
    auto* search = static_cast<ResumableSearch*>(context->hook_data);
    int stop = 0;
    {
        const HookDataFor for_progress(context, &search->progress);
        stop = progress_at_cycle_end(context, cycles_completed);
    }
    keep_boundary(search, cycles_completed);
    const Clock::time_point now = Clock::now();
    if (search->extra->writer != nullptr && search->at_boundary && !stop &&
        now >= search->next_write) {
        write_boundary(*search);
        search->next_write =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(search->extra->interval));
    }
    return stop;
}

// The saved state as a run standing at its boundary, or why it cannot be:
// the engine's own check, then that it is a search of these inputs.
const char* restore(const TarvominInputs& inputs, const ExtraInputs& extra,
                    ResumableSearch* search) {
    SearchContext* context = nullptr;
    int reason = RUN_STATE_GOOD;
    if (!run_restore(extra.saved.bytes.data(), extra.saved.bytes.size(), &context, &search->run,
                     &reason)) {
        return reason == RUN_STATE_NEWER
                   ? "its search state was written by a newer version of tarvomin"
                   : "its search state is damaged or is not one";
    }
    search->context.reset(context);
    const bool same_search = context->dimension == inputs.dimension &&
                             context->seed == inputs.seed &&
                             context->refinement_limit == inputs.refinement_limit &&
                             context->subdomain_limit == inputs.subdomain_limit &&
                             std::memcmp(search->run.initial_lower, inputs.lower_values,
                                         sizeof(double) * inputs.dimension) == 0 &&
                             std::memcmp(search->run.initial_upper, inputs.upper_values,
                                         sizeof(double) * inputs.dimension) == 0;
    if (!same_search) return "its search state belongs to another search";
    return nullptr;
}

void start_or_resume(const TarvominInputs& inputs, const ExtraInputs& extra,
                     ResumableSearch* search) {
    if (!extra.resume) {
        const SearchSettings settings = {inputs.dimension,        inputs.lower_values,
                                         inputs.upper_values,     inputs.resolution,
                                         inputs.refinement_limit, inputs.subdomain_limit,
                                         inputs.seed,             inputs.target_cost,
                                         checkpoint_at_cycle_end, search};
        search->context = create_search(settings);
        run_start(&search->run, search->context.get());
        return;
    }
    SearchContext* context = search->context.get();
    context->cost_function = cost_bridge;
    context->target_cost = inputs.target_cost;
    context->cycle_hook = checkpoint_at_cycle_end;
    context->hook_data = search;
    bridge_state.evaluation_count = extra.saved.evaluations;
    bridge_state.record = extra.saved.record;
    search->progress.cycles_completed = extra.saved.cycles;
    run_resume(&search->run);
}

// The search's batches, each point through the bridge as the search's own
// run evaluates them.
void run_batches(ResumableSearch* search) {
    SearchRun* run = &search->run;
    SearchContext* context = search->context.get();
    const auto n = static_cast<std::size_t>(context->dimension);
    while (const double* points = run_next_batch(run)) {
        for (int k = 0; k < run->batch_size; ++k) {
            run->costs[k] = cost_bridge(context, points + static_cast<std::size_t>(k) * n);
        }
        run_take_costs(run, run->costs);
    }
}

void fill_results(int nlhs, mxArray* plhs[], const ResumableSearch& search) {
    const CallBest best = call_best(*search.context, search.progress);
    plhs[TOUT_FVAL] = mxCreateDoubleScalar(best.cost);
    if (nlhs > TOUT_X) plhs[TOUT_X] = create_point_array(*search.inputs, best.point);
    if (nlhs > TOUT_FUNC_COUNT) {
        plhs[TOUT_FUNC_COUNT] =
            mxCreateDoubleScalar(static_cast<double>(bridge_state.evaluation_count));
    }
    if (nlhs > TOUT_ITERATIONS) {
        plhs[TOUT_ITERATIONS] = mxCreateDoubleScalar(search.progress.cycles_completed);
    }
    if (nlhs > TOUT_STOP_REASON) {
        plhs[TOUT_STOP_REASON] = mxCreateDoubleScalar(search.progress.reason);
    }
    const Boundary none;
    const Boundary& latest = search.at_boundary ? search.latest : none;
    if (nlhs > ROUT_BYTES) {
        plhs[ROUT_BYTES] =
            search.at_boundary ? row_of_bytes(latest.bytes) : mxCreateDoubleMatrix(0, 0, mxREAL);
    }
    if (nlhs > ROUT_COUNTS) {
        plhs[ROUT_COUNTS] =
            search.at_boundary ? counts_of(latest) : mxCreateDoubleMatrix(0, 0, mxREAL);
    }
    if (nlhs > ROUT_RECORD_POINT) plhs[ROUT_RECORD_POINT] = record_point_of(latest);
}


// Flushes part to disk and renames it over file; "" when done, or the
// failed step and the system's reason.
std::string put_in_place(const std::string& part, const std::string& file) {
#if defined(_WIN32)
    const int handle = _open(part.c_str(), _O_RDWR | _O_BINARY);
    if (handle < 0) return "cannot open " + part + ": " + std::strerror(errno);
    const bool flushed = _commit(handle) == 0;
    const int flush_error = errno;
    if (_close(handle) != 0 || !flushed) {
        return "cannot flush it to disk: " +
               std::string(std::strerror(flushed ? errno : flush_error));
    }
    if (!MoveFileExA(part.c_str(), file.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return "cannot rename " + part +
               " over it: " + system_reason(static_cast<int>(GetLastError()));
    }
    return "";
#else
    const int handle = open(part.c_str(), O_RDONLY);
    if (handle < 0) return "cannot open " + part + ": " + system_reason(errno);
    const bool flushed = fsync(handle) == 0;
    const int flush_error = errno;
    if (close(handle) != 0 || !flushed) {
        return "cannot flush it to disk: " + system_reason(flushed ? errno : flush_error);
    }
    if (std::rename(part.c_str(), file.c_str()) != 0) {
        return "cannot rename " + part + " over it: " + system_reason(errno);
    }
    // The rename itself lasts once the folder is flushed; a file system that
    // cannot flush a folder has the rename in place already.
    const std::size_t slash = file.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
    const int directory = open(folder.c_str(), O_RDONLY);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return "";
#endif
}

const char* const COMMIT_NAMES[3] = {"form", "written file", "checkpoint file"};

}  // namespace

std::string text_of(const mxArray* array) {
    std::vector<char> text(mxGetNumberOfElements(array) + 1);
    mxGetString(array, text.data(), text.size());
    return text.data();
}

std::string system_reason(int code) {
#if defined(_WIN32)
    char text[256] = {};
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(code), 0, text, sizeof text, nullptr) == 0) {
        return "system error " + std::to_string(code);
    }
    std::string reason = text;
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason;
#else
    return std::strerror(code);
#endif
}

bool is_resumable_call(int nrhs, const mxArray* prhs[]) { return is_call_form(nrhs, prhs, "resumable"); }

void run_resumable_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs != 1 + TARVOMIN_INPUT_COUNT + RESUMABLE_EXTRA_COUNT || nlhs > RESUMABLE_OUTPUT_COUNT) {
        report_error(tarvomin_error_id::PRIVATE_INPUTS,
                     "tarvomin_mex is tarvomin's own: call tarvomin instead (it takes %d inputs "
                     "in its resumable form and gives at most %d results)",
                     1 + TARVOMIN_INPUT_COUNT + RESUMABLE_EXTRA_COUNT, RESUMABLE_OUTPUT_COUNT);
    }
    TarvominInputs inputs;
    read_tarvomin_inputs(nlhs > TARVOMIN_OUTPUT_COUNT ? TARVOMIN_OUTPUT_COUNT : nlhs,
                         TARVOMIN_INPUT_COUNT, prhs + 1, &inputs);
    // A refusal is raised once the search's own arrays and the saved
    // state's copy are released.
    ExtraInputs extra;
    read_extra_inputs(prhs + 1 + TARVOMIN_INPUT_COUNT, inputs.dimension, &extra);
    const char* refusal = nullptr;
    bool done = true;
    {
        ResumableSearch search;
        search.inputs = &inputs;
        search.extra = &extra;
        search.progress = progress_start(inputs);
        search.next_write =
            search.progress.start + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(extra.first_due));
        if (extra.resume) refusal = restore(inputs, extra, &search);
        if (refusal == nullptr) {
            const PointShape shape = {mxGetNumberOfDimensions(inputs.lower),
                                      mxGetDimensions(inputs.lower)};
            done = run_with_bridge(search_target(inputs, search.progress), shape, [&] {
                try {
                    start_or_resume(inputs, extra, &search);
                    run_batches(&search);
                } catch (const SearchCutShort&) {
                    // The engine has unwound; the bridge's record is the result.
                }
                progress_finish(&search.progress, *search.context);
                fill_results(nlhs, plhs, search);
            });
        }
    }
    extra.saved = Boundary();
    if (refusal != nullptr) report_error(tarvomin_error_id::BAD_CHECKPOINT, "%s", refusal);
    if (!done) raise_pending_error();
}

bool is_commit_call(int nrhs, const mxArray* prhs[]) { return is_call_form(nrhs, prhs, "commit"); }

void run_commit_call(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    if (nrhs != 3 || nlhs > 0) {
        report_error(tarvomin_error_id::PRIVATE_INPUTS,
                     "tarvomin_mex is tarvomin's own: call tarvomin instead (it takes 3 inputs "
                     "in its commit form and gives no result)");
    }
    for (int slot = 1; slot <= 2; ++slot) {
        if (!mxIsClass(prhs[slot], "char") || mxGetM(prhs[slot]) > 1) {
            reject_private_input(COMMIT_NAMES, slot, "a file name, a char row");
        }
    }
    std::string failure;
    {
        const std::string part = text_of(prhs[1]);
        const std::string file = text_of(prhs[2]);
        failure = put_in_place(part, file);
        if (!failure.empty()) {
            failure = "cannot write the checkpoint file '" + file + "': " + failure;
        }
    }
    if (!failure.empty()) {
        // The host's error call may not return through this frame: the text
        // outlives it in a buffer of its own.
        static char message[1024];
        std::snprintf(message, sizeof message, "%s", failure.c_str());
        failure.clear();
        failure.shrink_to_fit();
        report_error(tarvomin_error_id::CHECKPOINT_UNWRITABLE, "%s", message);
    }
}
