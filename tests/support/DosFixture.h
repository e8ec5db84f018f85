// A drive set made for one test: host directories in a temporary directory, mapped by
// CALVO_DRIVES, with the DOS state started afresh.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Internal.h"
#include "dos/Dos.h"

namespace fs = std::filesystem;

class DosFixture : public ::testing::Test {
protected:
    fs::path top;
    fs::path savedCwd;

    void SetUp() override {
        char tmpl[] = "/tmp/calvo-dos-XXXXXX";
        // mkdtemp overwrites the six X characters in place, which is why the template is a
        // writable local array.
        top = fs::path(mkdtemp(tmpl));
        savedCwd = fs::current_path();
        fs::create_directories(top / "c");
    }
    void TearDown() override {
        // The host directory belongs to the whole process, so it is moved out of the tree before
        // the tree is deleted.
        fs::current_path(savedCwd);
        std::error_code ec;
        fs::permissions(top, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(top, ec);
        unsetenv("CALVO_DRIVES");
        unsetenv("CALVO_DOSSTATE");
        // Start switches I/O checking off for the process; this switches it on again, and reading
        // IOResult drops a pending error code so the next test starts without one.
        pc::SetIoChecking(true);
        pc::IOResult();
    }
    // Starts the DOS layer on `drives` (default: C: is top/c), in host directory `cwd`.
    void Start(const std::string& drives = {}, const fs::path& cwd = {}) {
        // With no argument and top at /tmp/calvo-dos-ab12cd, the setting becomes
        // "C=/tmp/calvo-dos-ab12cd/c".
        std::string d = drives.empty() ? "C=" + (top / "c").string() : drives;
        setenv("CALVO_DRIVES", d.c_str(), 1);
        unsetenv("CALVO_DOSSTATE");
        unsetenv("CALVO_PROGRAMDRIVES");
        // The environment and the host directory are both set before StartDos runs, so the layer
        // starts with them in place.
        fs::current_path(cwd.empty() ? top / "c" : cwd);
        static char name[] = "TEST";
        char* argv[] = {name, nullptr};
        pc::detail::StartDos(1, argv);
        pc::SetIoChecking(false);
        pc::IOResult();
    }
    fs::path Write(const std::string& rel, const std::string& text = "x") {
        fs::path p = top / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    fs::path Dir(const std::string& rel) {
        fs::create_directories(top / rel);
        return top / rel;
    }
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::string Read(const std::string& rel) {
        std::ifstream in(top / rel, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Cwd(int drive = 0) {
        std::string d;
        pc::GetDir(drive, d);
        return d;
    }
    // DOS names of a directory search, in order.
    std::string List(const std::string& mask, std::uint8_t attr = pc::AnyFile) {
        // Names are joined by single blanks in search order, and DosError ends the loop; a search
        // without a match gives an empty string.
        std::string out;
        pc::SearchRec s;
        pc::FindFirst(mask, attr, s);
        while (pc::DosError == 0) {
            if (!out.empty()) out += ' ';
            out += s.Name.str();
            pc::FindNext(s);
        }
        return out;
    }
};
