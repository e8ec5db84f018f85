// Untyped and text files: reading, writing, the run time's codes and the drive faults.
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <memory>
#include <vector>

#include "DosFixture.h"
#include "TestSupport.h"

using namespace pc;

class Files : public DosFixture {};

namespace {
// The bytes the test programs write: byte i of a file is i % 251.
std::string Pattern(std::int64_t from, std::int64_t n) {
    std::string b(static_cast<std::size_t>(n), '\0');
    for (std::int64_t i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] = static_cast<char>((from + i) % 251);
    return b;
}
}  // namespace

TEST_F(Files, CreatedFilesGetTheirDosNameAndProgramsTheExecuteBits) {
    Start();
    for (const char* n : {"new.txt", "Tool.exe", "run.bat"}) {
        DosFile f;
        Assign(f, n);
        Rewrite(f);
        BlockWrite(f, "ab", 2);
        Close(f);
        ASSERT_EQ(IOResult(), 0) << n;
    }
    EXPECT_TRUE(fs::exists(top / "c/NEW.TXT"));
    auto x = [&](const char* n) { return (fs::status(top / "c" / n).permissions() & fs::perms::owner_exec) != fs::perms::none; };
    EXPECT_FALSE(x("NEW.TXT"));
    EXPECT_TRUE(x("TOOL.EXE"));
    EXPECT_TRUE(x("RUN.BAT"));
    // Rewriting an existing file keeps its host name.
    Write("c/old.txt", "old contents");
    Start();
    DosText t;
    Assign(t, "OLD.TXT");
    Rewrite(t);
    WriteLn(t, "new");
    Close(t);
    EXPECT_EQ(Read("c/old.txt"), "new\r\n");
    EXPECT_FALSE(fs::exists(top / "c/OLD.TXT"));
}

