// The command line, the environment, FindHomeDir, child programs and memory.
#include "DosFixture.h"
#include "ScreenKit.h"
#include "TestSupport.h"

using namespace pc;

// Environment variables belong to the whole process, so the tests that change PATH save it first
// and put it back at the end.
class Programs : public DosFixture {
protected:
    // Tests copy this host program below c/, since it needs a place on a drive before Exec can
    // name it in DOS form.
    std::string childHost() { return DOS_TEST_CHILD; }
};

// An entry of PATH that lies on no drive drops out of the DOS form: of the three directories set
// here, /nowhere/else leaves no trace, not even an empty element between the semicolons.
TEST_F(Programs, PathAndComspecInDosForm) {
    Dir("c/bin");
    Dir("c/acad");
    Write("c/bin/sh", "#!/bin/sh\n");
    std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
    std::string path = (top / "c/bin").string() + ":/nowhere/else:" + (top / "c/acad").string();
    setenv("PATH", path.c_str(), 1);
    // COMSPEC has to be absent here, because SHELL is translated in its place only while COMSPEC
    // itself is not set.
    unsetenv("COMSPEC");
    setenv("SHELL", (top / "c/bin/sh").c_str(), 1);
    Start();
    EXPECT_EQ(GetEnv("PATH"), "C:\\BIN;C:\\ACAD");
    EXPECT_EQ(GetEnv("path"), "C:\\BIN;C:\\ACAD");
    EXPECT_EQ(GetEnv("COMSPEC"), "C:\\BIN\\SH");
    bool sawPath = false, sawComspec = false;
    // EnvStr counts from 1, so the loop includes EnvCount(). The flags start as false, so a
    // missing variable fails the test just as a wrong value does.
    for (int i = 1; i <= EnvCount(); ++i) {
        std::string e = EnvStr(i);
        if (e.rfind("PATH=", 0) == 0) sawPath = e == "PATH=C:\\BIN;C:\\ACAD";
        if (e.rfind("COMSPEC=", 0) == 0) sawComspec = e == "COMSPEC=C:\\BIN\\SH";
    }
    EXPECT_TRUE(sawPath);
    EXPECT_TRUE(sawComspec);
    // Set after Start and still seen by GetEnv, so the value is looked up at the call and not kept
    // from the start. A COMSPEC already in DOS form comes back unchanged and wins over SHELL.
    setenv("COMSPEC", "C:\\COMMAND.COM", 1);
    EXPECT_EQ(GetEnv("COMSPEC"), "C:\\COMMAND.COM");
    unsetenv("COMSPEC");
    setenv("PATH", savedPath.c_str(), 1);
    unsetenv("SHELL");
}

// SET and PATH as a command interpreter gives them: PATH in DOS form becomes host
// directories (one not made yet where the layer would make it), the host's own directories
// off the drives stay behind them, and it reads back in DOS form.
TEST_F(Programs, SetEnvKeepsPathInHostForm) {
    Dir("c/dos");
    std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", ("/usr/bin:" + (top / "c/dos").string()).c_str(), 1);
    Start("C=" + (top / "c").string() + ";B=!notready");
    // C:\DOS finds the existing c/dos whatever its case, while the missing c:\calvo is put down in
    // capitals. B: is not ready and Q: is not a drive of this run, so neither yields a host
    // directory. The old c/dos entry is replaced, not kept a second time, and /usr/bin moves to
    // the end.
    SetEnv("PATH", "C:\\DOS;c:\\calvo;B:\\TOOLS;Q:\\X");
    EXPECT_EQ(std::string(getenv("PATH")), (top / "c/dos").string() + ":" + (top / "c/CALVO").string() + ":/usr/bin");
    EXPECT_EQ(GetEnv("PATH"), "C:\\DOS") << "C:\\CALVO is not there yet";
    Dir("c/CALVO");
    EXPECT_EQ(GetEnv("PATH"), "C:\\DOS;C:\\CALVO");
    SetEnv("comspec", "C:\\DOS\\COMMAND.COM");
    EXPECT_EQ(GetEnv("COMSPEC"), "C:\\DOS\\COMMAND.COM");
    // An empty value removes the variable altogether: getenv gives a null pointer, not an empty
    // string.
    SetEnv("COMSPEC", "");
    EXPECT_EQ(getenv("COMSPEC"), nullptr);
    setenv("PATH", savedPath.c_str(), 1);
}

