// tarvomin_mex's resumable search and its commit step: the state handed out
// at each cycle boundary lets a new call go on with exactly the engine's
// remaining points and end with the uninterrupted call's results; states
// that are not good ones, failing writers and bad inputs are refused with
// nothing left alive; the commit puts a file in place or says why not; the
// lock beside a checkpoint is taken, confirmed, refused while another
// process holds it and taken over from a process that is gone.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "error_ids.h"
#include "tarvomin_test_support.h"

using namespace tarvomin_test;

namespace {

// Five search results come first and the state's three arrays follow, so slot index 5 is the first
// state array, its bytes.
constexpr int kResumableOutputs = 8;

// What the writer was handed at one boundary.
struct SavedState {
    // Byte values 0 to 255 held as doubles. The format version sits at index 8, after the tag, and
    // the last 8 entries are the checksum over all those before them.
    std::vector<double> bytes;
    // Four numbers; the tests read the first as the evaluations done so far and the second as the
    // number of cycles ended.
    std::vector<double> counts;
    // Goes back in as a column, while the other two arrays go in as rows.
    std::vector<double> record_point;
};

// Filled by the registered writer, one entry for each boundary written, in order. It is shared by
// the whole file, so a test that counts entries or looks them up by position must clear it before
// the call it means to watch.
std::vector<SavedState> writer_log;

// The search reaches this function by its name, through the handle that resumable_inputs makes.
// Registering "writer" again replaces the earlier function, which the failing-writer test uses to
// break the writer and then to restore it.
void register_writer() {
    standin::register_function("writer", [](int, mxArray*[], int nrhs, mxArray* prhs[]) {
        // A failed assertion returns from this lambda only: the state is not logged, and the
        // search that called the writer goes on.
        ASSERT_EQ(nrhs, 5);
        // Only the first three of the five arguments are kept, as plain vectors, so the log itself
        // holds no host arrays.
        writer_log.push_back(
            {image_of(prhs[0]).values, image_of(prhs[1]).values, image_of(prhs[2]).values});
    });
}

// An empty vector becomes a 0-by-0 array. A default SavedState therefore turns into three empty
// inputs, which is how a call says that it starts from the beginning.
mxArray* values_or_empty(const std::vector<double>& values, bool column = false) {
    if (values.empty()) return standin::create_matrix(0, 0, {});
    return column ? standin::create_matrix(values.size(), 1, values)
                  : standin::create_matrix(1, values.size(), values);
}

// Builds the 20 inputs of the resumable form. The form's name is at index 0, the 13 plain inputs
// at 1 to 13, the interval at 14, the first due time at 15, the writer at 16 and the state's three
// arrays at 17 to 19. Tests that replace one input rely on these positions.
std::vector<mxArray*> resumable_inputs(const Problem& p, double interval, bool writer,
                                       const SavedState& saved = {}) {
    std::vector<mxArray*> inputs = make_inputs(p);
    // Going in at the front moves each plain input up by one, so its number in this form is one
    // higher than in the plain call.
    inputs.insert(inputs.begin(), standin::create_string("resumable"));
    inputs.push_back(standin::create_scalar(interval));
    inputs.push_back(standin::create_scalar(0));
    // A 0-by-0 array in the handle's place means that nothing is written during the call.
    inputs.push_back(writer ? standin::create_handle("writer") : standin::create_matrix(0, 0, {}));
    inputs.push_back(values_or_empty(saved.bytes));
    inputs.push_back(values_or_empty(saved.counts));
    inputs.push_back(values_or_empty(saved.record_point, true));
    return inputs;
}

// The state's checksum made again after a change, as a newer format's
// writer would make it: 64-bit FNV-1a of all but the last 8 bytes, which
// hold it, least significant first.
void seal(std::vector<double>* bytes) {
    // Needs at least 8 entries; with fewer the unsigned subtraction wraps round and the loop runs
    // past the end.
    const std::size_t body = bytes->size() - 8;
    uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < body; ++i) {
        hash ^= static_cast<uint64_t>((*bytes)[i]);
        // The product wraps modulo 2^64, which is well defined for an unsigned type and is what
        // the hash counts on.
        hash *= 1099511628211ull;
    }
    // Byte b is the hash shifted down by 8 * b bits and masked. A hash ending in hexadecimal 0102
    // stores 2 at body and 1 at body + 1.
    for (int b = 0; b < 8; ++b) (*bytes)[body + b] = static_cast<double>((hash >> (8 * b)) & 0xff);
}

