// HXSETUP run on real files: a drive C: in a temporary directory, the program started in
// C:\ACAD with ACAD.PGP as the fixture left it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace calvotest;

namespace {

const std::string Heading = "\nInstallation for HOPLAX! Ver 2.5\n\n";

const std::string TenLines =
    "HX,HX /N,300000,,0\r\n"
    "AH,HX /N /AH,300000,,0\r\n"
    "LH,HX /N /LH,300000,,0\r\n"
    "CN,HX /N /CN,300000,,0\r\n"
    "CBP,HX /N /CBP,300000,,0\r\n"
    "EE,HX /N /EE,300000,,0\r\n"
    "EZ,HX /N /EZ,300000,,0\r\n"
    "INSB,HX /N /INSB,300000,,0\r\n"
    "EL,HX /N /EL,300000,,0\r\n"
    "LL,HX /N /LL,300000,,0\r\n";

const std::string SamplePgp =
    "CATALOG,DIR /W,30000,*Files: ,0\r\n"
    "DEL,DEL,30000,File to delete: ,0\r\n"
    "EDIT,EDLIN,42000,File to edit: ,0\r\n";

RunResult RunIn(TempDir& disk, const std::string& drive = "", const std::string& stopAt = "",
                std::function<void(int)> atStop = [](int pid) { kill(-pid, SIGKILL); }) {
    RunOptions o;
    o.stopAt = stopAt;
    o.atStop = std::move(atStop);
    o.program = "HXSETUP.EXE";
    o.drivesSetting = "C=" + disk.path().string() + drive;
    o.hostCwd = (disk.path() / "ACAD").string();
    return RunHeadless(o);
}

std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct InstallCase {
    const char* name;
    std::string before;
    std::string oldLinesAfter;  // what precedes the ten lines afterwards
};

void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.name; }

class HxSetupInstalls : public ::testing::TestWithParam<InstallCase> {};

TEST_P(HxSetupInstalls, AppendsTheTenLinesAfterEveryOldLine) {
    TempDir disk;
    disk.write("ACAD/ACAD.PGP", GetParam().before);
    RunResult r = RunIn(disk);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stdoutText, Heading + "Installation Complete\n");
    EXPECT_EQ(disk.read("ACAD/ACAD.PGP"), GetParam().oldLinesAfter + TenLines);
    EXPECT_EQ(Entries(disk.path() / "ACAD"), std::vector<std::string>{"ACAD.PGP"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HxSetupInstalls,
    ::testing::Values(
        InstallCase{"NoHxLine", SamplePgp, SamplePgp},
        InstallCase{"Empty", "", ""},
        InstallCase{"LastLineWithoutLineEnd", "SH,,30000,*DOS Command: ,0\r\nTYPE,TYPE,30000",
                    "SH,,30000,*DOS Command: ,0\r\nTYPE,TYPE,30000\r\n"},
        // No line is cut, however long: every byte of the user's file stays.
        InstallCase{"LongLinesStayWhole",
                    "A" + std::string(299, 'x') + "\r\nNEXT,,0\r\n" + std::string(20000, 'z') + "\r\n",
                    "A" + std::string(299, 'x') + "\r\nNEXT,,0\r\n" + std::string(20000, 'z') + "\r\n"},
        // CR alone ends a line, as old editors wrote them: the lines are written back whole,
        // with CR LF (read as one line, the file was cut at 255 characters).
        InstallCase{"CrOnlyLineEnds",
                    "CATALOG,DIR /W,30000,*Files: ,0\r" + std::string(300, 'c') + "\rEDIT,EDLIN,42000,File: ,0\r",
                    "CATALOG,DIR /W,30000,*Files: ,0\r\n" + std::string(300, 'c') + "\r\nEDIT,EDLIN,42000,File: ,0\r\n"},
        // Only "HX," exactly at the start of a line is the entry.
        InstallCase{"LowerCaseAndIndentedAndBareHx",
                    "hx,HX /N,300000,,0\r\n HX,HX /N,300000,,0\r\nHX /N,1,,0\r\nHXA,1,,0\r\n",
                    "hx,HX /N,300000,,0\r\n HX,HX /N,300000,,0\r\nHX /N,1,,0\r\nHXA,1,,0\r\n"},
        // Lines end with LF alone in files from other editors; they are written back with CR LF.
        InstallCase{"LfLineEnds", "A,B,1,,0\nC,D,1,,0\n", "A,B,1,,0\r\nC,D,1,,0\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HxSetup, SecondRunFindsTheEntryAndLeavesTheFileAsItWas) {
    TempDir disk;
    disk.write("ACAD/ACAD.PGP", SamplePgp);
    ASSERT_EQ(RunIn(disk).exitCode, 0);
    std::string installed = disk.read("ACAD/ACAD.PGP");

    RunResult again = RunIn(disk);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.stdoutText,
              Heading + "HOPLAX! has been installed already. ACAD.PGP was not modified.\n");
    EXPECT_EQ(disk.read("ACAD/ACAD.PGP"), installed);
    EXPECT_EQ(Entries(disk.path() / "ACAD"), std::vector<std::string>{"ACAD.PGP"});
}

TEST(HxSetup, HxEntryAnywhereStopsWithTheFileUntouched) {
    TempDir disk;
    // A last line without line end and a long line: a rewrite would show in the bytes.
    std::string before = "A,B,1,,0\nHX,OLD,1,,0\r\n" + std::string(400, 'y');
    // ... and one whose lines end in CR alone, the entry on its second line.
    std::string crOnly = "A,B,1,,0\rHX,OLD,1,,0\r";
    disk.write("ACAD/ACAD.PGP", before);
    auto mtime = fs::last_write_time(disk.path() / "ACAD/ACAD.PGP");
    RunResult r = RunIn(disk);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.stdoutText,
              Heading + "HOPLAX! has been installed already. ACAD.PGP was not modified.\n");
    EXPECT_EQ(disk.read("ACAD/ACAD.PGP"), before);
    EXPECT_EQ(fs::last_write_time(disk.path() / "ACAD/ACAD.PGP"), mtime);
    EXPECT_FALSE(disk.exists("ACAD/TEMP.PG$"));

    disk.write("ACAD/ACAD.PGP", crOnly);
    r = RunIn(disk);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(disk.read("ACAD/ACAD.PGP"), crOnly);
}

TEST(HxSetup, WithoutAcadPgpNothingIsCreated) {
    TempDir disk;
    disk.write("ACAD/ACAD.LSP", "(princ)\r\n");
    RunResult r = RunIn(disk);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.stdoutText, Heading + "Unable to open the file ACAD.PGP - Cannot continue\n");
    EXPECT_EQ(Entries(disk.path() / "ACAD"), std::vector<std::string>{"ACAD.LSP"});
}