TEST_F(Programs, FindHomeDir) {
    Dir("c/calvo");
    Write("c/calvo/CALVORIN.EXE");
    std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", ("/nowhere:" + (top / "c/calvo").string()).c_str(), 1);
    // Every letter taken: no drive is left for the test program's own directory.
    std::string drives = "C=" + (top / "c").string();
    // Builds C=...;A=!notready;B=!notready;D=!notready and so on up to Z.
    for (char l = 'A'; l <= 'Z'; ++l)
        if (l != 'C') drives += std::string(";") + l + "=!notready";
    Start(drives);
    // The test program lies on no drive: its own path is empty and the program file is
    // searched in the current directory and along PATH.
    ASSERT_EQ(ParamStr(0), "");
    // The first PATH entry lies on no drive and is passed over; the second gives C:\CALVO. HomeDir
    // ends in a backslash, so a file name can be appended directly.
    FindHomeDir("CALVORIN.EXE");
    EXPECT_EQ(HomeDir, "C:\\CALVO\\");
    ChDir("\\CALVO");
    setenv("PATH", "/nowhere", 1);
    FindHomeDir("CALVORIN.EXE");
    EXPECT_EQ(HomeDir, "C:\\CALVO\\") << "found in the current directory";
    // With neither the current directory nor PATH leading to the file, the search must clear
    // HomeDir and not leave the earlier result standing.
    ChDir("\\");
    FindHomeDir("CALVORIN.EXE");
    EXPECT_EQ(HomeDir, "");
    setenv("PATH", savedPath.c_str(), 1);
}

TEST_F(Programs, ExecPassesTailStateAndExitCode) {
    fs::path child = fs::path(childHost());
    Dir("c/work");
    fs::copy_file(child, top / "c/work/CHILD.EXE");
    Dir("d/deep");
    Start("C=" + (top / "c").string() + ";D=" + (top / "d").string());
    // ChDir with a drive letter also makes that drive current, so the order counts: C: ends up
    // current while D: remembers \DEEP. The child must report both.
    ChDir("D:\\DEEP");
    ChDir("C:\\WORK");
    std::string out = (top / "out.txt").string();
    // Leading blanks, the tab and the run of three blanks all separate, giving four parameters.
    // The child's exit code is the 7 passed in the tail.
    Exec("C:\\WORK\\CHILD.EXE", "  report\t" + out + "   7 /P");
    ASSERT_EQ(DosError, 0);
    EXPECT_EQ(DosExitCode(), 7);
    EXPECT_EQ(Read("out.txt"), "argc 4\nreport\n" + out + "\n7\n/P\nself C:\\WORK\\CHILD.EXE\ncur C:\\WORK\nD D:\\DEEP\n");
    // 2 is the DOS error for a file not found, 3 for a path not found: the missing directory, not
    // the missing file, decides between them.
    Exec("C:\\WORK\\NONE.EXE", "");
    EXPECT_EQ(DosError, 2);
    Exec("C:\\NODIR\\NONE.EXE", "");
    EXPECT_EQ(DosError, 3);
    Exec("C:\\WORK", "");
    EXPECT_EQ(DosError, 2) << "a directory is no program";
    // A host program in between (a shell) that changes directory takes the child with it.
    Dir("c/work/sub");
    fs::copy_file(child, top / "c/work/sub/CHILD.EXE");
    Write("c/work/GO.EXE", "#!/bin/sh\ncd " + (top / "c/work/sub").string() + " && exec ./CHILD.EXE \"$@\"\n");
    fs::permissions(top / "c/work/GO.EXE", fs::perms::owner_exec, fs::perm_options::add);
    Start("C=" + (top / "c").string() + ";D=" + (top / "d").string(), top / "c/work");
    ChDir("D:\\DEEP");
    // The parent stands in the root of C:, so the C:\WORK\SUB that the child reports can only come
    // from the shell's cd. D:\DEEP still has to pass through the shell unharmed.
    ChDir("C:\\");
    Exec("C:\\WORK\\GO.EXE", "report " + out);
    ASSERT_EQ(DosError, 0);
    EXPECT_EQ(Read("out.txt"), "argc 2\nreport\n" + out + "\nself C:\\WORK\\SUB\\CHILD.EXE\ncur C:\\WORK\\SUB\nD D:\\DEEP\n");

    setenv("CALVO_CONV_FREE", "1000", 1);
    Start("C=" + (top / "c").string());
    Exec("C:\\WORK\\CHILD.EXE", "");
    EXPECT_EQ(DosError, 8) << "too little conventional memory";
    GiveUpMemory(100000);
    Exec("C:\\WORK\\CHILD.EXE", "");
    EXPECT_EQ(DosError, 0) << "memory given up by a swapped-out program";
    EXPECT_TRUE(TakeBackMemory());
    EXPECT_EQ(ConventionalFree(), 1000);
    unsetenv("CALVO_CONV_FREE");
}