class TarvominCheckpoint : public TarvominTest {
protected:
    // The base's set-up runs first, and the writer is registered after it, so each test starts
    // with an empty log and a working writer.
    void SetUp() override {
        TarvominTest::SetUp();
        writer_log.clear();
        register_writer();
    }

    // Without a saved state this is a whole search; with one it goes on from there. An interval of
    // 0 makes each cycle boundary due for the writer.
    CallResult resumable(const Problem& p, double interval, bool writer,
                         const SavedState& saved = {}) {
        return call(resumable_inputs(p, interval, writer, saved), kResumableOutputs);
    }
};

// The search's own five results, by their bits.
void expect_same_search_results(const CallResult& got, const CallResult& expected) {
    // An assertion in a helper leaves only the helper, so the calling test goes on to its next
    // check after a failure here.
    ASSERT_EQ(got.outcome, Outcome::Returned) << describe(got) << ": " << got.message;
    // Stops at the plain form's result count, so a call with eight results can be compared with
    // one that has five.
    for (int slot = 0; slot < kOutputCount; ++slot) {
        SCOPED_TRACE("result " + std::to_string(slot + 1));
        expect_same_values(expected.slots.at(slot).value().values,
                           got.slots.at(slot).value().values, "result");
    }
}

// Each problem is run by the engine alone, through the plain form and through the resumable form.
// The search is then started again from every state the writer was given, and each restart must
// ask for just the points still to come and end with the plain call's results.
TEST_F(TarvominCheckpoint, GoesOnFromEveryBoundaryWithTheEngineRemainingPoints) {
    Problem restarting = shaped({2, 2});
    restarting.resolution.assign(4, 0.2);  // converges, restarts from the whole box
    restarting.subdomain = 9;
    Problem reaching;
    reaching.target = 0.3;  // the last cycle reaches it
    reaching.subdomain = 30;
    Problem cut;
    cut.subdomain = 6;
    cut.max_evaluations = 61;  // the evaluation limit cuts the last cycle short
    const struct {
        const char* what;
        Problem problem;
    } cases[] = {{"plain", Problem{}},
                 {"restarting", restarting},
                 {"reaching", reaching},
                 {"cut short", cut}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Problem& p = c.problem;
        const EngineRun engine = run_engine(p);
        const CallResult plain = run(p);
        // States of the previous problem would otherwise shift the boundary numbers below.
        writer_log.clear();
        const CallResult whole = resumable(p, 0, true);
        expect_same_search_results(whole, plain);
        // The call log holds the latest call's evaluations, so this compares the resumable run,
        // not the plain one, with the engine's points.
        expect_engine_points(engine, static_cast<std::size_t>(plain.evaluations()));
        const std::vector<SavedState> states = writer_log;
        // With a single boundary nothing would be shown about going on from the middle of a
        // search.
        ASSERT_GE(states.size(), 2u);
        for (std::size_t k = 0; k < states.size(); ++k) {
            SCOPED_TRACE("from boundary " + std::to_string(k + 1));
            const SavedState& saved = states[k];
            ASSERT_EQ(saved.counts.size(), 4u);
            const auto done = static_cast<std::size_t>(saved.counts[0]);
            // Boundaries are counted from 1, so the state at index k reports k + 1 cycles.
            EXPECT_EQ(saved.counts[1], static_cast<double>(k + 1));
            EXPECT_EQ(saved.counts[0], static_cast<double>(engine.cycles.at(k).evaluations));
            // No writer is given, so the log of states is left alone while they are tried one by
            // one.
            const CallResult resumed = resumable(p, 0, false, saved);
            expect_same_search_results(resumed, plain);
            // Evaluations made before the boundary must not be repeated. With 61 in all and 24
            // done, 37 calls remain, and the first of them is compared with the engine's point at
            // index 24.
            ASSERT_EQ(fun_log.calls.size(), static_cast<std::size_t>(plain.evaluations()) - done);
            for (std::size_t j = 0; j < fun_log.calls.size(); ++j) {
                expect_same_values(engine.points.at(done + j), fun_log.calls[j].input.values,
                                   "point");
            }
        }
        // The latest boundary comes back as the last three results.
        const std::vector<double>& last_bytes = whole.slots.at(5).value().values;
        // With interval 0 the writer saw every boundary, so its last entry and the returned state
        // describe the same one.
        EXPECT_EQ(last_bytes, states.back().bytes);
    }
}

