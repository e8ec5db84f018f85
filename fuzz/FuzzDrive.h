// For the harnesses of readers that reach their file through the DOS layer: drive C: is a
// temporary host directory of this process, the layer is started in-process and headless,
// and the run time's stop is an exception (pc::detail::RunStop) that the harness catches.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "Internal.h"
#include "dos/Dos.h"
#include "video/TestScreen.h"

namespace fuzzdrive {

namespace fs = std::filesystem;

// The host directory of drive C:, made once per process and removed at its end. The path is
// never destroyed: a static object would be gone before the clean-up registered while it was
// made runs.
inline const fs::path& Root() {
    static const fs::path* const root = [] {
        char tmpl[] = "/tmp/calvo-fuzz-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        const auto* p = new fs::path(tmpl);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Root(), ec);
        });
        return p;
    }();
    return *root;
}

// The layer started in-process and headless on a drive setting, with a fresh screen, an
// empty keyboard and I/O checking on, as a program starts.
inline void StartLayer(const std::string& drives) {
    setenv("CALVO_DRIVES", drives.c_str(), 1);
    unsetenv("CALVO_DOSSTATE");
    unsetenv("CALVO_DOSNAMES");
    unsetenv("CALVO_PROGRAMDRIVES");
    pc::detail::StartHeadlessForTests();
    pc::detail::ThrowRunStopForTests(true);
    static char name[] = "FUZZ";
    char* argv[] = {name, nullptr};
    pc::detail::StartDos(1, argv);
    pc::SetIoChecking(true);
    pc::IOResult();
    pc::DosError = 0;
}

// A fresh C: (empty directory), a fresh headless screen with an empty keyboard, and I/O
// checking on, as a program starts. The host's working directory lies on no drive, so C:\ is
// the current directory (the fuzzer's own paths stay as they are).
inline void StartEmptyDrive() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Root(), ec)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(entry.path(), ec);
    }
    // Every other letter is a drive without a disk: the harness's own directory then gets no
    // drive of its own, so a program finds its directory along PATH, in C:\ (CALVORIN.EXE).
    std::string drives = "C=" + Root().string();
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (letter != 'C') drives += std::string(";") + letter + "=!notready";
    StartLayer(drives);
}

// Writes a host file below C:'s directory (parents made as needed).
inline void WriteHost(const std::string& relative, const std::uint8_t* data, std::size_t size) {
    fs::path p = Root() / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                              static_cast<std::streamsize>(size));
}
inline void WriteHost(const std::string& relative, const std::string& text) {
    WriteHost(relative, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

inline std::string ReadHost(const std::string& relative) {
    std::ifstream in(Root() / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a reader: the run time's stop and a wait for a key that the harness did not give are
// ends the reader may come to; anything else propagates (and is a finding).
template <class F>
bool RunReader(F&& reader) {
    try {
        reader();
        return true;
    } catch (const pc::detail::RunStop&) {
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()) != "the program waits for a key and none is left") throw;
    }
    pc::SetIoChecking(true);
    return false;
}

}  // namespace fuzzdrive

namespace fuzzdrive {

// Two files in one input: byte 0 is the length of the first (255: the first file is absent),
// the bytes after it are the second.
struct TwoFiles {
    bool firstPresent = false;
    std::string first, second;
};
inline TwoFiles SplitInput(const std::uint8_t* data, std::size_t size) {
    TwoFiles f;
    if (size == 0) return f;
    const std::size_t n = data[0];
    f.firstPresent = n != 255;
    const std::size_t cut = f.firstPresent ? std::min(n, size - 1) : 0;
    f.first.assign(reinterpret_cast<const char*>(data) + 1, cut);
    f.second.assign(reinterpret_cast<const char*>(data) + 1 + cut, size - 1 - cut);
    return f;
}

}  // namespace fuzzdrive