// The current drive and directories are the machine's: whatever way a child ends, its parent
// goes on where the child left them, on every drive.
TEST_F(Programs, ChildsDriveAndDirectoriesComeBackToTheParent) {
    Dir("c/work/sub");
    Dir("d/deep");
    Dir("d/other");
    fs::copy_file(childHost(), top / "c/work/CHILD.EXE");
    struct Case {
        const char* how;
        int exitCode;
    } cases[] = {{"end", 0}, {"halt", 3}, {"stop", 101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Every round starts afresh, since the child of the round before has moved the drive and
        // the directories.
        Start("C=" + (top / "c").string() + ";D=" + (top / "d").string());
        ChDir("D:\\DEEP");
        ChDir("C:\\WORK");
        // SUB is relative to C:\WORK, where the child begins; D:\OTHER then makes D: current. The
        // parent must see both moves.
        Exec("C:\\WORK\\CHILD.EXE", std::string("go ") + c.how + " SUB D:\\OTHER");
        ASSERT_EQ(DosError, 0);
        EXPECT_EQ(DosExitCode(), c.exitCode);
        EXPECT_EQ(CurrentDriveLetter(), 'D');
        // Drives are numbered from A = 1, so 3 is C: and 4 is D:.
        EXPECT_EQ(Cwd(3), "C:\\WORK\\SUB");
        EXPECT_EQ(Cwd(4), "D:\\OTHER");
        EXPECT_EQ(List("*.*", Directory), ". ..") << "relative names go on in D:\\OTHER";
    }
    // A child that cannot be started changes nothing.
    Start("C=" + (top / "c").string() + ";D=" + (top / "d").string());
    ChDir("D:\\DEEP");
    ChDir("C:\\WORK");
    Write("c/work/BAD.EXE", "not a program");
    // With the execute bit set, a plain lack of permission is ruled out and the contents are what
    // make the start fail.
    fs::permissions(top / "c/work/BAD.EXE", fs::perms::owner_exec, fs::perm_options::add);
    Exec("C:\\WORK\\BAD.EXE", "");
    EXPECT_NE(DosError, 0);
    EXPECT_EQ(CurrentDriveLetter(), 'C');
    EXPECT_EQ(Cwd(4), "D:\\DEEP");
}

// The outermost program of a run reports its final drive and directories, also what a child
// of it left behind.
TEST_F(Programs, OutermostProgramReportsItsFinalState) {
    Dir("c/work/sub");
    Dir("d/deep");
    fs::copy_file(childHost(), top / "c/work/CHILD.EXE");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"go", "end", "D:\\DEEP", "C:\\WORK\\SUB"}, 0},
        {{"go", "halt", "C:\\WORK", "D:\\DEEP"}, 3},
        {{"go", "stop", "D:\\DEEP", "C:SUB"}, 101},
        {{"exec", "C:\\WORK\\CHILD.EXE", "go", "halt", "C:\\WORK\\SUB", "D:\\DEEP"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        calvotest::RunOptions o;
        o.hostProgram = (top / "c/work/CHILD.EXE").string();
        o.args = c.args;
        o.drives = {{'C', (top / "c").string()}, {'D', (top / "d").string()}};
        // The run begins in c/work, which is why C:SUB in the third case ends as C:\WORK\SUB.
        o.hostCwd = (top / "c/work").string();
        calvotest::RunResult r = calvotest::RunHeadless(o);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.stderrText;
        // The last argument is the last directory change, so its letter is the final drive.
        bool endsOnD = c.args.back()[0] == 'D';
        EXPECT_EQ(r.finalDrive, endsOnD ? 'D' : 'C');
        // Only the second case has "halt" in args[1] and stays in C:\WORK. In the last case
        // args[1] is the program to execute, so its C:\WORK\SUB comes from the inner child.
        EXPECT_EQ(r.finalDir('C'), c.args[1] == "halt" ? "C:\\WORK" : "C:\\WORK\\SUB");
        EXPECT_EQ(r.finalDir('D'), "D:\\DEEP");
        EXPECT_EQ(r.finalDir('E'), "");
    }
}

