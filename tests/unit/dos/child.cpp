// A child program for the tests of Exec.
//   CHILD report FILE CODE ...  writes its parameters and DOS state to FILE, ends with CODE
//   CHILD home FILE             writes the HomeDir that FindHomeDir finds to FILE
//   CHILD go HOW DIR...         changes to each DIR in turn, then ends as HOW says: end
//                               (return from main), halt (pc::Halt 3), stop (run-time error 101)
//   CHILD exec PROG WORD...     runs PROG with the words as its tail, ends with its exit code
//   CHILD leave FILE N HOW      writes N bytes of the test pattern to FILE and ends as HOW says
//                               (as for go) without closing it
//   CHILD fill FILE REPORT      writes the pattern to FILE in blocks of 30000 bytes until the
//                               disk is full, then one block without a count; writes the
//                               counts, the codes and what the file holds to host file REPORT
//   CHILD write FILE N          writes N bytes of the pattern to FILE in blocks of 30000 bytes
//                               and closes it; ends with 0, the failing code, or 98 when a
//                               write took fewer bytes
//   CHILD names FILE MASK NAME...  writes the DOS names that a search for MASK finds to host
//                               file FILE, then erases each NAME and appends its code
//   CHILD erase NAME            erases NAME; ends with the code
//   CHILD rename OLD NEW        renames OLD to NEW; ends with the code
//   CHILD make NAME TEXT        writes TEXT to NAME (made or replaced) and closes it; ends with
//                               the code
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Internal.h"
#include "Platform.h"
#include "ScreenKit.h"
#include "dos/Dos.h"

namespace {
std::vector<char> Pattern(std::int64_t from, std::int64_t n) {
    std::vector<char> b(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] = static_cast<char>((from + i) % 251);
    return b;
}
}  // namespace

