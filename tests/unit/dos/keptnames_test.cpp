// A file that a program copies or moves under the DOS name it is listed as keeps the user's
// host name; the program goes on finding it under that DOS name for the rest of the run.
#include <algorithm>

#include "DosFixture.h"
#include "dos/DosState.h"

using namespace pc;

namespace {

class KeptNames : public DosFixture {
protected:
    // What a copy routine does: the source open for reading while the copy is made.
    static int Copy(const std::string& from, const std::string& to) {
        DosFile src, dst;
        Assign(src, from);
        const int mode = FileMode;
        FileMode = 0;
        Reset(src);
        FileMode = mode;
        if (int c = IOResult()) return c;
        Assign(dst, to);
        Rewrite(dst);
        if (int c = IOResult()) return c;
        char buf[64];
        std::int64_t n = 0;
        BlockRead(src, buf, sizeof buf, &n);
        BlockWrite(dst, buf, n);
        Close(dst);
        Close(src);
        return IOResult();
    }
    static int Move(const std::string& from, const std::string& to) {
        Rename(from, to);
        return IOResult();
    }
    // The host names of a directory, sorted, joined by "|".
    std::string Hosts(const std::string& rel) {
        std::vector<std::string> names;
        if (fs::exists(top / rel))
            for (const auto& e : fs::directory_iterator(top / rel)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        std::string out;
        for (const std::string& n : names) out += (out.empty() ? "" : "|") + n;
        return out;
    }
};

TEST_F(KeptNames, CopiesAndMovesLeaveTheseHostNames) {
    struct Case {
        const char* what;
        std::vector<const char*> src, dst;  // host files of C:\SRC and C:\DST before
        int (*op)(const std::string&, const std::string&);
        const char* from;
        const char* to;
        int code;
        const char* srcAfter;
        const char* dstAfter;
        const char* dstList;  // C:\DST\*.* afterwards, as the program sees it
    };
    const Case cases[] = {
        {"copy of a long name", {"Site Plan Rev 3.dwg"}, {}, KeptNames::Copy, "SRC\\SITEPL~1.DWG", "DST\\SITEPL~1.DWG",
         0, "Site Plan Rev 3.dwg", "Site Plan Rev 3.dwg", "SITEPL~1.DWG"},
        {"copy of a long upper-case name", {"GROUND-FLOOR_v12.DWG"}, {}, KeptNames::Copy, "SRC\\GROUND~1.DWG",
         "DST\\GROUND~1.DWG", 0, "GROUND-FLOOR_v12.DWG", "GROUND-FLOOR_v12.DWG", "GROUND~1.DWG"},
        {"copy of an 8.3 name in lower case", {"A-101.dwg"}, {}, KeptNames::Copy, "SRC\\A-101.DWG", "DST\\A-101.DWG", 0,
         "A-101.dwg", "A-101.dwg", "A-101.DWG"},
        {"copy to another drive", {"Site Plan Rev 3.dwg"}, {}, KeptNames::Copy, "SRC\\SITEPL~1.DWG", "D:\\SITEPL~1.DWG",
         0, "Site Plan Rev 3.dwg", "", ""},
        {"copy under another DOS name is made as that name", {"Site Plan Rev 3.dwg"}, {}, KeptNames::Copy,
         "SRC\\SITEPL~1.DWG", "DST\\SITEPL~1.BAK", 0, "Site Plan Rev 3.dwg", "SITEPL~1.BAK", "SITEPL~1.BAK"},
        {"copy onto an existing name replaces that file under its own name", {"Site Plan Rev 3.dwg"},
         {"Site Plan Rev 9.dwg"}, KeptNames::Copy, "SRC\\SITEPL~1.DWG", "DST\\SITEPL~1.DWG", 0, "Site Plan Rev 3.dwg",
         "Site Plan Rev 9.dwg", "SITEPL~1.DWG"},
        {"copy whose host name another entry of the destination holds",
         {"Site Plan Rev 1.dwg", "Site Plan Rev 2.dwg", "Site Plan Rev 3.dwg"}, {"Site Plan Rev 3.dwg"},
         KeptNames::Copy, "SRC\\SITEPL~3.DWG", "DST\\SITEPL~3.DWG", 0,
         "Site Plan Rev 1.dwg|Site Plan Rev 2.dwg|Site Plan Rev 3.dwg", "SITEPL~3.DWG|Site Plan Rev 3.dwg",
         "SITEPL~3.DWG SITEPL~1.DWG"},
        {"move of a long name", {"Site Plan Rev 3.dwg", "GROUND-FLOOR_v12.DWG"}, {}, KeptNames::Move,
         "SRC\\SITEPL~1.DWG", "DST\\SITEPL~1.DWG", 0, "GROUND-FLOOR_v12.DWG", "Site Plan Rev 3.dwg", "SITEPL~1.DWG"},
        {"move of an 8.3 name in lower case", {"A-101.dwg"}, {}, KeptNames::Move, "SRC\\A-101.DWG", "DST\\A-101.DWG", 0,
         "", "A-101.dwg", "A-101.DWG"},
        {"move to another drive is refused", {"Site Plan Rev 3.dwg"}, {}, KeptNames::Move, "SRC\\SITEPL~1.DWG",
         "D:\\SITEPL~1.DWG", 17, "Site Plan Rev 3.dwg", "", ""},
        {"move onto an existing name is refused", {"Site Plan Rev 3.dwg"}, {"Site Plan Rev 9.dwg"}, KeptNames::Move,
         "SRC\\SITEPL~1.DWG", "DST\\SITEPL~1.DWG", 5, "Site Plan Rev 3.dwg", "Site Plan Rev 9.dwg", "SITEPL~1.DWG"},
        {"move whose host name another entry of the destination holds",
         {"Site Plan Rev 1.dwg", "Site Plan Rev 3.dwg"}, {"Site Plan Rev 3.dwg"}, KeptNames::Move, "SRC\\SITEPL~2.DWG",
         "DST\\SITEPL~2.DWG", 0, "Site Plan Rev 1.dwg", "SITEPL~2.DWG|Site Plan Rev 3.dwg", "SITEPL~2.DWG SITEPL~1.DWG"},
        {"rename in place to a typed name", {"Site Plan Rev 3.dwg"}, {}, KeptNames::Move, "SRC\\SITEPL~1.DWG",
         "SRC\\PLAN3.DWG", 0, "PLAN3.DWG", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(top / "c");
        fs::remove_all(top / "d");
        Dir("c/DST");
        Dir("d");
        for (const char* n : c.src) Write(std::string("c/SRC/") + n, n);
        for (const char* n : c.dst) Write(std::string("c/DST/") + n, "old");
        Start("C=" + (top / "c").string() + ";D=" + (top / "d").string());
        List("SRC\\*.*");
        List("DST\\*.*");
        EXPECT_EQ(c.op(c.from, c.to), c.code);
        EXPECT_EQ(Hosts("c/SRC"), c.srcAfter);
        const bool toD = std::string(c.to).rfind("D:", 0) == 0;
        if (!toD) { EXPECT_EQ(Hosts("c/DST"), c.dstAfter); }
        if (toD) { EXPECT_EQ(Hosts("d"), c.code ? "" : "Site Plan Rev 3.dwg"); }
        if (toD) { EXPECT_EQ(List("D:\\*.*", 0), c.code ? "" : "SITEPL~1.DWG"); }
        if (!toD) { EXPECT_EQ(List("DST\\*.*", 0), c.dstList); }
        if (c.code == 0) {
            // The program's name for the new file reaches it: its date, its attributes, a
            // second copy from it.
            std::int32_t time = 0;
            GetFTime(c.to, time);
            EXPECT_EQ(DosError, 0);
            EXPECT_EQ(Copy(c.to, "C:\\AGAIN.DWG"), 0);
            EXPECT_TRUE(fs::exists(top / "c/AGAIN.DWG"));
        }
    }
}

// The name a copy was made under stays its DOS name when the directory is read again, in a
// child program and in the parent afterwards, also when its host name alone would be
// numbered otherwise.
TEST_F(KeptNames, TheDosNameStaysForTheRunAndItsChildren) {
    fs::copy_file(DOS_TEST_CHILD, top / "c/CHILD.EXE");
    for (const char* n : {"Site Plan Rev 1.dwg", "Site Plan Rev 2.dwg", "Site Plan Rev 3.dwg"}) Write(std::string("c/src/") + n, n);
    Dir("c/dst");
    Start();
    ASSERT_EQ(List("SRC\\*.DWG"), "SITEPL~1.DWG SITEPL~2.DWG SITEPL~3.DWG");
    ASSERT_EQ(KeptNames::Copy("SRC\\SITEPL~3.DWG", "DST\\SITEPL~3.DWG"), 0);
    ASSERT_EQ(KeptNames::Move("SRC\\SITEPL~2.DWG", "DST\\SITEPL~2.DWG"), 0);
    EXPECT_EQ(Hosts("c/dst"), "Site Plan Rev 2.dwg|Site Plan Rev 3.dwg");
    dosl::InvalidateAll();
    EXPECT_EQ(List("DST\\*.DWG"), "SITEPL~2.DWG SITEPL~3.DWG") << "a fresh read would give ~1 and ~2";
    const std::string out = (top / "out").string();
    Exec("C:\\CHILD.EXE", "names " + out + " DST\\*.DWG DST\\SITEPL~3.DWG");
    ASSERT_EQ(DosError, 0);
    EXPECT_EQ(Read("out"), "SITEPL~2.DWG SITEPL~3.DWG\nerase DST\\SITEPL~3.DWG 0");
    EXPECT_EQ(Hosts("c/dst"), "Site Plan Rev 2.dwg");
    Write("c/dst/Site Plan Rev 1.dwg");
    Write("c/dst/Site Plan Rev 4.dwg");
    EXPECT_EQ(List("DST\\*.DWG"), "SITEPL~1.DWG SITEPL~2.DWG SITEPL~4.DWG") << "~3 was given in the run";
}

// The name is kept also when the destination's listing left the cache while the copy was
// written (another program's change, a full cache): the new file is named at its close.
TEST_F(KeptNames, TheDosNameStaysWhenTheListingWasDroppedMeanwhile) {
    for (const char* n : {"Site Plan Rev 1.dwg", "Site Plan Rev 2.dwg"}) Write(std::string("c/src/") + n, n);
    Dir("c/dst");
    Start();
    ASSERT_EQ(List("SRC\\*.DWG"), "SITEPL~1.DWG SITEPL~2.DWG");
    DosFile src, dst;
    Assign(src, "SRC\\SITEPL~2.DWG");
    Reset(src);
    Assign(dst, "DST\\SITEPL~2.DWG");
    Rewrite(dst);
    BlockWrite(dst, "x", 1);
    dosl::Invalidate(fs::canonical(top / "c/dst").string());
    Close(dst);
    Close(src);
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(Hosts("c/dst"), "Site Plan Rev 2.dwg");
    EXPECT_EQ(List("DST\\*.DWG"), "SITEPL~2.DWG");
}

// A directory keeps its host name too: DOS renames one in place only, so a move into another
// directory is refused and it stays where it was; a rename to a typed name is that name.
TEST_F(KeptNames, ADirectoryIsMovedOnlyInPlace) {
    Write("c/src/Project Files/A.DWG");
    Dir("c/dst");
    Start();
    ASSERT_EQ(List("SRC\\*.*", Directory), ". .. PROJEC~1");
    EXPECT_EQ(KeptNames::Move("SRC\\PROJEC~1", "DST\\PROJEC~1"), 5);
    EXPECT_EQ(Hosts("c/src"), "Project Files");
    EXPECT_EQ(KeptNames::Move("SRC\\PROJEC~1", "SRC\\JOBS"), 0);
    EXPECT_EQ(Hosts("c/src"), "JOBS");
    EXPECT_EQ(List("SRC\\JOBS\\*.*", 0), "A.DWG");
}

// A DOS name that holds letters of the character set is made on the host in UTF-8, and found
// under the same DOS name again.
TEST_F(KeptNames, LettersOfTheCharacterSetReachTheHostAsUtf8) {
    Write("c/src/Übersicht.dwg", "u");
    Write("c/dst/Übersicht.dwg", "taken");
    Start();
    ASSERT_EQ(List("SRC\\*.*", 0), "\x9a" "BERSI~1.DWG");
    ASSERT_EQ(KeptNames::Copy("SRC\\\x81" "bersi~1.dwg", "DST\\\x9a" "BERSI~2.DWG"), 0);
    EXPECT_EQ(Hosts("c/dst"), "ÜBERSI~2.DWG|Übersicht.dwg");
    dosl::InvalidateAll();
    EXPECT_EQ(List("DST\\*.*", 0), "\x9a" "BERSI~2.DWG \x9a" "BERSI~1.DWG");
    MkDir("DST\\\x8e" "RGER");
    EXPECT_EQ(IOResult(), 0);
    EXPECT_TRUE(fs::is_directory(top / "c/dst/ÄRGER"));
}

}  // namespace