TEST_F(Programs, FindHomeDirFromTheProgramsOwnPath) {
    Dir("c/calvo");
    fs::copy_file(childHost(), top / "c/calvo/CALVORIN.EXE");
    Start();
    std::string out = (top / "home.txt").string();
    // The child writes its HomeDir to the file. Started through Exec from a drive, it knows its
    // own DOS path, and no PATH is set up for it here.
    Exec("C:\\CALVO\\CALVORIN.EXE", "home " + out);
    ASSERT_EQ(DosError, 0);
    EXPECT_EQ(Read("home.txt"), "C:\\CALVO\\");
}

TEST_F(Programs, ParametersAreSplitAtBlanksAsDosSplitsTheTail) {
    Start();
    char a0[] = "PROG", a1[] = "  one\ttwo ", a2[] = "", a3[] = "C:\\DRAWINGS\\HOUSE";
    char* argv[] = {a0, a1, a2, a3, nullptr};
    // One host argument may hold several DOS parameters: a1 splits into "one" and "two", the empty
    // a2 yields none, and a3 becomes the third. Asking beyond the count gives an empty string.
    detail::StartDos(4, argv);
    ASSERT_EQ(ParamCount(), 3);
    EXPECT_EQ(ParamStr(1), "one");
    EXPECT_EQ(ParamStr(2), "two");
    EXPECT_EQ(ParamStr(3), "C:\\DRAWINGS\\HOUSE");
    EXPECT_EQ(ParamStr(4), "");
}

TEST_F(Programs, ExpandedMemory) {
    // An expanded memory page has 16 KB, so 64 KB make the four pages expected below.
    setenv("CALVO_EMS_KB", "64", 1);
    Start();
    EXPECT_TRUE(EmsPresent());
    EXPECT_EQ(EmsFreePages(), 4);
    EXPECT_EQ(EmsPageFrame(), 0xE000);
    std::uint16_t h1 = 0, h2 = 0;
    EXPECT_TRUE(EmsAllocate(3, h1));
    EXPECT_FALSE(EmsAllocate(2, h2)) << "only one page left";
    std::string page(16384, 'q');
    EXPECT_TRUE(EmsWrite(h1, 2, page.data(), page.size()));
    // Pages of a handle count from 0: three allocated pages are 0 to 2, and 3 is refused.
    EXPECT_FALSE(EmsWrite(h1, 3, page.data(), page.size()));
    std::string back(16384, 0);
    EXPECT_TRUE(EmsRead(h1, 2, back.data(), back.size()));
    EXPECT_EQ(back, page);
    EXPECT_TRUE(EmsFree(h1));
    // A handle is dead once freed; a second free is refused and must not raise the count of free
    // pages above 4.
    EXPECT_FALSE(EmsFree(h1));
    EXPECT_EQ(EmsFreePages(), 4);
    // The manager's device can be opened by name while it is installed.
    DosFile dev;
    Assign(dev, "EMMXXXX0");
    Reset(dev);
    EXPECT_EQ(IOResult(), 0);
    Close(dev);
    // NUL is the device in whatever directory and with whatever extension it is named, so what is
    // written vanishes and no file appears.
    Assign(dev, "C:\\ANY\\NUL.TXT");
    Rewrite(dev);
    BlockWrite(dev, "gone", 4);
    Close(dev);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_FALSE(fs::exists(top / "c/NUL.TXT"));
    setenv("CALVO_EMS_FRAME", "none", 1);
    Start();
    EXPECT_EQ(EmsPageFrame(), 0);
    // Zero kilobytes mean no manager at all. Its device name then goes with it, and opening it
    // fails with 2 like a missing file.
    setenv("CALVO_EMS_KB", "0", 1);
    Start();
    EXPECT_FALSE(EmsPresent());
    Assign(dev, "EMMXXXX0");
    Reset(dev);
    EXPECT_EQ(IOResult(), 2);
    unsetenv("CALVO_EMS_KB");
    unsetenv("CALVO_EMS_FRAME");
    EXPECT_EQ(BiosMemoryKb(), 640);
    Start();
    EXPECT_GT(ConventionalFree(), 45000) << "Skimmo runs beside the browser by default";
}