int main(int argc, char** argv) {
    pc::detail::StartDos(argc, argv);
    if (pc::ParamCount() < 2) return 0;
    if (pc::ParamStr(1) == "go") {
        for (int i = 3; i <= pc::ParamCount(); ++i) pc::ChDir(pc::ParamStr(i));
        if (pc::ParamStr(2) == "halt") pc::Halt(3);
        if (pc::ParamStr(2) == "stop") pc::RunError(101);
        return 0;
    }
    if (pc::ParamStr(1) == "leave") {
        pc::SetIoChecking(false);
        pc::DosFile f;
        pc::Assign(f, pc::ParamStr(2));
        pc::Rewrite(f);
        std::int64_t n = std::atoll(pc::ParamStr(3).c_str());
        std::vector<char> b = Pattern(0, n);
        pc::BlockWrite(f, b.data(), n);
        if (pc::ParamStr(4) == "halt") pc::Halt(3);
        if (pc::ParamStr(4) == "stop") pc::RunError(101);
        return pc::IOResult();
    }
    if (pc::ParamStr(1) == "fill") {
        pc::SetIoChecking(false);
        std::FILE* out = std::fopen(pc::ParamStr(3).c_str(), "w");
        if (!out) return 99;
        pc::DosFile f;
        pc::Assign(f, pc::ParamStr(2));
        pc::Rewrite(f);
        std::fprintf(out, "rewrite %d\ncounts", pc::IOResult());
        std::int64_t total = 0, n = 0;
        for (int i = 0; i < 1000; ++i) {
            std::vector<char> b = Pattern(total, 30000);
            pc::BlockWrite(f, b.data(), 30000, &n);
            std::fprintf(out, " %lld", static_cast<long long>(n));
            total += n;
            if (n < 30000) break;
        }
        std::fprintf(out, "\ncode %d\n", pc::IOResult());
        std::vector<char> b = Pattern(total, 30000);
        pc::BlockWrite(f, b.data(), 30000);
        std::fprintf(out, "nocount %d\n", pc::IOResult());
        pc::Close(f);
        std::fprintf(out, "close %d\n", pc::IOResult());
        pc::FileMode = 0;
        pc::Reset(f);
        std::int64_t size = pc::FileSize(f);
        std::vector<char> back(static_cast<std::size_t>(size));
        pc::BlockRead(f, back.data(), size);
        pc::Close(f);
        std::fprintf(out, "size %lld\ncontent %s\n", static_cast<long long>(size),
                     back == Pattern(0, size) ? "ok" : "wrong");
        std::fclose(out);
        return 0;
    }
    if (pc::ParamStr(1) == "write") {
        pc::SetIoChecking(false);
        pc::DosFile f;
        pc::Assign(f, pc::ParamStr(2));
        pc::Rewrite(f);
        if (int code = pc::IOResult()) return code;
        const std::int64_t n = std::atoll(pc::ParamStr(3).c_str());
        for (std::int64_t total = 0, got = 0; total < n; total += got) {
            const std::int64_t block = std::min<std::int64_t>(30000, n - total);
            std::vector<char> b = Pattern(total, block);
            pc::BlockWrite(f, b.data(), block, &got);
            if (int code = pc::IOResult()) return code;
            if (got < block) return 98;
        }
        pc::Close(f);
        return pc::IOResult();
    }
    if (pc::ParamStr(1) == "names") {
        pc::SetIoChecking(false);
        std::FILE* out = std::fopen(pc::ParamStr(2).c_str(), "w");
        if (!out) return 99;
        pc::SearchRec s;
        const char* sep = "";
        for (pc::FindFirst(pc::ParamStr(3), pc::AnyFile, s); pc::DosError == 0; pc::FindNext(s), sep = " ")
            std::fprintf(out, "%s%s", sep, s.Name.str().c_str());
        for (int i = 4; i <= pc::ParamCount(); ++i) {
            pc::Erase(pc::ParamStr(i));
            std::fprintf(out, "\nerase %s %d", pc::ParamStr(i).c_str(), pc::IOResult());
        }
        std::fclose(out);
        return 0;
    }
    if (pc::ParamStr(1) == "erase" || pc::ParamStr(1) == "rename" || pc::ParamStr(1) == "make") {
        pc::SetIoChecking(false);
        if (pc::ParamStr(1) == "erase") {
            pc::Erase(pc::ParamStr(2));
        } else if (pc::ParamStr(1) == "rename") {
            pc::Rename(pc::ParamStr(2), pc::ParamStr(3));
        } else {
            pc::DosFile f;
            pc::Assign(f, pc::ParamStr(2));
            pc::Rewrite(f);
            if (int c = pc::IOResult()) return c;
            const std::string text = pc::ParamStr(3);
            pc::BlockWrite(f, text.data(), static_cast<std::int64_t>(text.size()));
            pc::Close(f);
        }
        return pc::IOResult();
    }
    if (pc::ParamStr(1) == "exec") {
        std::string tail;
        for (int i = 3; i <= pc::ParamCount(); ++i) tail += " " + pc::ParamStr(i);
        pc::Exec(pc::ParamStr(2), tail);
        return pc::DosError ? 90 + pc::DosError : pc::DosExitCode();
    }
    std::FILE* f = std::fopen(pc::ParamStr(2).c_str(), "w");
    if (!f) return 99;
    if (pc::ParamStr(1) == "home") {
        FindHomeDir("CALVORIN.EXE");
        std::fprintf(f, "%s", HomeDir.str().c_str());
        std::fclose(f);
        return 0;
    }
    std::fprintf(f, "argc %d\n", pc::ParamCount());
    for (int i = 1; i <= pc::ParamCount(); ++i) std::fprintf(f, "%s\n", pc::ParamStr(i).c_str());
    std::string cur, d;
    pc::GetDir(0, cur);
    pc::GetDir(4, d);
    std::fprintf(f, "self %s\ncur %s\nD %s\n", pc::ParamStr(0).c_str(), cur.c_str(), d.c_str());
    std::fclose(f);
    return pc::ParamCount() >= 3 ? std::atoi(pc::ParamStr(3).c_str()) : 0;
}