TEST_F(Files, UntypedReadsWritesAndTheirCodes) {
    Write("c/data.bin", "0123456789");
    Write("c/ro.bin", "r");
    fs::permissions(top / "c/ro.bin", fs::perms::owner_write, fs::perm_options::remove);
    Start();
    DosFile f;
    Reset(f);
    EXPECT_EQ(IOResult(), 102) << "not assigned";
    Assign(f, "DATA.BIN");
    char buf[16] = {};
    BlockRead(f, buf, 4);
    EXPECT_EQ(IOResult(), 103) << "not open";
    Reset(f);
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(FileSize(f), 10);
    Seek(f, 6);
    std::int64_t got = 0;
    BlockRead(f, buf, 8, &got);
    EXPECT_EQ(got, 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_TRUE(Eof(f));
    Seek(f, 8);
    BlockRead(f, buf, 8);
    EXPECT_EQ(IOResult(), 100) << "a short read without a count";
    Close(f);
    Close(f);
    EXPECT_EQ(IOResult(), 103);

    Assign(f, "RO.BIN");
    Reset(f);
    EXPECT_EQ(IOResult(), 5) << "read-only file opened for writing";
    FileMode = 0;
    Reset(f);
    EXPECT_EQ(IOResult(), 0);
    BlockWrite(f, "x", 1);
    EXPECT_EQ(IOResult(), 5) << "written through a read-only handle";
    Close(f);
    FileMode = 7;
    Reset(f);
    EXPECT_EQ(IOResult(), 12);
    FileMode = 2;
    Rewrite(f);
    EXPECT_EQ(IOResult(), 5);
    EXPECT_EQ(Read("c/ro.bin"), "r");
    Assign(f, "NONE.BIN");
    Reset(f);
    EXPECT_EQ(IOResult(), 2);
}

TEST_F(Files, WriteProtectedFullAndFailingDrives) {
    Dir("a");
    Write("a/in.txt", "hello");
    Dir("f");
    Dir("r");
    Write("r/bad.txt", "data");
    Write("r/good.txt", "0123456789");
    Start("C=" + (top / "c").string() + ";A=" + (top / "a").string() + ":ro;F=" + (top / "f").string() +
          ":full=10;R=" + (top / "r").string() + ":readfail;S=" + (top / "r").string() + ":readfail=6");
    // A write-protected disk reads, but refuses every change.
    DosText t;
    Assign(t, "A:\\IN.TXT");
    Reset(t);
    std::string line;
    ReadLn(t, line);
    EXPECT_EQ(line, "hello");
    Close(t);
    DosFile f;
    Assign(f, "A:\\IN.TXT");
    Reset(f);  // read/write mode opens ...
    EXPECT_EQ(IOResult(), 0);
    BlockWrite(f, "x", 1);  // ... and the write fails
    EXPECT_EQ(IOResult(), 150);
    Close(f);
    Assign(f, "A:\\OUT.TXT");
    Rewrite(f);
    EXPECT_EQ(IOResult(), 150);
    Erase("A:\\IN.TXT");
    EXPECT_EQ(IOResult(), 150);
    Rename("A:\\IN.TXT", "A:\\X.TXT");
    EXPECT_EQ(IOResult(), 150);
    SetFAttr("A:\\IN.TXT", Hidden);
    EXPECT_EQ(DosError, 150);

    // A disk that is full after 10 bytes.
    EXPECT_EQ(DiskFree(6), 10);
    Assign(f, "F:\\BIG.BIN");
    Rewrite(f);
    std::int64_t n = 0;
    BlockWrite(f, "0123456", 7, &n);
    EXPECT_EQ(n, 7);
    BlockWrite(f, "0123456", 7, &n);
    EXPECT_EQ(n, 3) << "DOS writes what fits and reports the count";
    EXPECT_EQ(IOResult(), 0);
    BlockWrite(f, "0", 1);
    EXPECT_EQ(IOResult(), 101);
    Close(f);
    EXPECT_EQ(DiskFree(6), 0);
    DosText out;
    Assign(out, "F:\\T.TXT");
    Rewrite(out);
    WriteLn(out, "more");
    Close(out);
    EXPECT_EQ(IOResult(), 101);

    // Reads of a failing disk.
    Assign(f, "R:\\BAD.TXT");
    Reset(f);
    char buf[4];
    BlockRead(f, buf, 4, &n);
    EXPECT_EQ(IOResult(), 161);
    Close(f);
    Assign(t, "R:\\BAD.TXT");
    Reset(t);
    ReadLn(t, line);
    EXPECT_EQ(IOResult(), 161);
    Close(t);

    // A disk whose reads fail once 6 bytes were read from it: the read that reaches the
    // figure goes through, every later one fails.
    Assign(f, "S:\\GOOD.TXT");
    Reset(f);
    BlockRead(f, buf, 4, &n);
    EXPECT_EQ(IOResult(), 0);
    BlockRead(f, buf, 4, &n);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(n, 4);
    BlockRead(f, buf, 1, &n);
    EXPECT_EQ(IOResult(), 161);
    Close(f);
}

// BlockWrite keeps what it was given in a buffer and writes the host in whole pages; whatever
// uses the file next (positions, reads, seeks, another handle, a child program, the close)
// finds every byte written so far.
TEST_F(Files, BufferedWritesAreSeenByWhateverUsesTheFileNext) {
    Start();
    DosFile f;
    Assign(f, "OUT.BIN");
    Rewrite(f);
    std::string model;
    for (std::int64_t n : {30000, 1, 4095, 4096, 200000, 30000, 7}) {
        std::string b = Pattern(static_cast<std::int64_t>(model.size()), n);
        std::int64_t got = 0;
        BlockWrite(f, b.data(), n, &got);
        ASSERT_EQ(got, n);
        model += b;
        EXPECT_EQ(FilePos(f), static_cast<std::int64_t>(model.size()));
        EXPECT_EQ(FileSize(f), static_cast<std::int64_t>(model.size()));
    }
    // Overwriting inside the file, then reading on right after the bytes written.
    Seek(f, 5000);
    std::string z(10000, 'Z');
    BlockWrite(f, z.data(), 10000);
    model.replace(5000, 10000, z);
    EXPECT_EQ(FilePos(f), 15000);
    EXPECT_EQ(FileSize(f), static_cast<std::int64_t>(model.size()));
    char buf[100];
    BlockRead(f, buf, 100);
    EXPECT_EQ(std::string(buf, 100), model.substr(15000, 100));
    ASSERT_EQ(IOResult(), 0);
    // Bytes still held at the end: another handle and a child program see them.
    Seek(f, static_cast<std::int64_t>(model.size()));
    BlockWrite(f, "tail", 4);
    model += "tail";
    {
        int saved = FileMode;
        FileMode = 0;
        DosFile g;
        Assign(g, "OUT.BIN");
        Reset(g);
        EXPECT_EQ(FileSize(g), static_cast<std::int64_t>(model.size()));
        Close(g);
        FileMode = saved;
    }
    BlockWrite(f, "more", 4);
    model += "more";
    fs::copy_file(DOS_TEST_CHILD, top / "c/CHILD.EXE");
    Exec("C:\\CHILD.EXE", "");
    ASSERT_EQ(DosError, 0);
    EXPECT_EQ(fs::file_size(top / "c/OUT.BIN"), model.size()) << "a child finds the file as written";
    // Overwrite near the end, then close: the room set aside beyond the end is given back.
    Seek(f, 260000);
    BlockWrite(f, "end", 3);
    model.replace(260000, 3, "end");
    Close(f);
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(Read("c/OUT.BIN"), model);
    struct stat st;
    ASSERT_EQ(stat((top / "c/OUT.BIN").c_str(), &st), 0);
    EXPECT_LE(st.st_blocks * 512, (st.st_size + 4095) / 4096 * 4096 + 8192);

    // A program that ends without closing its file, however it ends, leaves it complete.
    for (const char* how : {"end", "halt", "stop"}) {
        SCOPED_TRACE(how);
        Exec("C:\\CHILD.EXE", std::string("leave C:\\LEFT.BIN 70001 ") + how);
        ASSERT_EQ(DosError, 0);
        EXPECT_EQ(Read("c/LEFT.BIN"), Pattern(0, 70001));
    }
}

// A disk that is full after N bytes: the write where the room runs out reports what fitted,
// wherever N falls in the write buffer, and the file holds exactly those bytes.
TEST_F(Files, FullDiskCountsAtEveryFillPoint) {
    Dir("f");
    // Also where room is set aside in its largest steps (8 MB and more).
    for (std::int64_t room : {0, 1, 4095, 4096, 29999, 30000, 65535, 65536, 65537, 131072, 196608, 196609,
                              250000, 8388608, 16777217}) {
        SCOPED_TRACE(room);
        fs::remove_all(top / "f");
        Dir("f");
        Start("C=" + (top / "c").string() + ";F=" + (top / "f").string() + ":full=" + std::to_string(room));
        DosFile f;
        Assign(f, "F:\\OUT.BIN");
        Rewrite(f);
        std::int64_t total = 0, got = 0;
        do {
            std::string b = Pattern(total, 30000);
            BlockWrite(f, b.data(), 30000, &got);
            EXPECT_EQ(got, std::min<std::int64_t>(30000, room - total));
            total += got;
        } while (got == 30000);
        EXPECT_EQ(IOResult(), 0);
        BlockWrite(f, "x", 1);
        EXPECT_EQ(IOResult(), 101);
        EXPECT_EQ(FileSize(f), room);
        Close(f);
        EXPECT_EQ(IOResult(), 0);
        EXPECT_EQ(Read("f/OUT.BIN"), Pattern(0, room));
        EXPECT_EQ(DiskFree(6), 0);
    }
}

// A host disk that really fills up (a small memory file system in a mount namespace of its
// own): the counts are those of the disk's room, as without the buffer.
TEST_F(Files, RealFullDiskCountsAtTheWriteWhereTheRoomRanOut) {
    if (system("unshare -Urm true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mount namespaces here";
    Dir("f");
    fs::copy_file(DOS_TEST_CHILD, top / "c/CHILD.EXE");
    // A small disk, and one where the room runs out inside a step of 8 MB.
    for (const std::int64_t room : {256 * 1024, 12 * 1024 * 1024}) {
        SCOPED_TRACE(room);
        std::string report = (top / "report.txt").string();
        std::string cmd = "cd " + (top / "c").string() + " && CALVO_DRIVES='C=" + (top / "c").string() +
                          ";F=" + (top / "f").string() +
                          "' unshare -Urm sh -c 'mount -t tmpfs -o size=" + std::to_string(room / 1024) +
                          "k none " + (top / "f").string() +
                          " || exit 77; exec ./CHILD.EXE fill F:\\\\OUT.BIN " + report + "'";
        int rc = system(cmd.c_str());
        if (WIFEXITED(rc) && WEXITSTATUS(rc) == 77) GTEST_SKIP() << "no memory file system to mount";
        ASSERT_EQ(rc, 0);
        std::string counts;
        for (std::int64_t total = 0; total < room; total += 30000)
            counts += " " + std::to_string(std::min<std::int64_t>(30000, room - total));
        EXPECT_EQ(Read("report.txt"), "rewrite 0\ncounts" + counts + "\ncode 0\nnocount 101\nclose 0\nsize " +
                                          std::to_string(room) + "\ncontent ok\n");
    }
}

// Where the disk has less room than a step of room set aside asks, ext4 sets aside what it
// has and fails: a file that ends before that room gives it back at its close, so the disk
// keeps its free space (an ext4 image mounted by root in a mount namespace of its own).
TEST_F(Files, RoomSetAsideInPartBeforeTheDiskFilledIsGivenBackAtClose) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a disk image needs root";
    const fs::path image = top / "disk.img";
    const std::string make = "truncate -s 8M " + image.string() + " && mkfs.ext4 -q -F -O ^has_journal " +
                             "-m 0 -b 4096 " + image.string() + " >/dev/null 2>&1";
    if (system(make.c_str()) != 0) GTEST_SKIP() << "no mkfs.ext4";
    Dir("f");
    fs::copy_file(DOS_TEST_CHILD, top / "c/CHILD.EXE");
    // About 7.3 MB free: the step from 4 to 8 MB fails, the file ends at 6 MB.
    const std::int64_t size = 6 * 1024 * 1024;
    const std::string report = (top / "report.txt").string(), f = (top / "f").string();
    std::string cmd = "cd " + (top / "c").string() + " && CALVO_DRIVES='C=" + (top / "c").string() +
                      ";F=" + f + "' unshare -m sh -c 'mount -o loop " + image.string() + " " + f +
                      " 2>/dev/null || exit 77; ./CHILD.EXE write F:\\OUT.BIN " + std::to_string(size) +
                      "; echo $? > " + report + "; stat -c \"%s %b\" " + f + "/OUT.BIN >> " + report +
                      "; df -B1 --output=avail " + f + " | tail -1 >> " + report + "'";
    int rc = system(cmd.c_str());
    if (WIFEXITED(rc) && WEXITSTATUS(rc) == 77) GTEST_SKIP() << "no loop device to mount the image";
    ASSERT_EQ(rc, 0);
    std::istringstream in(Read("report.txt"));
    int code = -1;
    std::int64_t got = 0, blocks = 0, avail = 0;
    in >> code >> got >> blocks >> avail;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(got, size);
    EXPECT_LE(blocks * 512, size + 64 * 1024) << "room beyond the end kept";
    EXPECT_GT(avail, 1024 * 1024) << "the disk left full";
}

TEST_F(Files, TextLinesAndNumbers) {
    Write("c/state.cfg", "C:\\ACAD\r\nlong line here\r\n  42\r\n-7 trailing\r\nabc\r\n$1F\r\nlast\x1Ahidden");
    Start();
    DosText t;
    Assign(t, "STATE.CFG");
    Reset(t);
    BoundedString<2> drive;
    ReadLn(t, drive);
    EXPECT_EQ(drive, "C:") << "the rest of the line is skipped";
    std::string s;
    ReadLn(t, s, 9);
    EXPECT_EQ(s, "long line");
    long v = 0;
    ReadLnInt(t, v);
    EXPECT_EQ(v, 42);
    ReadLnInt(t, v);
    EXPECT_EQ(v, -7);
    EXPECT_EQ(IOResult(), 0);
    ReadLnInt(t, v);
    EXPECT_EQ(IOResult(), 106);
    ReadLnInt(t, v);
    EXPECT_EQ(v, 0x1F);
    ReadLn(t, s);
    EXPECT_EQ(s, "last") << "Ctrl-Z ends the text";
    EXPECT_TRUE(Eof(t));
    ReadLnInt(t, v);
    EXPECT_EQ(IOResult(), 106) << "a number missing at the end";
    pc::Write(t, "x");
    EXPECT_EQ(IOResult(), 105);
    Close(t);

    Write("c/plain.txt", "no line end");
    Start();
    Assign(t, "PLAIN.TXT");
    Reset(t);
    ReadLn(t, s);
    EXPECT_EQ(s, "no line end");
    EXPECT_TRUE(Eof(t));
    Close(t);
    Append(t);
    WriteLn(t);
    WriteLn(t, "added");
    Close(t);
    EXPECT_EQ(Read("c/plain.txt"), "no line end\r\nadded\r\n");
    Rewrite(t);
    ReadLn(t, s);
    EXPECT_EQ(IOResult(), 104);
    Close(t);
}

// A line ends at CR LF, at LF and at a lone CR, as DOS reads text; nothing of a line is lost,
// also where its end falls on the edge of the layer's read buffer (8192 bytes).
TEST_F(Files, TextLinesEndAtCrLfLfOrALoneCr) {
    const std::string edge(8191, 'e');
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"LF", "one\ntwo\n", {"one", "two"}},
        {"lone CR", "one\rtwo\rthree", {"one", "two", "three"}},
        {"mixed, empty lines", "a\r\rb\n\nc\r\n\r\nd", {"a", "", "b", "", "c", "", "d"}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"CR LF across the buffer", edge + "\r\nnext", {edge, "next"}},
        {"CR at the buffer's end", edge + "\rnext", {edge, "next"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Write("c/lines.txt", k.text);
        Start();
        DosText t;
        Assign(t, "LINES.TXT");
        Reset(t);
        std::vector<std::string> got;
        while (!Eof(t)) {
            std::string line;
            ReadLn(t, line, 100000);
            got.push_back(line);
        }
        EXPECT_EQ(IOResult(), 0);
        EXPECT_EQ(got, k.lines);
        Close(t);
    }
    // The rest of a line that is cut ends at a lone CR too.
    Write("c/lines.txt", "long line\rnext\r");
    Start();
    DosText t;
    Assign(t, "LINES.TXT");
    Reset(t);
    long v = 0;
    std::string s;
    ReadLn(t, s, 4);
    EXPECT_EQ(s, "long");
    ReadLn(t, s);
    EXPECT_EQ(s, "next");
    EXPECT_TRUE(Eof(t));
    Close(t);
    Write("c/lines.txt", "12 rest\r34\r");
    Start();
    Assign(t, "LINES.TXT");
    Reset(t);
    ReadLnInt(t, v);
    EXPECT_EQ(v, 12);
    ReadLn(t, s);
    EXPECT_EQ(s, "34");
    Close(t);
}

TEST_F(Files, CreateWithAttributesAndTimesOfAnOpenFile) {
    Start();
    DosFile f;
    CreateWithAttr(f, "SWAP.$$$", Hidden | SysFile);
    ASSERT_EQ(DosError, 0);
    BlockWrite(f, "image", 5);
    SetFTime(f, PackTime({2001, 2, 3, 4, 5, 6}));
    Close(f);
    EXPECT_EQ(List("*.$$$", 0), "");
    EXPECT_EQ(List("*.$$$", Hidden | SysFile), "SWAP.$$$");
    std::int32_t time = 0;
    GetFTime("SWAP.$$$", time);
    EXPECT_EQ(time, PackTime({2001, 2, 3, 4, 5, 6}));
    GetFTime(f, time);
    EXPECT_EQ(DosError, 6) << "closed handle";
    SetFAttr("SWAP.$$$", 0);
    Erase("SWAP.$$$");
    EXPECT_EQ(IOResult(), 0);
}

// The layer keeps the last 8 descriptors the host allows for its own: a DOS file that would
// take one of them is Too Many Open Files (4), and listings and new files go on working while
// the program's files fill the rest.
TEST_F(Files, TooManyOpenFilesLeavesTheLayerItsDescriptors) {
    Write("c/a.txt");
    Start();
    EXPECT_EQ(List("*.*", AnyFile & ~Directory), "A.TXT");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = dup(0);  // the next free descriptor
    close(highest);
    struct rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(highest + 12);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<std::unique_ptr<DosFile>> files;
    int code = 0;
    for (int i = 0; i < 10 && code == 0; ++i) {
        files.push_back(std::make_unique<DosFile>());
        Assign(*files.back(), "A.TXT");
        Reset(*files.back());
        code = IOResult();
    }
    EXPECT_EQ(code, 4);
    ASSERT_GE(files.size(), 3u) << "the four descriptors below the layer's last eight take files";
    EXPECT_LE(files.size(), 5u) << "at most four files open: eight descriptors stay the layer's";
    Write("c/b.txt");
    EXPECT_EQ(List("*.*", AnyFile & ~Directory), "A.TXT B.TXT");
    files.pop_back();
    files.pop_back();
    DosFile made;
    Assign(made, "NEW.TXT");
    Rewrite(made);
    EXPECT_EQ(IOResult(), 0);
    BlockWrite(made, "new", 3);
    Close(made);
    EXPECT_EQ(IOResult(), 0);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(Read("c/NEW.TXT"), "new");
}

// --- replacing a file: written beside it, in place at Close -----------------------------------

namespace {
std::string Xattr(const fs::path& p, const char* name) {
    char buf[64];
    ssize_t n = getxattr(p.c_str(), name, buf, sizeof buf);
    return n < 0 ? std::string("-") : std::string(buf, static_cast<std::size_t>(n));
}
}  // namespace

using calvotest::HostNames;

TEST_F(Files, ARewrittenFileTakesItsPlaceAtCloseWithTheHostFilesPermissionsAndAttributes) {
    fs::path old = Write("c/plan.dwg", "old");
    fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const bool xattrs = setxattr(old.c_str(), "user.note", "kept", 4, 0) == 0;
    setxattr(old.c_str(), "user.DOSATTRIB", "0x22", 4, 0);  // hidden and archive
    fs::create_symlink("plan.dwg", top / "c/LINK.DWG");
    Start();
    DosFile f;
    Assign(f, "PLAN.DWG");
    Rewrite(f);
    BlockWrite(f, "new contents", 12);
    // Until Close the name holds the old file, and the new one is nowhere to be seen.
    EXPECT_EQ(Read("c/plan.dwg"), "old");
    EXPECT_EQ(List("*.*", AnyFile & ~Directory), "LINK.DWG PLAN.DWG");
    Close(f);
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(Read("c/plan.dwg"), "new contents");
    EXPECT_EQ(HostNames(top / "c"), (std::vector<std::string>{"LINK.DWG", "plan.dwg"}));
    EXPECT_EQ(fs::status(old).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    if (xattrs) {
        EXPECT_EQ(Xattr(old, "user.note"), "kept");
    }
    // The DOS attributes are those a create gives: the hidden attribute goes, as on DOS.
    std::uint16_t attr = 0;
    GetFAttr("PLAN.DWG", attr);
    EXPECT_EQ(attr, Archive);

    // Through a link the link's file is replaced and the link stays.
    Assign(f, "LINK.DWG");
    Rewrite(f);
    BlockWrite(f, "by the link", 11);
    Close(f);
    ASSERT_EQ(IOResult(), 0);
    EXPECT_TRUE(fs::is_symlink(top / "c/LINK.DWG"));
    EXPECT_EQ(Read("c/plan.dwg"), "by the link");
}

TEST_F(Files, AFailedOrAbandonedReplacementLeavesTheOldFile) {
    Write("c/a.txt", "old a");
    Write("c/b.txt", "old b");
    Start("C=" + (top / "c").string() + ":full=3");
    DosFile f;
    Assign(f, "A.TXT");
    Rewrite(f);
    std::int64_t n = 0;
    BlockWrite(f, "12345", 5, &n);
    EXPECT_EQ(n, 3);
    Close(f);
    EXPECT_EQ(IOResult(), 101) << "the short write keeps the file from replacing the old one";
    EXPECT_EQ(Read("c/a.txt"), "old a");
    DosText t;
    Assign(t, "B.TXT");
    Rewrite(t);
    WriteLn(t, "x");
    Abandon(t);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(Read("c/b.txt"), "old b");
    // A new file abandoned is gone.
    Assign(f, "NEW.TXT");
    Rewrite(f);
    Abandon(f);
    EXPECT_EQ(HostNames(top / "c"), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// A file that did not exist gets its name when it is closed whole; until then neither this
// program's searches nor the host show it. The name is looked at again when it is given.
TEST_F(Files, ANewFileHasItsNameOnlyWhenItIsClosed) {
    fs::create_symlink("/", top / "c/OUTSIDE");
    Start();
    DosFile f;
    Assign(f, "NEW.BIN");
    Rewrite(f);
    BlockWrite(f, "abc", 3);
    ASSERT_EQ(IOResult(), 0);
    EXPECT_FALSE(fs::exists(top / "c/NEW.BIN"));
    EXPECT_EQ(List("*.BIN"), "");
    Close(f);
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(Read("c/NEW.BIN"), "abc");
    EXPECT_EQ(List("*.BIN"), "NEW.BIN");
    struct Case {
        const char* what;
        std::function<void()> meanwhile;  // another program, while the file is written
        int closeCode;
        const char* holds;                // the name's host contents after Close ("": a directory)
    } cases[] = {
        {"another program's file is replaced", [this] { Write("c/RACE.BIN", "theirs"); }, 0, "mine"},
        {"a directory there stays", [this] { Dir("c/RACE.BIN"); }, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(top / "c/RACE.BIN");
        Assign(f, "RACE.BIN");
        Rewrite(f);
        BlockWrite(f, "mine", 4);
        c.meanwhile();
        Close(f);
        EXPECT_EQ(IOResult(), c.closeCode);
        if (*c.holds) EXPECT_EQ(Read("c/RACE.BIN"), c.holds);
        else EXPECT_TRUE(fs::is_directory(top / "c/RACE.BIN"));
    }
    // The name of a link that leads out of the drive is refused at once.
    Assign(f, "OUTSIDE");
    Rewrite(f);
    EXPECT_EQ(IOResult(), 5);
    EXPECT_EQ(HostNames(top / "c"), (std::vector<std::string>{"NEW.BIN", "OUTSIDE", "RACE.BIN"}));
}

TEST_F(Files, AHiddenFileOfAKilledWriterIsNeverListedAndOnlyOneMarkedAsOursGoes) {
    Write("c/plan.dwg", "old");
    // What a writer that no longer runs left (a process that has ended).
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string left = ".calvo~" + std::to_string(gone) + "~";
    const auto mark = [&](const std::string& name, const std::string& value) {
        ASSERT_EQ(setxattr((top / "c" / name).c_str(), "user.calvo.scratch", value.data(), value.size(), 0), 0);
    };
    Write("c/" + left + "1", "half");
    mark(left + "1", left + "1");  // as the layer made it
    Write("c/" + left + "2", "a user's file that only has such a name");
    Write("c/" + left + "3", "a copy of another scratch file");
    mark(left + "3", left + "9");
    Write("c/.calvo~" + std::to_string(getpid()) + "~77", "ours");  // a writer that is at work
    mark(".calvo~" + std::to_string(getpid()) + "~77", ".calvo~" + std::to_string(getpid()) + "~77");
    Start();
    EXPECT_EQ(List("*.*", AnyFile & ~Directory), "PLAN.DWG");
    EXPECT_EQ(HostNames(top / "c"), (std::vector<std::string>{".calvo~" + std::to_string(getpid()) + "~77",
                                                             left + "2", left + "3", "plan.dwg"}));
}

// A file written through the layer keeps no mark of its scratch time; a backup that is the file
// already (its second name, as an installation that was stopped leaves it) is kept as it is,
// where a rename between two names of one file would leave the hidden name behind.
TEST_F(Files, AFinishedFileKeepsNoMarkAndABackupOfItselfLeavesNoHiddenName) {
    Write("c/acad.pgp", "old");
    Start();
    DosFile f;
    Assign(f, "ACAD.PGP");
    Rewrite(f);
    BlockWrite(f, "new", 3);
    Close(f);
    ASSERT_EQ(IOResult(), 0);
    char value[64];
    EXPECT_LT(getxattr((top / "c/acad.pgp").c_str(), "user.calvo.scratch", value, sizeof value), 0);
    SaveBackup("ACAD.PGP", "ACADPGP.OLD");
    ASSERT_EQ(IOResult(), 0);
    EXPECT_LT(getxattr((top / "c/acad.pgp").c_str(), "user.calvo.scratch", value, sizeof value), 0);
    SaveBackup("ACAD.PGP", "ACADPGP.OLD");
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(HostNames(top / "c"), (std::vector<std::string>{"ACADPGP.OLD", "acad.pgp"}));
    EXPECT_EQ(Read("c/ACADPGP.OLD"), "new");
}

TEST_F(Files, ReplaceFileAndSaveBackupChangeANameInOneStep) {
    Write("c/temp.new", "new");
    Write("c/acad.pgp", "old");
    fs::path ro = Write("c/locked.pgp", "locked");
    fs::permissions(ro, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    Start();
    SetFAttr("ACAD.PGP", Archive | Hidden);
    SaveBackup("ACAD.PGP", "ACADPGP.OLD");
    ASSERT_EQ(IOResult(), 0);
    std::int32_t oldTime = 0, backupTime = 0;
    GetFTime("ACAD.PGP", oldTime);
    GetFTime("ACADPGP.OLD", backupTime);
    EXPECT_EQ(backupTime, oldTime);
    std::uint16_t attr = 0;
    GetFAttr("ACADPGP.OLD", attr);
    EXPECT_EQ(attr, Archive | Hidden);
    ReplaceFile("TEMP.NEW", "LOCKED.PGP");
    EXPECT_EQ(IOResult(), 5) << "a read-only file is not replaced, as it is not erased";
    ReplaceFile("TEMP.NEW", "ACAD.PGP");
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(Read("c/acad.pgp"), "new");
    EXPECT_EQ(Read("c/ACADPGP.OLD"), "old");
    EXPECT_EQ(HostNames(top / "c"), (std::vector<std::string>{"ACADPGP.OLD", "acad.pgp", "locked.pgp"}));
}

// Setting the attribute an entry already shows changes nothing on the host: no extended
// attribute is written and the change time stays (a viewer sets a file's attribute to
// archive and back around its look at it); a different attribute is stored.
TEST_F(Files, SettingTheAttributeAnEntryShowsLeavesTheHostFileAlone) {
    Start();
    fs::path plain = Write("c/PLAIN.DWG");
    fs::path hidden = Write("c/HIDDEN.DWG");
    ASSERT_EQ(setxattr(hidden.c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
    fs::path readOnly = Write("c/RO.DWG");
    fs::permissions(readOnly, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    Dir("c/SUB");
    auto ctime = [](const fs::path& p) {
        struct stat st{};
        stat(p.c_str(), &st);
        return std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    };
    auto stored = [](const fs::path& p) {
        char buf[16] = {};
        return getxattr(p.c_str(), "user.DOSATTRIB", buf, sizeof buf - 1) < 0 ? std::string("none") : std::string(buf);
    };
    struct Case {
        const char* name;
        fs::path host;
        std::uint16_t shown;
    } const cases[] = {{"PLAIN.DWG", plain, Archive},
                       {"HIDDEN.DWG", hidden, Hidden | Archive},
                       {"RO.DWG", readOnly, ReadOnly | Archive},
                       {"SUB", top / "c/SUB", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint16_t attr = 0;
        GetFAttr(c.name, attr);
        ASSERT_EQ(attr & ~Directory, c.shown);
        std::string before = stored(c.host);
        auto changed = ctime(c.host);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a write would show in the change time
        SetFAttr(c.name, c.shown);
        EXPECT_EQ(DosError, 0);
        EXPECT_EQ(stored(c.host), before);
        EXPECT_EQ(ctime(c.host), changed);
    }
    SetFAttr("PLAIN.DWG", Archive | SysFile);
    EXPECT_EQ(stored(plain), "0x24");
    SetFAttr("PLAIN.DWG", Archive);
    EXPECT_EQ(stored(plain), "0x20") << "once stored, the attribute is written as set";
}
