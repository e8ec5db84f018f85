// A host drawing editor for the tests: appends what it was given to the file that
// EDITOR_STUB_RECORD names ("cwd " + its working directory, "arg " + each argument, one a
// line), then ends with the exit status that "--exit N" among its arguments asks for, which
// it records last ("status N").
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    int status = 0;
    const char* record = std::getenv("EDITOR_STUB_RECORD");
    FILE* out = record ? std::fopen(record, "a") : nullptr;
    if (!out) return 99;
    char cwd[PATH_MAX];
    std::fprintf(out, "cwd %s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
    for (int i = 1; i < argc; ++i) {
        std::fprintf(out, "arg %s\n", argv[i]);
        if (std::strcmp(argv[i], "--exit") == 0 && i + 1 < argc) status = std::atoi(argv[i + 1]);
    }
    std::fprintf(out, "status %d\n", status);
    std::fclose(out);
    if (status != 0) std::fprintf(stderr, "the stub was asked to fail\n");
    return status;
}
