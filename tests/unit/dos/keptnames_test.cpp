// A file that a program copies or moves under the DOS name it is listed as keeps the user's
// host name; the program goes on finding it under that DOS name for the rest of the run.
#include <algorithm>

#include "DosFixture.h"
#include "dos/DosState.h"

using namespace pc;

namespace {

class KeptNames : public DosFixture {
protected:
    static void ResetForReading(DosFile& f, const std::string& name) {
        Assign(f, name);
        const int mode = FileMode;
        FileMode = 0;
        Reset(f);
        FileMode = mode;
    }
    // What a copy routine does: the source open for reading while the copy is made.
    static int Copy(const std::string& from, const std::string& to) {
        DosFile src, dst;
        ResetForReading(src, from);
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
    // What a DOS name reads.
    static std::string DosRead(const std::string& name) {
        DosFile f;
        ResetForReading(f, name);
        if (IOResult()) return "(none)";
        char buf[64];
        std::int64_t n = 0;
        BlockRead(f, buf, sizeof buf, &n);
        Close(f);
        IOResult();
        return std::string(buf, static_cast<std::size_t>(n));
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
        const char* toHolds;  // what the DOS name `to` reads afterwards ("" where it is on D:)
    };
    const Case cases[] = {
        {"copy of a long name", {"Site Plan Rev 3.dwg"}, {}, KeptNames::Copy, "SRC\\SITEPL~1.DWG", "DST\\SITEPL~1.DWG",
         0, "Site Plan Rev 3.dwg", "Site Plan Rev 3.dwg", "SITEPL~1.DWG", "Site Plan Rev 3.dwg"},
        {"copy of a long upper-case name", {"GROUND-FLOOR_v12.DWG"}, {}, KeptNames::Copy, "SRC\\GROUND~1.DWG",
         "DST\\GROUND~1.DWG", 0, "GROUND-FLOOR_v12.DWG", "GROUND-FLOOR_v12.DWG", "GROUND~1.DWG",
         "GROUND-FLOOR_v12.DWG"},
        {"copy of an 8.3 name in lower case", {"A-101.dwg"}, {}, KeptNames::Copy, "SRC\\A-101.DWG", "DST\\A-101.DWG", 0,
         "A-101.dwg", "A-101.dwg", "A-101.DWG", "A-101.dwg"},
        {"copy to another drive", {"Site Plan Rev 3.dwg"}, {}, KeptNames::Copy, "SRC\\SITEPL~1.DWG", "D:\\SITEPL~1.DWG",
         0, "Site Plan Rev 3.dwg", "", "", ""},
        {"copy under another DOS name is made as that name", {"Site Plan Rev 3.dwg"}, {}, KeptNames::Copy,
         "SRC\\SITEPL~1.DWG", "DST\\SITEPL~1.BAK", 0, "Site Plan Rev 3.dwg", "SITEPL~1.BAK", "SITEPL~1.BAK", "Site Plan Rev 3.dwg"},
        {"copy onto another host file of that DOS name is made beside it", {"Site Plan Rev 3.dwg"},
         {"Site Plan Rev 9.dwg"}, KeptNames::Copy, "SRC\\SITEPL~1.DWG", "DST\\SITEPL~1.DWG", 0, "Site Plan Rev 3.dwg",
         "Site Plan Rev 3.dwg|Site Plan Rev 9.dwg", "SITEPL~2.DWG SITEPL~1.DWG", "old"},
        {"copy onto the same host name replaces it", {"Site Plan Rev 3.dwg"}, {"Site Plan Rev 3.dwg"},
         KeptNames::Copy, "SRC\\SITEPL~1.DWG", "DST\\SITEPL~1.DWG", 0, "Site Plan Rev 3.dwg", "Site Plan Rev 3.dwg",
         "SITEPL~1.DWG", "Site Plan Rev 3.dwg"},
        {"copy onto another host file of that DOS name replaces the file of its host name",
         {"Site Plan Rev 3.dwg"}, {"Site Plan Rev 1.dwg", "Site Plan Rev 3.dwg"}, KeptNames::Copy,
         "SRC\\SITEPL~1.DWG", "DST\\SITEPL~1.DWG", 0, "Site Plan Rev 3.dwg", "Site Plan Rev 1.dwg|Site Plan Rev 3.dwg",
         "SITEPL~1.DWG SITEPL~2.DWG", "old"},
        {"copy of an 8.3 name onto its case variant replaces it", {"A-101.dwg"}, {"A-101.DWG"}, KeptNames::Copy,
         "SRC\\A-101.DWG", "DST\\A-101.DWG", 0, "A-101.dwg", "A-101.DWG", "A-101.DWG", "A-101.dwg"},
        {"copy whose host name another entry of the destination holds",
         {"Site Plan Rev 1.dwg", "Site Plan Rev 2.dwg", "Site Plan Rev 3.dwg"}, {"Site Plan Rev 3.dwg"},
         KeptNames::Copy, "SRC\\SITEPL~3.DWG", "DST\\SITEPL~3.DWG", 0,
         "Site Plan Rev 1.dwg|Site Plan Rev 2.dwg|Site Plan Rev 3.dwg", "SITEPL~3.DWG|Site Plan Rev 3.dwg",
         "SITEPL~3.DWG SITEPL~1.DWG", "Site Plan Rev 3.dwg"},
        {"move of a long name", {"Site Plan Rev 3.dwg", "GROUND-FLOOR_v12.DWG"}, {}, KeptNames::Move,
         "SRC\\SITEPL~1.DWG", "DST\\SITEPL~1.DWG", 0, "GROUND-FLOOR_v12.DWG", "Site Plan Rev 3.dwg", "SITEPL~1.DWG",
         "Site Plan Rev 3.dwg"},
        {"move of an 8.3 name in lower case", {"A-101.dwg"}, {}, KeptNames::Move, "SRC\\A-101.DWG", "DST\\A-101.DWG", 0,
         "", "A-101.dwg", "A-101.DWG", "A-101.dwg"},
        {"move to another drive is refused", {"Site Plan Rev 3.dwg"}, {}, KeptNames::Move, "SRC\\SITEPL~1.DWG",
         "D:\\SITEPL~1.DWG", 17, "Site Plan Rev 3.dwg", "", "", ""},
        {"move onto another host file of that DOS name is made beside it", {"Site Plan Rev 3.dwg"},
         {"Site Plan Rev 9.dwg"}, KeptNames::Move, "SRC\\SITEPL~1.DWG", "DST\\SITEPL~1.DWG", 0, "",
         "Site Plan Rev 3.dwg|Site Plan Rev 9.dwg", "SITEPL~2.DWG SITEPL~1.DWG", "old"},
        {"move onto the same host name is refused", {"Site Plan Rev 3.dwg"}, {"Site Plan Rev 3.dwg"},
         KeptNames::Move, "SRC\\SITEPL~1.DWG", "DST\\SITEPL~1.DWG", 5, "Site Plan Rev 3.dwg", "Site Plan Rev 3.dwg",
         "SITEPL~1.DWG", "old"},
        {"move onto another host file of that DOS name, its host name taken there, is refused",
         {"Site Plan Rev 3.dwg"}, {"Site Plan Rev 1.dwg", "Site Plan Rev 3.dwg"}, KeptNames::Move,
         "SRC\\SITEPL~1.DWG", "DST\\SITEPL~1.DWG", 5, "Site Plan Rev 3.dwg", "Site Plan Rev 1.dwg|Site Plan Rev 3.dwg",
         "SITEPL~1.DWG SITEPL~2.DWG", "old"},
        {"move of an 8.3 name onto its case variant is refused", {"A-101.dwg"}, {"A-101.DWG"}, KeptNames::Move,
         "SRC\\A-101.DWG", "DST\\A-101.DWG", 5, "A-101.dwg", "A-101.DWG", "A-101.DWG", "old"},
        {"move whose host name another entry of the destination holds",
         {"Site Plan Rev 1.dwg", "Site Plan Rev 3.dwg"}, {"Site Plan Rev 3.dwg"}, KeptNames::Move, "SRC\\SITEPL~2.DWG",
         "DST\\SITEPL~2.DWG", 0, "Site Plan Rev 1.dwg", "SITEPL~2.DWG|Site Plan Rev 3.dwg", "SITEPL~2.DWG SITEPL~1.DWG",
         "Site Plan Rev 3.dwg"},
        {"rename in place to a typed name", {"Site Plan Rev 3.dwg"}, {}, KeptNames::Move, "SRC\\SITEPL~1.DWG",
         "SRC\\PLAN3.DWG", 0, "PLAN3.DWG", "", "", "Site Plan Rev 3.dwg"},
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
        if (!toD) { EXPECT_EQ(DosRead(c.to), c.toHolds); }
        if (c.code == 0) {
            // The program's name for the file reaches a file: its date, a second copy from it.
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

// A copy and a move onto the alias that another host file of the destination is listed
// under leave that file alone: the program's handle writes, dates and closes the new file,
// the DOS name it asked for still reads the old one, and the new file has an alias of its own
// in the run and in a child program.
TEST_F(KeptNames, AFileBesideAnotherOfItsAliasHasItsOwn) {
    fs::copy_file(DOS_TEST_CHILD, top / "c/CHILD.EXE");
    Write("c/src/Site Plan Rev 3.dwg", "rev 3");
    Write("c/src/drawing two.dwg", "two");
    Write("c/dst/Site Plan Rev 9.dwg", "rev 9");
    Write("c/dst/drawing one.dwg", "one");
    Start();
    ASSERT_EQ(List("SRC\\*.*", 0), "SITEPL~1.DWG DRAWIN~1.DWG");
    DosFile src, dst;
    ResetForReading(src, "SRC\\SITEPL~1.DWG");
    Assign(dst, "DST\\SITEPL~1.DWG");
    Rewrite(dst);
    BlockWrite(dst, "copy", 4);
    const std::int32_t time = (40 << 25) | (3 << 21) | (7 << 16) | (12 << 11);  // 7 Mar 2020 12:00
    SetFTime(dst, time);
    Close(dst);
    Close(src);
    ASSERT_EQ(IOResult(), 0);
    ASSERT_EQ(KeptNames::Move("SRC\\DRAWIN~1.DWG", "DST\\DRAWIN~1.DWG"), 0);
    EXPECT_EQ(Hosts("c/dst"), "Site Plan Rev 3.dwg|Site Plan Rev 9.dwg|drawing one.dwg|drawing two.dwg");
    EXPECT_EQ(Read("c/dst/Site Plan Rev 3.dwg"), "copy");
    EXPECT_EQ(Read("c/dst/Site Plan Rev 9.dwg"), "rev 9");
    EXPECT_EQ(Read("c/dst/drawing two.dwg"), "two");
    EXPECT_EQ(DosRead("DST\\SITEPL~1.DWG"), "rev 9");
    EXPECT_EQ(DosRead("DST\\SITEPL~2.DWG"), "copy");
    EXPECT_EQ(DosRead("DST\\DRAWIN~1.DWG"), "one");
    EXPECT_EQ(DosRead("DST\\DRAWIN~2.DWG"), "two");
    std::int32_t got = 0;
    GetFTime("DST\\SITEPL~2.DWG", got);
    EXPECT_EQ(got, time);
    const std::string out = (top / "out").string();
    Exec("C:\\CHILD.EXE", "names " + out + " DST\\*.DWG");
    ASSERT_EQ(DosError, 0);
    EXPECT_EQ(Read("out"), "SITEPL~2.DWG SITEPL~1.DWG DRAWIN~1.DWG DRAWIN~2.DWG");
    dosl::InvalidateAll();
    EXPECT_EQ(List("DST\\*.DWG", 0), "SITEPL~2.DWG SITEPL~1.DWG DRAWIN~1.DWG DRAWIN~2.DWG");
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