TEST(HxSetup, ExistingTempFileIsOverwritten) {
    TempDir disk;
    disk.write("ACAD/ACAD.PGP", SamplePgp);
    disk.write("ACAD/TEMP.PG$", std::string(5000, 'z'));
    RunResult r = RunIn(disk);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(disk.read("ACAD/ACAD.PGP"), SamplePgp + TenLines);
    EXPECT_FALSE(disk.exists("ACAD/TEMP.PG$"));
}

// A fault on the way: the report, exit code 1, and ACAD.PGP as it was, alone in its directory.
struct FaultCase {
    const char* name;
    const char* driveOptions;
    bool readOnlyPgp;
    const char* report;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class HxSetupFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(HxSetupFaults, KeepAcadPgpAsItWas) {
    const FaultCase& c = GetParam();
    TempDir disk;
    fs::path pgp = disk.write("ACAD/ACAD.PGP", SamplePgp);
    if (c.readOnlyPgp)
        fs::permissions(pgp, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    RunResult r = RunIn(disk, c.driveOptions);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.stdoutText, Heading + c.report + "\n");
    EXPECT_EQ(disk.read("ACAD/ACAD.PGP"), SamplePgp);
    EXPECT_EQ(Entries(disk.path() / "ACAD"), std::vector<std::string>{"ACAD.PGP"});
}

const char* const NotWritten = "Unable to write the file TEMP.PG$ - ACAD.PGP was not modified.";
INSTANTIATE_TEST_SUITE_P(
    Faults, HxSetupFaults,
    ::testing::Values(FaultCase{"WriteProtectedDriveKeepsAcadPgp", ":ro", false, NotWritten},
                      // room for the old lines, not for the ten
                      FaultCase{"FullDriveKeepsAcadPgp", ":full=120", false, NotWritten},
                      FaultCase{"ReadFailureCountsAsUnreadable", ":readfail", false,
                                "Unable to open the file ACAD.PGP - Cannot continue"},
                      FaultCase{"ReadOnlyAcadPgpIsNotReplaced", "", true,
                                "Unable to replace the file ACAD.PGP - ACAD.PGP was not modified."}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HxSetup, KilledOnTheWayAcadPgpIsThereAndARunAfterInstalls) {
    // TEMP.PG$ written but not closed; closed, with ACAD.PGP not yet replaced.
    for (const char* point : {"close:1", "rename:1"}) {
        SCOPED_TRACE(point);
        TempDir disk;
        disk.write("ACAD/ACAD.PGP", SamplePgp);
        ASSERT_TRUE(RunIn(disk, "", point).stopped);
        EXPECT_EQ(disk.read("ACAD/ACAD.PGP"), SamplePgp);
        RunResult again = RunIn(disk);
        EXPECT_EQ(again.exitCode, 0);
        EXPECT_EQ(disk.read("ACAD/ACAD.PGP"), SamplePgp + TenLines);
        EXPECT_EQ(Entries(disk.path() / "ACAD"), std::vector<std::string>{"ACAD.PGP"});
    }
}

// A second run while the first one is writing its new ACAD.PGP finds the file held (as CVINSTAL
// holds it while it merges its lines) and leaves it to the first, which completes.
TEST(HxSetup, ASecondRunWhileTheFirstWritesLeavesAcadPgpToIt) {
    TempDir disk;
    disk.write("ACAD/ACAD.PGP", SamplePgp);
    RunResult second;
    RunResult first = RunIn(disk, "", "write:1", [&](int pid) {
        second = RunIn(disk);
        kill(pid, SIGCONT);
    });
    ASSERT_TRUE(first.stopped);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.stdoutText,
              Heading + "ACAD.PGP is being changed by another program - ACAD.PGP was not modified.\n");
    EXPECT_EQ(first.exitCode, 0) << first.stdoutText;
    EXPECT_EQ(disk.read("ACAD/ACAD.PGP"), SamplePgp + TenLines);
    EXPECT_EQ(Entries(disk.path() / "ACAD"), std::vector<std::string>{"ACAD.PGP"});
}

}  // namespace
