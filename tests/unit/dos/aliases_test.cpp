// Aliases of host names stay with their entries for the whole run, in every program of it: a
// program that still holds a name after its entry went away must never reach another file.
#include "DosFixture.h"
#include "dos/DosState.h"

using namespace pc;

namespace {

class Aliases : public DosFixture {
protected:
    // c/ holds "Very Long A.dwg", "... B.dwg", "... C.dwg" (contents "A", "B", "C"), listed once.
    void StartWithThree() {
        for (const char* n : {"A", "B", "C"}) Write(std::string("c/Very Long ") + n + ".dwg", n);
        Start();
        ASSERT_EQ(List("*.DWG"), "VERYLO~1.DWG VERYLO~2.DWG VERYLO~3.DWG");
    }
    std::string Content(const std::string& dosName) {
        DosFile f;
        Assign(f, dosName);
        auto mode = FileMode;
        FileMode = 0;
        Reset(f);
        FileMode = mode;
        if (int c = IOResult()) return "error " + std::to_string(c);
        char buf[16];
        std::int64_t got = 0;
        BlockRead(f, buf, sizeof buf, &got);
        Close(f);
        IOResult();
        return std::string(buf, static_cast<std::size_t>(got));
    }
    bool Host(const std::string& rel) { return fs::exists(top / rel); }
};

// The run's memory keeps the names that a program was given (a search reported them, a path
// named them), not those of entries that a search passed over.
TEST_F(Aliases, OnlyTheNamesAProgramSawAreRemembered) {
    for (const char* n : {"Very Long A.dwg", "Very Long X.txt", "Very Long Y.txt"}) Write(std::string("c/") + n, "x");
    Start();
    ASSERT_EQ(List("*.DWG"), "VERYLO~1.DWG");
    ASSERT_EQ(Content("VERYLO~2.TXT"), "x");
    dosl::RememberAllGiven();
    const auto& memory = dosl::RememberedNames(fs::canonical(top / "c").string());
    EXPECT_TRUE(memory.byHost.Find("Very Long A.dwg"));
    EXPECT_TRUE(memory.byHost.Find("Very Long Y.txt"));
    EXPECT_FALSE(memory.byHost.Find("Very Long X.txt"));
}

// However the entry of VERYLO~1.DWG goes away, the names of the others stay, a name held for
// a gone entry finds nothing, and a new file never gets a name the directory gave before.
TEST_F(Aliases, NamesOfTheOthersStayWhenOneEntryGoesAway) {
    struct Case {
        const char* how;
        void (*act)(const fs::path& c);  // c: the host directory of C:
        const char* after;   // the listing after the change
        const char* newName; // the name of "Very Long D.dwg" created afterwards
    };
    const Case cases[] = {
        {"erased by the layer", [](const fs::path&) { Erase("VERYLO~1.DWG"); },
         "VERYLO~2.DWG VERYLO~3.DWG", "VERYLO~4.DWG"},
        {"renamed by the layer to a valid name", [](const fs::path&) { Rename("VERYLO~1.DWG", "A.DWG"); },
         "A.DWG VERYLO~2.DWG VERYLO~3.DWG", "VERYLO~4.DWG"},
        {"moved by the layer to another directory", [](const fs::path&) { Rename("VERYLO~1.DWG", "SUB\\VERYLO~1.DWG"); },
         "VERYLO~2.DWG VERYLO~3.DWG", "VERYLO~4.DWG"},
        {"deleted on the host", [](const fs::path& c) { fs::remove(c / "Very Long A.dwg"); },
         "VERYLO~2.DWG VERYLO~3.DWG", "VERYLO~4.DWG"},
        {"renamed on the host to another long name",
         [](const fs::path& c) { fs::rename(c / "Very Long A.dwg", c / "Very Long Z.dwg"); },
         "VERYLO~2.DWG VERYLO~3.DWG VERYLO~4.DWG", "VERYLO~5.DWG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        fs::remove_all(top / "c");
        Dir("c/sub");
        StartWithThree();
        c.act(top / "c");
        ASSERT_EQ(IOResult(), 0);
        EXPECT_EQ(List("*.DWG"), c.after);
        EXPECT_EQ(Content("VERYLO~2.DWG"), "B");
        EXPECT_EQ(Content("VERYLO~3.DWG"), "C");
        std::uint16_t attr = 0;
        GetFAttr("VERYLO~1.DWG", attr);
        EXPECT_EQ(DosError, 2) << "a name whose entry is gone is not found";
        Erase("VERYLO~2.DWG");
        EXPECT_EQ(IOResult(), 0);
        EXPECT_FALSE(Host("c/Very Long B.dwg")) << "erasing ~2 erases B";
        EXPECT_TRUE(Host("c/Very Long C.dwg"));
        EXPECT_EQ(Content("VERYLO~3.DWG"), "C");
        Write("c/Very Long D.dwg", "D");
        EXPECT_EQ(Content(c.newName), "D");
        Erase("VERYLO~1.DWG");
        EXPECT_EQ(IOResult(), 2);
        Erase("VERYLO~2.DWG");
        EXPECT_EQ(IOResult(), 2);
        EXPECT_TRUE(Host("c/Very Long C.dwg") && Host("c/Very Long D.dwg"));
    }
}

TEST_F(Aliases, DirectoryNamesStayWhenOneDirectoryGoesAway) {
    for (const char* n : {"A", "B", "C"}) Write(std::string("c/Very Long ") + n + "/" + n + ".TXT");
    Start();
    ASSERT_EQ(List("*.*", Directory), "VERYLO~1 VERYLO~2 VERYLO~3");
    fs::remove(top / "c/Very Long A/A.TXT");
    RmDir("VERYLO~1");
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(List("*.*", Directory), "VERYLO~2 VERYLO~3");
    EXPECT_EQ(List("VERYLO~2\\*.TXT"), "B.TXT");
    ChDir("VERYLO~1");
    EXPECT_EQ(IOResult(), 3);
    fs::rename(top / "c/Very Long B", top / "c/Other Long B");
    Dir("c/Very Long D");
    EXPECT_EQ(List("VERYLO~*", Directory), "VERYLO~3 VERYLO~4");
    EXPECT_EQ(List("VERYLO~3\\*.TXT"), "C.TXT");
    EXPECT_EQ(List("VERYLO~2\\*.TXT"), "") << "the name of the renamed directory reaches nothing";
    EXPECT_EQ(List("OTHERL~1\\*.TXT"), "B.TXT");
    // A directory removed and made again under its name keeps what was given in it.
    Write("c/x/Very Long A.dwg");
    ASSERT_EQ(List("X\\*.DWG"), "VERYLO~1.DWG");
    fs::remove_all(top / "c/x");
    Write("c/x/Very Long Q.dwg");
    EXPECT_EQ(List("X\\*.DWG"), "VERYLO~2.DWG");
}

// Without anything given before, names are numbered in host-name order, whatever order the
// entries were made in; entries that arrive together later are numbered the same way.
TEST_F(Aliases, NewNamesAreNumberedInHostNameOrder) {
    for (const char* n : {"C", "A", "B"}) Write(std::string("c/Very Long ") + n + ".dwg", n);
    Start();
    EXPECT_EQ(List("*.DWG"), "VERYLO~1.DWG VERYLO~2.DWG VERYLO~3.DWG");
    EXPECT_EQ(Content("VERYLO~1.DWG"), "A");
    EXPECT_EQ(Content("VERYLO~3.DWG"), "C");
    Write("c/new/Long name 2.txt", "2");
    Write("c/new/Long name 1.txt", "1");
    EXPECT_EQ(List("NEW\\*.TXT"), "LONGNA~1.TXT LONGNA~2.TXT");
    EXPECT_EQ(Content("NEW\\LONGNA~1.TXT"), "1");
    Write("c/new/Long name 4.txt", "4");
    Write("c/new/Long name 3.txt", "3");
    Write("c/new/Long name 0.txt", "0");
    EXPECT_EQ(List("NEW\\*.TXT"), "LONGNA~3.TXT LONGNA~1.TXT LONGNA~2.TXT LONGNA~4.TXT LONGNA~5.TXT");
    EXPECT_EQ(Content("NEW\\LONGNA~3.TXT"), "0");
    EXPECT_EQ(Content("NEW\\LONGNA~4.TXT"), "3");
    EXPECT_EQ(Content("NEW\\LONGNA~5.TXT"), "4");
}

// A new run remembers nothing: an unchanged directory gets the names it gets on every run.
TEST_F(Aliases, ANewRunNumbersAfresh) {
    StartWithThree();
    Erase("VERYLO~1.DWG");
    ASSERT_EQ(List("*.DWG"), "VERYLO~2.DWG VERYLO~3.DWG");
    Start();
    EXPECT_EQ(List("*.DWG"), "VERYLO~1.DWG VERYLO~2.DWG");
    EXPECT_EQ(Content("VERYLO~1.DWG"), "B");
}

// Real host names are what they are, but a gone one that looks like an alias is never given to
// another entry; a case variant that had to take an alias keeps it when the other one goes.
// Another program renames the file of VERYLO~1.DWG away and makes a real file of that very
// name: the held name still finds nothing (Del must not erase the new file), and the new file
// has a name of its own. A file the layer itself makes under the name is that name.
TEST_F(Aliases, AHeldAliasNeverReachesAFileAnotherProgramMakesUnderIt) {
    StartWithThree();
    fs::rename(top / "c/Very Long A.dwg", top / "c/Renamed.dwg");
    Write("c/VERYLO~1.DWG", "new");
    Erase("VERYLO~1.DWG");
    EXPECT_EQ(IOResult(), 2);
    EXPECT_EQ(Read("c/VERYLO~1.DWG"), "new");
    EXPECT_EQ(List("*.DWG"), "RENAMED.DWG VERYLO~4.DWG VERYLO~2.DWG VERYLO~3.DWG");
    EXPECT_EQ(Content("VERYLO~4.DWG"), "new");
    Erase("VERYLO~4.DWG");
    EXPECT_EQ(IOResult(), 0);
    EXPECT_FALSE(Host("c/VERYLO~1.DWG"));
    DosFile f;
    Assign(f, "VERYLO~1.DWG");
    Rewrite(f);
    BlockWrite(f, "made", 4);
    Close(f);
    ASSERT_EQ(IOResult(), 0);
    Write("c/other.txt");  // another program's change: the directory is read again
    EXPECT_EQ(List("VERYLO~1.DWG"), "VERYLO~1.DWG");
    EXPECT_EQ(Content("VERYLO~1.DWG"), "made");
}

TEST_F(Aliases, HostNamesThatCollideWithAliases) {
    Write("c/Very Long A.dwg", "A");
    Write("c/VERYLO~2.DWG", "real");
    Write("c/Very Long B.dwg", "B");
    Write("c/ABC.TXT", "upper");
    Write("c/abc.txt", "lower");
    Start();
    EXPECT_EQ(List("*.*"), "ABC.TXT VERYLO~2.DWG VERYLO~1.DWG VERYLO~3.DWG ABC~1.TXT");
    fs::remove(top / "c/VERYLO~2.DWG");
    fs::remove(top / "c/ABC.TXT");
    Write("c/Very Long D.dwg", "D");
    EXPECT_EQ(List("*.*"), "VERYLO~1.DWG VERYLO~3.DWG VERYLO~4.DWG ABC~1.TXT");
    EXPECT_EQ(Content("ABC~1.TXT"), "lower");
    EXPECT_EQ(Content("VERYLO~4.DWG"), "D");
    // A program that makes a file under a name given before gets that very name.
    DosFile f;
    Assign(f, "VERYLO~2.DWG");
    Rewrite(f);
    Close(f);
    ASSERT_EQ(IOResult(), 0);
    EXPECT_TRUE(Host("c/VERYLO~2.DWG"));
    EXPECT_EQ(List("VERYLO~2.DWG"), "VERYLO~2.DWG");
}

// Parent and child programs of a run see the same names, each after what the other did.
TEST_F(Aliases, ParentAndChildShareTheRunsNames) {
    fs::copy_file(DOS_TEST_CHILD, top / "c/CHILD.EXE");
    for (const char* n : {"A", "B", "C"}) Write(std::string("c/Very Long ") + n + ".dwg", n);
    for (const char* n : {"A", "B"}) Write(std::string("c/sub/Very Long ") + n + ".dwg", n);
    Start();
    ASSERT_EQ(List("*.DWG"), "VERYLO~1.DWG VERYLO~2.DWG VERYLO~3.DWG");
    Erase("VERYLO~1.DWG");
    ASSERT_EQ(IOResult(), 0);
    std::string out = (top / "out").string();
    // The child erases with the names its parent showed, and is the first to list SUB.
    Exec("C:\\CHILD.EXE", "names " + out + " *.DWG VERYLO~2.DWG");
    ASSERT_EQ(DosError, 0);
    EXPECT_EQ(Read("out"), "VERYLO~2.DWG VERYLO~3.DWG\nerase VERYLO~2.DWG 0");
    EXPECT_FALSE(Host("c/Very Long B.dwg"));
    EXPECT_TRUE(Host("c/Very Long C.dwg"));
    Exec("C:\\CHILD.EXE", "names " + out + " SUB\\*.DWG SUB\\VERYLO~1.DWG");
    ASSERT_EQ(DosError, 0);
    EXPECT_EQ(Read("out"), "VERYLO~1.DWG VERYLO~2.DWG\nerase SUB\\VERYLO~1.DWG 0");
    // Back in the parent, the names the child gave hold.
    Write("c/sub/Very Long C.dwg", "C");
    EXPECT_EQ(List("SUB\\*.DWG"), "VERYLO~2.DWG VERYLO~3.DWG");
    EXPECT_EQ(Content("SUB\\VERYLO~2.DWG"), "B");
    EXPECT_EQ(Content("SUB\\VERYLO~3.DWG"), "C");
    // A grandchild sees what both gave.
    Exec("C:\\CHILD.EXE", "exec C:\\CHILD.EXE names " + out + " SUB\\*.DWG");
    ASSERT_EQ(DosError, 0);
    EXPECT_EQ(Read("out"), "VERYLO~2.DWG VERYLO~3.DWG");
}


// A program appends the names it gives to the run's memory in large writes: before a child
// starts, every name given so far is there, those of the first directories listed (appended
// when the records filled a write) as well as those of the last ones.
TEST_F(Aliases, AChildSeesTheNamesOfEveryDirectoryItsParentListed) {
    fs::copy_file(DOS_TEST_CHILD, top / "c/CHILD.EXE");
    constexpr int Dirs = 600;  // more records than one write takes
    for (int i = 0; i < Dirs; ++i)
        for (const char* n : {"A", "B"}) Write("c/d" + std::to_string(i) + "/Very Long " + n + ".dwg", n);
    Start();
    for (int i = 0; i < Dirs; ++i) ASSERT_EQ(List("D" + std::to_string(i) + "\\*.DWG"), "VERYLO~1.DWG VERYLO~2.DWG");
    std::string out = (top / "out").string();
    for (int i : {0, Dirs / 2, Dirs - 1}) {
        SCOPED_TRACE(i);
        std::string dir = "D" + std::to_string(i) + "\\";
        Erase(dir + "VERYLO~1.DWG");
        ASSERT_EQ(IOResult(), 0);
        Exec("C:\\CHILD.EXE", "names " + out + " " + dir + "*.DWG");
        ASSERT_EQ(DosError, 0);
        EXPECT_EQ(Read("out"), "VERYLO~2.DWG");
    }
}
}  // namespace

namespace {
// Numbered drawings, listed, some erased and renamed by the layer, new ones made on the host:
// the names the run gives, pinned.
TEST_F(Aliases, NumberedDrawingsKeepTheirNamesThroughTheRun) {
    for (int i = 1; i <= 14; ++i) {
        char b[32];
        std::snprintf(b, sizeof b, "c/file%05d.dwg", i);
        Write(b, std::to_string(i));
    }
    Start();
    ASSERT_EQ(List("*.DWG"),
              "FILE00~1.DWG FILE00~2.DWG FILE00~3.DWG FILE00~4.DWG FILE00~5.DWG FILE00~6.DWG FILE00~7.DWG "
              "FILE00~8.DWG FILE00~9.DWG FILE0~10.DWG FILE0~11.DWG FILE0~12.DWG FILE0~13.DWG FILE0~14.DWG");
    Erase("FILE00~2.DWG");
    Erase("FILE0~11.DWG");
    Rename("FILE00~3.DWG", "PLAN.DWG");
    ASSERT_EQ(IOResult(), 0);
    Write("c/file00002.dwg", "new 2");
    Write("c/file00000.dwg", "new 0");
    Write("c/file00015.dwg", "15");
    EXPECT_EQ(List("*.DWG"),
              "PLAN.DWG FILE0~15.DWG FILE00~1.DWG FILE00~2.DWG FILE00~4.DWG FILE00~5.DWG FILE00~6.DWG "
              "FILE00~7.DWG FILE00~8.DWG FILE00~9.DWG FILE0~10.DWG FILE0~12.DWG FILE0~13.DWG FILE0~14.DWG "
              "FILE0~16.DWG");
    EXPECT_EQ(Content("FILE0~15.DWG"), "new 0");
    EXPECT_EQ(Content("FILE00~2.DWG"), "new 2") << "a host name made again takes the name it had";
    EXPECT_EQ(Content("FILE0~16.DWG"), "15");
}
}  // namespace

namespace {
// A host file named like a device the layer opens by name gets an alias, so that the name
// shown reaches the file and not the device; names of no device here are files as they are.
TEST_F(Aliases, HostFilesNamedLikeDevicesGetAliases) {
    Write("c/nul.dwg", "drawing");
    Write("c/NUL", "plain");
    Write("c/EMMXXXX0.DAT", "data");
    Write("c/con.txt", "text");
    setenv("CALVO_EMS_KB", "64", 1);
    Start();
    unsetenv("CALVO_EMS_KB");
    EXPECT_EQ(List("*.*"), "EMMXXX~1.DAT NUL~1 CON.TXT NUL~1.DWG");
    EXPECT_EQ(Content("NUL~1.DWG"), "drawing");
    EXPECT_EQ(Content("NUL.DWG"), "") << "the device itself";
    EXPECT_EQ(Content("EMMXXX~1.DAT"), "data");
    EXPECT_EQ(Content("CON.TXT"), "text");
    Rename("CON.TXT", "NUL.TXT");
    EXPECT_EQ(IOResult(), 5) << "a device is no name to rename a file to";
    MkDir("NUL");
    EXPECT_EQ(IOResult(), 5);
    Erase("NUL~1.DWG");
    EXPECT_EQ(IOResult(), 0);
    EXPECT_FALSE(Host("c/nul.dwg"));
    EXPECT_EQ(Content("NUL~1"), "plain");
    // Without the expanded-memory manager EMMXXXX0 is an ordinary name.
    Start();
    EXPECT_EQ(List("EMM*.*"), "EMMXXXX0.DAT");
}
}  // namespace