TEST_F(TarvominCheckpoint, WritesAtMostEveryIntervalAndNotWithoutAWriter) {
    Problem p;
    p.subdomain = 8;
    resumable(p, 1e6, true);
    // The first is due at once (first_due 0), the next not within the call.
    EXPECT_EQ(writer_log.size(), 1u);
    writer_log.clear();
    // The state still comes back among the results when there is no writer; only the writing is
    // left out.
    const CallResult result = resumable(p, 0, false);
    EXPECT_TRUE(writer_log.empty());
    EXPECT_FALSE(result.slots.at(5).value().values.empty());
}

TEST_F(TarvominCheckpoint, RefusesStatesItCannotGoOnFrom) {
    Problem p;
    p.subdomain = 6;
    resumable(p, 0, true);
    ASSERT_GE(writer_log.size(), 2u);
    // The second boundary lies inside the search, and the state taken there is a good one that
    // each case below spoils in one way or hands to a different problem.
    const SavedState good = writer_log[1];
    SavedState damaged = good;
    // 255 - x differs from x for every whole number, since 255 is odd: 0 becomes 255 and 127
    // becomes 128. The checksum is left as it was, so it no longer fits.
    damaged.bytes[damaged.bytes.size() / 2] = 255 - damaged.bytes[damaged.bytes.size() / 2];
    SavedState truncated = good;
    // Nine bytes are the checksum and one more, so the 8 bytes now at the end are not a checksum
    // of what precedes them.
    truncated.bytes.resize(truncated.bytes.size() - 9);
    SavedState newer = good;
    newer.bytes[8] = 99;  // the format version follows the 8-byte tag
    // The checksum is made again so that the refusal is about the version and not about damage.
    seal(&newer.bytes);
    Problem other_seed = p;
    // Here the state itself is intact; only the problem it is handed to has changed.
    other_seed.seed = 6;
    Problem other_bounds = p;
    other_bounds.upper[1] = 1.25;
    const struct {
        const char* what;
        Problem problem;
        SavedState saved;
        const char* says;
    } cases[] = {
        {"damaged", p, damaged, "damaged"},
        {"truncated", p, truncated, "damaged"},
        {"newer", p, newer, "newer version"},
        {"another seed", other_seed, good, "another search"},
        {"other bounds", other_bounds, good, "another search"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CallResult result = resumable(c.problem, 0, false, c.saved);
        EXPECT_EQ(result.outcome, Outcome::HostError);
        EXPECT_EQ(result.identifier, tarvomin_error_id::BAD_CHECKPOINT);
        EXPECT_NE(result.message.find(c.says), std::string::npos) << result.message;
        // The refusal has to come before the first evaluation, or the caller would pay for a
        // search that cannot go on.
        EXPECT_TRUE(fun_log.calls.empty());
    }
}

// An error thrown by the writer must come back with its own identifier, and an interrupt must stay
// an interrupt, not turn into an error.
TEST_F(TarvominCheckpoint, AFailingWriterEndsTheSearchAsAFailingFunDoes) {
    standin::register_function("writer", [](int, mxArray*[], int, mxArray*[]) {
        throw standin::HostError{"tarvomin:checkpointUnwritable", "cannot write"};
    });
    Problem p;
    const CallResult result = resumable(p, 0, true);
    EXPECT_EQ(result.outcome, Outcome::HostError);
    EXPECT_EQ(result.identifier, "tarvomin:checkpointUnwritable");
    standin::register_function(
        "writer", [](int, mxArray*[], int, mxArray*[]) { throw standin::Interrupt{}; });
    EXPECT_EQ(resumable(p, 0, true).outcome, Outcome::Interrupted);
    register_writer();
    // The two calls are arguments of one function, so either may run first. Neither depends on the
    // other, and agreement shows that the failed calls left nothing behind.
    expect_same_search_results(resumable(p, 0, true), run(p));
}

// Malformed arrays are reported as bad inputs, under another identifier than well-formed states
// that do not fit the search.
TEST_F(TarvominCheckpoint, RefusesBadInputsOfTheResumableForm) {
    Problem p;
    // 256 is one more than a byte can hold.
    SavedState bad_byte{{1, 2, 256}, {0, 0, 0, 0}, {}};
    // The second count, 0.5, is not a whole number.
    SavedState bad_counts{{1, 2, 3}, {0, 0.5, 0, 0}, {}};
    SavedState no_record_point{{1, 2, 3}, {0, 1, 1, 0.5}, {}};
    for (const SavedState& saved : {bad_byte, bad_counts, no_record_point}) {
        const CallResult result = resumable(p, 0, false, saved);
        EXPECT_EQ(result.identifier, tarvomin_error_id::PRIVATE_INPUTS) << result.message;
    }
    std::vector<mxArray*> inputs = resumable_inputs(p, 0, false);
    // The array being replaced is destroyed first, because nothing else would refer to it
    // afterwards and it would stay alive.
    mxDestroyArray(inputs[14]);
    inputs[14] = standin::create_scalar(-1);
    const CallResult negative = call(inputs, kResumableOutputs);
    EXPECT_EQ(negative.identifier, tarvomin_error_id::PRIVATE_INPUTS);
    // Messages count inputs from 1, so index 14 is reported as input 15.
    EXPECT_NE(negative.message.find("input 15, checkpoint interval"), std::string::npos)
        << negative.message;
    std::vector<mxArray*> short_inputs = resumable_inputs(p, 0, false);
    mxDestroyArray(short_inputs.back());
    // Leaves 19 inputs, one fewer than the form takes.
    short_inputs.pop_back();
    EXPECT_EQ(call(short_inputs, kResumableOutputs).identifier, tarvomin_error_id::PRIVATE_INPUTS);
    EXPECT_TRUE(fun_log.calls.empty());
}

std::string scratch_name(const char* leaf) {
    return ::testing::TempDir() + "tarvomin_checkpoint_test_" + leaf;
}

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before the next line runs. Binary mode keeps line ends as given.
void write_file(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// checks that the file exists.
std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The target must change only when a commit succeeds. The old content is replaced once, then two
// refused commits must leave the file as it was.
TEST_F(TarvominCheckpoint, CommitPutsTheFileInPlaceOrSaysWhyNot) {
    const std::string part = scratch_name("c.mat.part");
    const std::string file = scratch_name("c.mat");
    write_file(file, "old");
    write_file(part, "new");
    CallResult done = call({standin::create_string("commit"), standin::create_string(part),
                            standin::create_string(file)},
                           0);
    EXPECT_EQ(done.outcome, Outcome::Returned) << done.message;
    EXPECT_EQ(read_file(file), "new");
    // The part file must be gone: a commit moves it and does not leave a copy.
    EXPECT_FALSE(std::ifstream(part).good());

    const std::string missing = scratch_name("no_such_folder/c.mat");
    // The first commit used up the part file, so a new one is needed; otherwise the refusal could
    // be about the missing source and not about the missing folder.
    write_file(part, "newer");
    CallResult refused = call({standin::create_string("commit"), standin::create_string(part),
                               standin::create_string(missing)},
                              0);
    EXPECT_EQ(refused.identifier, tarvomin_error_id::CHECKPOINT_UNWRITABLE);
    EXPECT_NE(refused.message.find(missing), std::string::npos) << refused.message;
#if !defined(_WIN32)
    // The system's own text for a missing path must be in the message; this is checked only away
    // from Windows.
    EXPECT_NE(refused.message.find(std::strerror(ENOENT)), std::string::npos) << refused.message;
#endif
    EXPECT_EQ(read_file(file), "new");
    CallResult no_part =
        call({standin::create_string("commit"), standin::create_string(scratch_name("none.part")),
              standin::create_string(file)},
             0);
    EXPECT_EQ(no_part.identifier, tarvomin_error_id::CHECKPOINT_UNWRITABLE);
    EXPECT_EQ(read_file(file), "new");
    // The refused commit leaves the part file behind, so both files are removed here. The cases
    // below use only its name.
    std::remove(part.c_str());
    std::remove(file.c_str());

    // One input too few, then a number where the second file name belongs.
    const std::vector<std::vector<mxArray*>> bad = {
        {standin::create_string("commit"), standin::create_string(part)},
        {standin::create_string("commit"), standin::create_string(part), standin::create_scalar(1)},
    };
    for (const auto& inputs : bad) {
        EXPECT_EQ(call(inputs, 0).identifier, tarvomin_error_id::PRIVATE_INPUTS);
    }
}

TEST_F(TarvominCheckpoint, LockIsTakenConfirmedRefusedWhileHeldAndTakenOverWhenStale) {
    const std::string file = scratch_name("locked.mat");
    const std::string lock = file + ".lock";
    auto lock_call = [this, &file](const std::string& name) {
        return call({standin::create_string("lock"), standin::create_string(name),
                     standin::create_string(file)},
                    0);
    };
    auto unlock_call = [this, &lock] {
        CallResult done = call({standin::create_string("unlock"), standin::create_string(lock)}, 0);
        EXPECT_EQ(done.outcome, Outcome::Returned) << done.message;
    };
    std::remove(lock.c_str());
    CallResult taken = lock_call(lock);
    ASSERT_EQ(taken.outcome, Outcome::Returned) << taken.message;
    const std::string mine = read_file(lock);
    const std::size_t space = mine.rfind(' ');
    ASSERT_TRUE(space != std::string::npos && space > 0 && mine.back() == '\n') << mine;
    const std::string host = mine.substr(0, space);
    EXPECT_EQ(lock_call(lock).outcome, Outcome::Returned) << "the holder confirms its lock";
    EXPECT_EQ(read_file(lock), mine);
    unlock_call();
    EXPECT_FALSE(std::ifstream(lock).good()) << "unlock left the holder's lock";

    // Rows of {the lock's text, taken over}: another host's cannot be
    // checked; a process of this host that cannot exist is gone; a lock
    // left empty by a process killed while writing it is taken after a
    // while.
    const struct {
        std::string text;
        bool taken_over;
    } rows[] = {
        {"node-elsewhere.example 4242\n", false},
        {host + " 2147483000\n", true},
        {"", true},
    };
    for (const auto& row : rows) {
        write_file(lock, row.text);
        CallResult result = lock_call(lock);
        if (row.taken_over) {
            EXPECT_EQ(result.outcome, Outcome::Returned) << row.text << ": " << result.message;
            EXPECT_EQ(read_file(lock), mine) << row.text;
        } else {
            EXPECT_EQ(result.identifier, tarvomin_error_id::CHECKPOINT_IN_USE) << row.text;
            EXPECT_NE(result.message.find("process 4242 on node-elsewhere.example"),
                      std::string::npos)
                << result.message;
            EXPECT_NE(result.message.find(file), std::string::npos) << result.message;
            unlock_call();
            EXPECT_EQ(read_file(lock), row.text) << "unlock removed another process's lock";
        }
        std::remove(lock.c_str());
    }

    CallResult no_folder = lock_call(scratch_name("no_such_folder/c.mat.lock"));
    EXPECT_EQ(no_folder.identifier, tarvomin_error_id::CHECKPOINT_UNWRITABLE);
    EXPECT_NE(no_folder.message.find("no_such_folder"), std::string::npos) << no_folder.message;
    const std::vector<std::vector<mxArray*>> bad = {
        {standin::create_string("lock"), standin::create_string(lock)},
        {standin::create_string("lock"), standin::create_string(lock), standin::create_scalar(1)},
        {standin::create_string("unlock")},
        {standin::create_string("unlock"), standin::create_scalar(1)},
    };
    for (const auto& inputs : bad) {
        EXPECT_EQ(call(inputs, 0).identifier, tarvomin_error_id::PRIVATE_INPUTS);
    }
}

}  // namespace
