// Loads a Windows build of tarvomex as a host does and reads the version
// stamp from its string table. Exit status 0 when the entry point and both
// strings are there with the expected text, 1 otherwise.
//   string_table_check LIBRARY
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

struct StampString {
    UINT id;
    const char* text;
};

// resources/tarvomex.rc
const StampString STAMP[] = {{100, "MATLAB R11 native"}, {101, "not inlined"}};

bool check_string(HMODULE library, const StampString& expected) {
    char found[256] = {};
    const int length = LoadStringA(library, expected.id, found, sizeof found);
    if (length == 0) {
        std::printf("string %u: missing\n", expected.id);
        return false;
    }
    if (std::strcmp(found, expected.text) != 0) {
        std::printf("string %u: \"%s\", expected \"%s\"\n", expected.id, found, expected.text);
        return false;
    }
    std::printf("string %u: \"%s\"\n", expected.id, found);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: string_table_check LIBRARY\n");
        return 2;
    }
    HMODULE library = LoadLibraryA(argv[1]);
    if (library == nullptr) {
        std::printf("%s: cannot be loaded (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    bool ok = true;
    if (GetProcAddress(library, "mexFunction") == nullptr) {
        std::printf("%s: no mexFunction entry point\n", argv[1]);
        ok = false;
    }
    for (const StampString& expected : STAMP) ok = check_string(library, expected) && ok;
    FreeLibrary(library);
    return ok ? 0 : 1;
}
