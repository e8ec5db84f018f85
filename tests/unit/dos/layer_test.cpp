// Drives, paths, directory search, attributes and the DOS codes of host failures.
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

#include <functional>
#include <memory>
#include <optional>

#include "DosFixture.h"
#include "TestSupport.h"
#include "dos/DosNames.h"
#include "dos/DosState.h"

using namespace pc;

class Drives : public DosFixture {};

TEST_F(Drives, CurrentDriveAndDirectoryComeFromTheHostWorkingDirectory) {
    Dir("c/acad/sub");
    Dir("d");
    Start("C=" + (top / "c").string() + ";D=" + (top / "d").string(), top / "c/acad/sub");
    EXPECT_EQ(CurrentDriveLetter(), 'C');
    EXPECT_EQ(Cwd(), "C:\\ACAD\\SUB");
    EXPECT_EQ(Cwd(4), "D:\\");
    // Outside every drive: the root of the first drive that is ready.
    Start("A=!notready;D=" + (top / "d").string() + ";C=" + (top / "c").string(), "/");
    EXPECT_EQ(CurrentDriveLetter(), 'C');
    EXPECT_EQ(Cwd(), "C:\\");
}

TEST_F(Drives, DriveStatesAndTheirCodes) {
    Dir("d");
    Start("C=" + (top / "c").string() + ";D=" + (top / "d").string() + ":ro;B=!notready;E=" +
          (top / "missing").string());
    EXPECT_TRUE(DriveExists('e'));
    EXPECT_FALSE(DriveExists('F'));
    struct Case { const char* path; int code; };
    const Case cases[] = {{"D:\\", 0}, {"B:\\", 152}, {"E:\\", 152}, {"F:\\", 15}};
    for (const Case& c : cases) {
        ChDir(c.path);
        EXPECT_EQ(IOResult(), c.code) << c.path;
    }
    EXPECT_EQ(CurrentDriveLetter(), 'D');
    MkDir("D:\\NEW");
    EXPECT_EQ(IOResult(), 150);
    EXPECT_EQ(DiskFree(2), -1) << "not ready";
    EXPECT_EQ(DiskFree(6), -1) << "invalid";
    EXPECT_GT(DiskFree(3), 0);
    EXPECT_LE(DiskFree(3), 2147483647);
    // A disk put in later is ready.
    Dir("missing");
    ChDir("E:\\");
    EXPECT_EQ(IOResult(), 0);
}

TEST_F(Drives, RelativePathsUseEachDrivesOwnDirectory) {
    Dir("c/acad/dwg");
    Dir("d/work");
    Write("d/work/plan.dwg");
    Start("C=" + (top / "c").string() + ";D=" + (top / "d").string());
    ChDir("D:\\WORK");
    ChDir("C:\\ACAD");
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(List("D:PLAN.*"), "PLAN.DWG") << "D: still in \\WORK";
    ChDir("dwg");
    EXPECT_EQ(Cwd(), "C:\\ACAD\\DWG");
    ChDir("..\\..\\..\\..");
    EXPECT_EQ(Cwd(), "C:\\") << ".. stays at the root";
    ChDir("/acad/./dwg/");
    EXPECT_EQ(Cwd(), "C:\\ACAD\\DWG");
    ChDir("");
    EXPECT_EQ(IOResult(), 3);
    EXPECT_EQ(FExpand("..\\x.txt"), "C:\\ACAD\\X.TXT");
    EXPECT_EQ(FExpand("d:plan.dwg"), "D:\\WORK\\PLAN.DWG");
    EXPECT_EQ(FExpand("c:"), "C:\\ACAD\\DWG");
    EXPECT_EQ(FExpand("sub/"), "C:\\ACAD\\DWG\\SUB\\");
    EXPECT_EQ(FExpand("\\"), "C:\\");
}

TEST_F(Drives, DirectoryPathsLongerThanDosAllowsCannotBeMadeOrEntered) {
    Start();
    std::string path;
    while (path.size() + 9 <= 63) {  // "\" + 8 characters each
        path += "\\ABCDEFGH";
        MkDir(path);
        ASSERT_EQ(IOResult(), 0) << path;
    }
    ASSERT_EQ(path.size(), 63u);
    ChDir(path);
    EXPECT_EQ(IOResult(), 0);
    MkDir(path + "\\X");  // 65 characters
    EXPECT_EQ(IOResult(), 3);
    // A deeper host directory exists but DOS cannot go there.
    fs::path deep = top / "c";
    for (int i = 0; i < 7; ++i) deep /= "ABCDEFGH";
    fs::create_directories(deep / "X");
    ChDir(path + "\\X");
    EXPECT_EQ(IOResult(), 3);
    FindFirst(path + "\\X\\*.*", AnyFile, *std::make_unique<SearchRec>());
    EXPECT_EQ(DosError, 3);
    // A program started down there begins at the root of that drive.
    Dir("d");
    Start("A=" + (top / "d").string() + ";C=" + (top / "c").string(), deep / "X");
    EXPECT_EQ(Cwd(), "C:\\");
}

TEST_F(Drives, SymbolicLinksThatLeadOutOfTheDriveAreRefused) {
    Dir("outside");
    Write("outside/secret.txt", "secret");
    Dir("c/inner");
    Write("c/inner/ok.txt", "ok");
    fs::create_directory_symlink(top / "outside", top / "c/out");
    fs::create_symlink(top / "outside/secret.txt", top / "c/SECRET.TXT");
    fs::create_directory_symlink(top / "c/inner", top / "c/in");
    fs::create_symlink("../../outside", top / "c/inner/up");
    fs::create_symlink(top / "c/gone", top / "c/dangling");
    ASSERT_EQ(mkfifo((top / "c/pipe").c_str(), 0644), 0);
    Start();
    EXPECT_EQ(List("*.*"), "IN INNER") << "links out are not listed";
    ChDir("OUT");
    EXPECT_EQ(IOResult(), 3);
    ChDir("INNER\\UP");
    EXPECT_EQ(IOResult(), 3);
    DosText t;
    Assign(t, "SECRET.TXT");
    Reset(t);
    EXPECT_EQ(IOResult(), 2);
    // Creating the name of a link that leads out never writes through it.
    Rewrite(t);
    EXPECT_EQ(IOResult(), 5);
    EXPECT_EQ(Read("outside/secret.txt"), "secret");
    ChDir("IN");  // a link that stays on the drive is an ordinary directory
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(List("*.TXT"), "OK.TXT");
}

class Search : public DosFixture {};

TEST_F(Search, OrderAttributesAndDotEntries) {
    Dir("c/sub/deeper");
    Write("c/sub/zeta.txt");
    Write("c/sub/Alpha.txt");
    Write("c/sub/.hidden");
    Write("c/sub/sys.bin");
    Write("c/sub/locked.txt");
    fs::permissions(top / "c/sub/locked.txt", fs::perms::owner_write, fs::perm_options::remove);
    Start();
    SetFAttr("SUB\\SYS.BIN", SysFile);
    ASSERT_EQ(DosError, 0);
    EXPECT_EQ(List("SUB\\*.*", 0), "ALPHA.TXT LOCKED.TXT ZETA.TXT");
    EXPECT_EQ(List("SUB\\*.*", Directory), ". .. ALPHA.TXT DEEPER LOCKED.TXT ZETA.TXT");
    EXPECT_EQ(List("SUB\\*.*", AnyFile), ". .. HIDDEN~1 ALPHA.TXT DEEPER LOCKED.TXT SYS.BIN ZETA.TXT");
    EXPECT_EQ(List("*.*", AnyFile), "SUB") << "no dot entries at a root";
    EXPECT_EQ(List("SUB\\*", Directory), ". .. DEEPER");
    std::uint16_t a = 0;
    GetFAttr("SUB\\LOCKED.TXT", a);
    EXPECT_EQ(a, ReadOnly | Archive);
    GetFAttr("SUB\\HIDDEN~1", a);
    EXPECT_EQ(a, Hidden | Archive);
    GetFAttr("SUB\\DEEPER", a);
    EXPECT_EQ(a, Directory);
    a = 0;
    GetFAttr("C:\\", a);
    EXPECT_EQ(DosError, 0) << "a root exists";
    EXPECT_EQ(a, Directory);
    GetFAttr("C:\\NOWHERE", a);
    EXPECT_EQ(DosError, 2);
    FindFirst("SUB\\*.XYZ", AnyFile, *std::make_unique<SearchRec>());
    EXPECT_EQ(DosError, 18);
    FindFirst("NOWHERE\\*.*", AnyFile, *std::make_unique<SearchRec>());
    EXPECT_EQ(DosError, 3);
}

// What a search finds, with each entry's attribute byte, for masks and attributes that the
// search decides by name and by the directory read's type before it looks at an entry.
TEST_F(Search, MasksAndAttributesFindTheseEntries) {
    Dir("c/d/.git");
    Dir("c/d/Hidden Dir");
    Dir("c/d/PLANS");
    Dir("c/d/SYSDIR");
    Write("c/d/.profile");
    Write("c/d/plan1.dwg");
    Write("c/d/Plan two.dwg");
    Write("c/d/sys.bin");
    fs::create_directory_symlink("PLANS", top / "c/d/LINKED");
    fs::create_symlink("plan1.dwg", top / "c/d/LINK.DWG");
    fs::create_directory_symlink(top, top / "c/d/OUTSIDE");
    Start();
    SetFAttr("D\\HIDDEN~1", Hidden);
    SetFAttr("D\\SYS.BIN", SysFile);
    SetFAttr("D\\SYSDIR", SysFile);
    auto found = [&](const std::string& mask, std::uint8_t attr) {
        std::string out;
        SearchRec s;
        for (FindFirst("D\\" + mask, attr, s); DosError == 0; FindNext(s)) {
            char a[8];
            std::snprintf(a, sizeof a, ":%02x", s.Attr);
            out += (out.empty() ? "" : " ") + s.Name.str() + a;
        }
        return out;
    };
    struct Case {
        const char* mask;
        std::uint8_t attr;
        const char* found;
    };
    const Case cases[] = {
        {"*.*", 0, "LINK.DWG:20 PLANTW~1.DWG:20 PLAN1.DWG:20"},
        {"*.*", Directory, ".:10 ..:10 LINK.DWG:20 LINKED:10 PLANS:10 PLANTW~1.DWG:20 PLAN1.DWG:20"},
        {"*.*", Hidden, "PROFIL~1:22 LINK.DWG:20 PLANTW~1.DWG:20 PLAN1.DWG:20"},
        {"*.*", Hidden | Directory, ".:10 ..:10 GIT~1:12 PROFIL~1:22 HIDDEN~1:12 LINK.DWG:20 LINKED:10 PLANS:10 PLANTW~1.DWG:20 PLAN1.DWG:20"},
        {"*.*", AnyFile, ".:10 ..:10 GIT~1:12 PROFIL~1:22 HIDDEN~1:12 LINK.DWG:20 LINKED:10 PLANS:10 PLANTW~1.DWG:20 SYSDIR:14 PLAN1.DWG:20 SYS.BIN:04"},
        {"*.DWG", 0, "LINK.DWG:20 PLANTW~1.DWG:20 PLAN1.DWG:20"},
        {"P*", Directory, "PLANS:10"},
        {"*.", Directory | Hidden, ".:10 ..:10 GIT~1:12 PROFIL~1:22 HIDDEN~1:12 LINKED:10 PLANS:10"},
        {"?????.*", SysFile, "LINK.DWG:20 PLAN1.DWG:20 SYS.BIN:04"},
        {"*.*", Directory | SubdirectoriesOnly, "LINKED:10 PLANS:10"},
        {"*.*", AnyFile | SubdirectoriesOnly, "GIT~1:12 HIDDEN~1:12 LINKED:10 PLANS:10 SYSDIR:14"},
        {"*.*", Hidden | Directory | SubdirectoriesOnly, "GIT~1:12 HIDDEN~1:12 LINKED:10 PLANS:10"},
        {"*", Directory | SubdirectoriesOnly, "LINKED:10 PLANS:10"},
        {"P*.*", Directory | SubdirectoriesOnly, "PLANS:10"},
        {"*.DWG", Directory | SubdirectoriesOnly, ""},
        {"LINK*.*", SysFile | Directory | SubdirectoriesOnly, "LINKED:10"},
        {"S*.*", SysFile | Directory | SubdirectoriesOnly, "SYSDIR:14"},
    };
    for (const Case& c : cases) EXPECT_EQ(found(c.mask, c.attr), c.found) << c.mask << " " << int(c.attr);
}

TEST_F(Search, ALargeDirectoryListsInOrderWithItsAttributes) {
    // Large enough for the search to look ahead on several threads.
    Dir("c/big");
    std::string expect;
    std::int64_t bytes = 0;
    for (int i = 0; i < 3000; ++i) {
        bytes += i % 7;
        char n[32];
        std::snprintf(n, sizeof n, "F%04d.TXT", i);
        Write(std::string("c/big/") + n, std::string(static_cast<std::size_t>(i % 7), 'x'));
        if (i % 100 == 50) {
            ASSERT_EQ(setxattr((top / "c/big" / n).c_str(), "user.DOSATTRIB", "0x2", 3, 0), 0);
            continue;
        }
        expect += std::string(expect.empty() ? "" : " ") + n;
    }
    Start();
    EXPECT_EQ(List("BIG\\*.TXT", 0), expect);
    pc::SearchRec s;
    pc::FindFirst("BIG\\*.*", Hidden, s);
    std::int64_t total = 0;
    int count = 0;
    for (; DosError == 0; FindNext(s)) {
        total += s.Size;
        ++count;
    }
    EXPECT_EQ(count, 3000);
    EXPECT_EQ(total, bytes);
}

TEST_F(Search, AttributesAreKeptInTheExtendedAttribute) {
    Write("c/plan.dwg");
    Dir("c/dir");
    Start();
    SetFAttr("PLAN.DWG", Hidden | SysFile);
    ASSERT_EQ(DosError, 0);
    char buf[16] = {};
    ssize_t n = getxattr((top / "c/plan.dwg").c_str(), "user.DOSATTRIB", buf, sizeof buf - 1);
    if (n < 0) GTEST_SKIP() << "no user extended attributes here";
    EXPECT_STREQ(buf, "0x6");
    std::uint16_t a = 0;
    GetFAttr("PLAN.DWG", a);
    EXPECT_EQ(a, Hidden | SysFile);
    SetFAttr("PLAN.DWG", ReadOnly | Archive);
    GetFAttr("PLAN.DWG", a);
    EXPECT_EQ(a, ReadOnly | Archive);
    EXPECT_EQ(fs::status(top / "c/plan.dwg").permissions() & fs::perms::owner_write, fs::perms::none);
    SetFAttr("DIR", ReadOnly | Hidden);
    GetFAttr("DIR", a);
    EXPECT_EQ(a, Directory | Hidden) << "a directory is never made read-only";
    SetFAttr("PLAN.DWG", Directory);
    EXPECT_EQ(DosError, 5);
    // Another program changes the stored attribute: the next search sees it.
    SetFAttr("PLAN.DWG", Archive);
    EXPECT_EQ(List("*.DWG", 0), "PLAN.DWG");
    ASSERT_EQ(setxattr((top / "c/plan.dwg").c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
    EXPECT_EQ(List("*.DWG", 0), "");
    EXPECT_EQ(List("*.DWG", Hidden), "PLAN.DWG");
    // GetFAttr answers from what the listing read while the file is unchanged, and sees
    // another program's change (past the clock tick of the last one, so the answer is kept).
    usleep(40000);
    EXPECT_EQ(List("*.DWG", Hidden), "PLAN.DWG");
    GetFAttr("PLAN.DWG", a);
    EXPECT_EQ(a, Hidden | Archive);
    ASSERT_EQ(setxattr((top / "c/plan.dwg").c_str(), "user.DOSATTRIB", "0x20", 4, 0), 0);
    GetFAttr("PLAN.DWG", a);
    EXPECT_EQ(a, Archive);
    SetFAttr("NONE.DWG", 0);
    EXPECT_EQ(DosError, 2);
}

// Puts a system call filter on this process for the rest of its life.
template <std::size_t N>
void InstallFilter(sock_filter (&filter)[N]) {
    sock_fprog program{static_cast<unsigned short>(N), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        std::_Exit(3);
}

// From now on this process is refused what the file permissions refuse, as any user but root
// is: the capabilities that pass over them are dropped (nothing to drop for other users).
void DropPermissionOverride() {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &head, data) != 0) std::_Exit(3);
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) data[cap / 32].effective &= ~(1u << (cap % 32));
    if (syscall(SYS_capset, &head, data) != 0) std::_Exit(3);
}

// Sets each combination with read-only in turn; false (and why, on standard error) when one
// does not read back.
bool ChangeEachAttribute() {
    struct Step {
        std::uint16_t set, got;
    };
    const Step steps[] = {{ReadOnly | Hidden, ReadOnly | Hidden}, {ReadOnly | SysFile, ReadOnly | SysFile},
                          {ReadOnly | Archive, ReadOnly | Archive}, {Archive, Archive}, {ReadOnly, ReadOnly}};
    for (const Step& st : steps) {
        SetFAttr("PLAN.DWG", st.set);
        std::uint16_t a = 0;
        GetFAttr("PLAN.DWG", a);
        if (DosError != 0 || a != st.got) {
            std::fprintf(stderr, "set %x, got %x\n", st.set, a);
            return false;
        }
    }
    return true;
}

// The host stores a file's extended attributes only for a user who may write the file: the
// attributes of a read-only file change all the same.
TEST_F(Search, AttributesOfAReadOnlyFileChangeForAnyUser) {
    Write("c/plan.dwg");
    Start();
    SetFAttr("PLAN.DWG", Hidden);
    char buf[8];
    if (getxattr((top / "c/plan.dwg").c_str(), "user.DOSATTRIB", buf, sizeof buf) < 0)
        GTEST_SKIP() << "no user extended attributes here";
    EXPECT_EXIT(
        {
            DropPermissionOverride();
            std::_Exit(ChangeEachAttribute() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// From now on this process's getxattrat (464 on x86-64 and AArch64) fails with EPERM, as
// under a filter that does not know the call.
void RefuseGetXattrAt() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 464, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    InstallFilter(filter);
}

// From now on this process cannot make unnamed files (openat with O_TMPFILE fails with
// EOPNOTSUPP), as on a file system without them.
void RefuseUnnamedFiles() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),  // the flags' low word
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, __O_TMPFILE & ~O_DIRECTORY, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    InstallFilter(filter);
}

// The attributes of a listing's entries are read relative to the open directory where the
// kernel has the call; when the call fails otherwise than for the file (here: refused), they
// are read through the full path.
TEST_F(Search, StoredAttributesAreReadWhenTheDirectoryRelativeCallIsRefused) {
#if !defined(__x86_64__) && !defined(__aarch64__)
    GTEST_SKIP() << "the layer reads attributes through the full path here";
#endif
    Write("c/plan.dwg");
    Start();
    SetFAttr("PLAN.DWG", SysFile);
    char buf[8];
    if (getxattr((top / "c/plan.dwg").c_str(), "user.DOSATTRIB", buf, sizeof buf) < 0)
        GTEST_SKIP() << "no user extended attributes here";
    EXPECT_EXIT(
        {
            RefuseGetXattrAt();
            SetFAttr("PLAN.DWG", Hidden);  // a change the listing's cached attribute does not hold
            std::_Exit(List("*.DWG", 0) == "" && List("*.DWG", Hidden) == "PLAN.DWG" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Where the file system makes no unnamed files, a new file is written under a hidden name and
// renamed to its own when it is closed; the listing takes both changes as the layer's own.
class NewFiles : public DosFixture {};

TEST_F(NewFiles, WithoutUnnamedFilesOneIsWrittenUnderAHiddenName) {
    Start();
    List("*.*");
    EXPECT_EXIT(
        {
            RefuseUnnamedFiles();
            auto hidden = [this] {
                int n = 0;
                for (const std::string& name : calvotest::HostNames(top / "c")) n += name.rfind(".calvo~", 0) == 0;
                return n;
            };
            const std::uint64_t reads = dosl::DirectoryReads();
            DosFile f;
            Assign(f, "NEW.BIN");
            Rewrite(f);
            BlockWrite(f, "abc", 3);
            bool ok = IOResult() == 0 && hidden() == 1 && !fs::exists(top / "c/NEW.BIN") && List("*.BIN") == "";
            Close(f);
            ok = ok && IOResult() == 0 && Read("c/NEW.BIN") == "abc" && hidden() == 0 && List("*.BIN") == "NEW.BIN";
            std::_Exit(ok && dosl::DirectoryReads() == reads ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A full search of a large directory leaves what it found of the files' stored attributes in
// the directory's record, and the next program's listing takes them from there; whatever
// changed a file after the record was made is read from the file, so every listing is what
// reading each file gives.
TEST_F(Search, AttributeRecordOfALargeDirectory) {
    constexpr int Files = 300;
    auto name = [](int i) {
        char n[16];
        std::snprintf(n, sizeof n, "F%04d.DWG", i);
        return std::string(n);
    };
    auto store = [&](int i, const char* attr) {
        return setxattr((top / "c/big" / name(i)).c_str(), "user.DOSATTRIB", attr, std::strlen(attr), 0) == 0;
    };
    for (int i = 0; i < Files; ++i) Write("c/big/" + name(i));
    Dir("c/big/SUB");
    Write("c/else/MOVED.DWG");
    if (!store(10, "0x2")) GTEST_SKIP() << "no user extended attributes here";
    store(20, "0x4");   // system
    store(30, "0x20");  // archive alone: what a file without a stored attribute shows
    store(40, "0x0");   // archive cleared
    ASSERT_EQ(setxattr((top / "c/else/MOVED.DWG").c_str(), "user.DOSATTRIB", "0x2", 3, 0), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // older than the search
    auto record = [&] {
        char buf[4096];
        ssize_t n = getxattr((top / "c/big").c_str(), "user.calvo.attrs", buf, sizeof buf);
        return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
    };
    auto ino = [&](const std::string& rel) {
        struct stat st{};
        stat((top / rel).c_str(), &st);
        return std::to_string(st.st_ino);
    };
    // Every file visible but the hidden and the system one; archive as stored.
    auto expected = [&](std::initializer_list<int> hidden) {
        std::string out;
        for (int i = 0; i < Files; ++i)
            if (std::find(hidden.begin(), hidden.end(), i) == hidden.end()) out += (out.empty() ? "" : " ") + name(i);
        return out;
    };
    Start();
    EXPECT_EQ(List("BIG\\F00?0.DWG", 0), "F0000.DWG F0030.DWG F0040.DWG F0050.DWG F0060.DWG F0070.DWG F0080.DWG F0090.DWG");
    EXPECT_EQ(record(), "") << "only a search of every file makes a record";
    EXPECT_EQ(List("BIG\\*.*", Directory | SubdirectoriesOnly), "SUB");
    EXPECT_EQ(record(), "") << "a search that looks at no file makes no record";
    EXPECT_EQ(List("BIG\\*.*", 0), expected({10, 20}));
    std::string made = record();
    ASSERT_FALSE(made.empty());
    EXPECT_NE(made.find(" " + ino("c/big/F0010.DWG") + "=2"), std::string::npos) << made;
    EXPECT_NE(made.find(" " + ino("c/big/F0020.DWG") + "=4"), std::string::npos) << made;
    EXPECT_NE(made.find(" " + ino("c/big/F0040.DWG") + "=0"), std::string::npos) << made;
    EXPECT_EQ(made.find(" " + ino("c/big/F0030.DWG") + "="), std::string::npos) << made;

    // The next program: the record answers; changes made since are read from the files.
    store(50, "0x2");
    fs::rename(top / "c/else/MOVED.DWG", top / "c/big/MOVED.DWG");  // hidden, and older than the record
    Start();
    std::uint16_t a = 0;
    GetFAttr("BIG\\F0040.DWG", a);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(List("BIG\\*.*", 0), expected({10, 20, 50}));
    pc::SearchRec s;
    FindFirst("BIG\\F0040.DWG", AnyFile, s);
    EXPECT_EQ(s.Attr, 0) << "archive cleared, from the record";

    // A record is believed only for files older than it: a forged one that claims a file
    // hidden is taken for the files it covers, and one made "later than now" (a clock set
    // back) not at all.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto forge = [&](const std::string& stamp) {
        std::string v = stamp + " " + ino("c/big/F0060.DWG") + "=2";
        ASSERT_EQ(setxattr((top / "c/big").c_str(), "user.calvo.attrs", v.data(), v.size(), 0), 0);
    };
    auto stamp = [](long long ahead) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        char t[48];
        std::snprintf(t, sizeof t, "1 %lld.%09ld", static_cast<long long>(now.tv_sec) + ahead, now.tv_nsec);
        return std::string(t);
    };
    forge(stamp(0));
    Start();
    EXPECT_EQ(List("BIG\\F0060.DWG", 0), "") << "the record is what the listing believes";
    for (const std::string& unbelieved : {stamp(3600), std::string("1 99999999999.000000000"), std::string("2 1.0")}) {
        forge(unbelieved);
        Start();
        EXPECT_EQ(List("BIG\\F0060.DWG", 0), "F0060.DWG") << unbelieved;
    }

    // A write-protected disk gets no record.
    removexattr((top / "c/big").c_str(), "user.calvo.attrs");
    Start("C=" + (top / "c").string() + ":ro");
    EXPECT_EQ(List("BIG\\*.*", 0), expected({10, 20, 50}));
    EXPECT_EQ(record(), "");
}

TEST_F(Search, ListingFollowsChangesOfTheDirectory) {
    Write("c/a.txt");
    Start();
    EXPECT_EQ(List("*.*"), "A.TXT");
    Write("c/b.txt");  // changed by another program, at once
    EXPECT_EQ(List("*.*"), "A.TXT B.TXT");
    fs::rename(top / "c/a.txt", top / "c/c.txt");
    EXPECT_EQ(List("*.*"), "B.TXT C.TXT");
}

// The notices are read only when the host signalled that some came: a change by another
// process that this one learns of (here through a pipe, as through a key or a child's end) is
// seen at the next call, and so is one its own host calls make without the layer in between;
// a process forked with the layer's state reads the queue at every call.
TEST_F(Search, AChangeByAnotherProcessIsSeenOnceThisOneCouldKnowOfIt) {
    Write("c/a.txt");
    Start();
    ASSERT_EQ(List("*.*"), "A.TXT");
    for (const char* name : {"b.txt", "c.txt"}) {
        int told[2];
        ASSERT_EQ(pipe(told), 0);
        pid_t child = fork();
        if (child == 0) {
            int fd = open((top / "c" / name).c_str(), O_WRONLY | O_CREAT, 0644);
            char done = 1;
            _exit(fd >= 0 && close(fd) == 0 && write(told[1], &done, 1) == 1 ? 0 : 1);
        }
        char got = 0;
        ASSERT_EQ(read(told[0], &got, 1), 1);
        close(told[0]);
        close(told[1]);
        EXPECT_EQ(List("*.*"), name == std::string("b.txt") ? "A.TXT B.TXT" : "A.TXT B.TXT C.TXT");
        int status = 0;
        waitpid(child, &status, 0);
    }
    fs::remove(top / "c/a.txt");
    EXPECT_EQ(List("*.*"), "B.TXT C.TXT");
    EXPECT_EXIT(
        {
            Write("c/d.txt");  // a new entry: only a notice tells of it
            std::_Exit(List("*.*") == "B.TXT C.TXT D.TXT" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A search's listing of a directory that nothing changed near its read is kept without the
// host's notices: each later search looks at the directory's time stamps, so that whatever
// another program does in it is seen at the next use; the layer's own change in it reads it
// no more than in a watched one, and another program's change after that is seen too.
TEST_F(Search, ASearchedDirectoryKeptByItsTimeStampsSeesEveryOutsideChange) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> act;  // on the host directory c/job
        const char* listed;                         // JOB\\*.* afterwards
        const char* subdirectories;                 // the same, subdirectories only
    };
    const Case cases[] = {
        {"a file made", [](const fs::path& j) { std::ofstream(j / "b.dwg") << "b"; }, "A.DWG B.DWG SUB", "SUB"},
        {"a file removed", [](const fs::path& j) { fs::remove(j / "a.dwg"); }, "SUB", "SUB"},
        {"a file renamed", [](const fs::path& j) { fs::rename(j / "a.dwg", j / "c.dwg"); }, "C.DWG SUB", "SUB"},
        {"a directory made", [](const fs::path& j) { fs::create_directory(j / "new"); }, "A.DWG NEW SUB", "NEW SUB"},
        {"a directory removed", [](const fs::path& j) { fs::remove(j / "sub"); }, "A.DWG", ""},
        {"a directory renamed", [](const fs::path& j) { fs::rename(j / "sub", j / "other"); }, "A.DWG OTHER", "OTHER"},
        {"the directory replaced by another one",
         [](const fs::path& j) {
             fs::rename(j, j.parent_path() / "old");
             fs::create_directories(j / "x");
         },
         "X", "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(top / "c");
        Write("c/job/a.dwg");
        Dir("c/job/sub");
        usleep(40000);  // past the clock tick of the changes above
        Start();
        // Searched twice, as a walk does (its files, then its subdirectories).
        ASSERT_EQ(List("JOB\\*.*", Directory), ". .. A.DWG SUB");
        ASSERT_EQ(List("JOB\\*.*", Directory | SubdirectoriesOnly), "SUB");
        c.act(top / "c/job");
        EXPECT_EQ(List("JOB\\*.*", Directory | SubdirectoriesOnly), c.subdirectories);
        EXPECT_EQ(List("JOB\\*.*", Directory), std::string(". .. ") + c.listed);
    }

    // The layer's own changes in such a directory: nothing is read again, and another
    // program's change after them is seen.
    fs::remove_all(top / "c");
    Write("c/job/a.dwg");
    for (int i = 0; i < 600; ++i) Dir("c/many/d" + std::to_string(i));
    usleep(40000);
    Start();
    ASSERT_EQ(List("JOB\\*.*", 0), "A.DWG");
    const std::uint64_t reads = dosl::DirectoryReads();
    DosFile f;
    Assign(f, "JOB\\NEW.DWG");
    Rewrite(f);
    Close(f);
    MkDir("JOB\\DIR");
    Erase("JOB\\A.DWG");
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(List("JOB\\*.*", Directory), ". .. DIR NEW.DWG");
    EXPECT_EQ(dosl::DirectoryReads(), reads) << "no directory is read again";
    Write("c/job/outside.dwg");
    EXPECT_EQ(List("JOB\\*.*", Directory), ". .. DIR NEW.DWG OUTSIDE.DWG");

    // A file that gets its name at Close, in a directory that a search read again meanwhile
    // (after a walk through many others put its listing and its watch out of the cache):
    // another program's change before the Close is seen all the same.
    Assign(f, "JOB\\LATE.DWG");
    Rewrite(f);
    for (int i = 0; i < 600; ++i) List("MANY\\D" + std::to_string(i) + "\\*.*");
    usleep(40000);  // past the tick of the file made beside its name where the host has no unnamed files
    ASSERT_EQ(List("JOB\\*.*", 0), "NEW.DWG OUTSIDE.DWG");
    Write("c/job/second.dwg");
    Close(f);
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(List("JOB\\*.*", 0), "LATE.DWG NEW.DWG OUTSIDE.DWG SECOND.DWG");
}

// The next search of a directory kept by its time stamps looks at it through the descriptor
// the read used: what another program does to a directory above it in between (moved away,
// another one made in its place, a link put there) is seen all the same, and the descriptor
// is closed by the second layer call after the read, so that a program that waits holds no
// directory open.
// A search of subdirectories only keeps each subdirectory's look while the watch of their
// directory tells of no change of its attributes: another program's and the layer's own
// changes are seen at the next search.
TEST_F(Search, ASubdirectorysKeptLookFollowsItsAttributes) {
    Dir("c/plans");
    Write("c/sub/x.txt");
    Start();
    List("SUB\\*.*");  // a path through C:\ watches it
    const std::uint8_t dirs = Directory | SubdirectoriesOnly;
    ASSERT_EQ(List("*.*", dirs), "PLANS SUB");
    ASSERT_EQ(List("*.*", dirs), "PLANS SUB");
    ASSERT_EQ(setxattr((top / "c/plans").c_str(), "user.DOSATTRIB", "0x12", 4, 0), 0);
    EXPECT_EQ(List("*.*", dirs), "SUB") << "another program hid it";
    EXPECT_EQ(List("*.*", dirs | Hidden), "PLANS SUB");
    SetFAttr("PLANS", 0);
    ASSERT_EQ(DosError, 0);
    EXPECT_EQ(List("*.*", dirs), "PLANS SUB") << "the layer's own change";
    SetFAttr("SUB", SysFile);
    EXPECT_EQ(List("*.*", dirs), "PLANS");
    ASSERT_EQ(removexattr((top / "c/sub").c_str(), "user.DOSATTRIB"), 0);
    EXPECT_EQ(List("*.*", dirs), "PLANS SUB") << "another program took the attribute away";
}

TEST_F(Search, ASearchedDirectoryCheckedThroughItsDescriptorFollowsItsPath) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> act;  // on the host directory c
        const char* subdirectories;                 // A\\JOB\\*.* afterwards, subdirectories only
        const char* files;                          // the same, files
    };
    const Case cases[] = {
        {"the directory above moved and another made in its place",
         [](const fs::path& c) {
             fs::rename(c / "a", c / "z");
             fs::create_directories(c / "a/job");
             std::ofstream(c / "a/job/new.dwg") << "n";
         },
         "", "NEW.DWG"},
        {"the directory above replaced by a link to another tree",
         [](const fs::path& c) {
             fs::rename(c / "a", c / "z");
             fs::create_directories(c / "other/job/inner");
             fs::create_directory_symlink("other", c / "a");
         },
         "INNER", ""},
    };
    const auto openOn = [](const fs::path& dir) {
        int n = 0;
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            if (fs::read_symlink(fd.path(), ec) == dir) ++n;
        }
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(top / "c");
        Write("c/a/job/a.dwg");
        Dir("c/a/job/sub");
        usleep(40000);  // past the clock tick of the changes above
        Start();
        ASSERT_EQ(List("A\\JOB\\*.*", 0), "A.DWG");
        c.act(top / "c");
        EXPECT_EQ(List("A\\JOB\\*.*", Directory | SubdirectoriesOnly), c.subdirectories);
        EXPECT_EQ(List("A\\JOB\\*.*", 0), c.files);
    }

    fs::remove_all(top / "c");
    Write("c/a/job/a.dwg");
    usleep(40000);
    Start();
    const fs::path job = fs::canonical(top / "c/a/job");
    ASSERT_EQ(List("A\\JOB\\*.*", 0), "A.DWG");
    ASSERT_EQ(List("*.*", Directory | SubdirectoriesOnly), "A");
    ASSERT_EQ(List("*.*", Directory | SubdirectoriesOnly), "A");
    EXPECT_EQ(openOn(job), 0) << "no directory is held open two layer calls after its read";
}

// The layer's own changes go into the cached listings: after each one the listing is what a
// fresh read of the directories gives, without reading them again; a change that another
// program makes right after one of the layer's own is seen all the same.
TEST_F(Search, TheLayersOwnChangesKeepTheListingAndOutsideOnesAreSeen) {
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* root;  // C:\ after the change
        const char* sub;   // C:\SUB after the change
    };
    auto create = [](const char* name) {
        DosFile f;
        Assign(f, name);
        Rewrite(f);
        Close(f);
    };
    const Case cases[] = {
        {"a file made", [&] { create("NEW.DWG"); }, "ALONGN~1.DWG NEW.DWG PLAN.DWG SUB", ". .. X.TXT"},
        {"a file made with an alias-like name", [&] { create("ALONGN~7.DWG"); },
         "ALONGN~1.DWG ALONGN~7.DWG NEW.DWG PLAN.DWG SUB", ". .. X.TXT"},
        {"an existing file written again", [&] { create("PLAN.DWG"); },
         "ALONGN~1.DWG ALONGN~7.DWG NEW.DWG PLAN.DWG SUB", ". .. X.TXT"},
        {"a file erased", [] { Erase("ALONGN~7.DWG"); }, "ALONGN~1.DWG NEW.DWG PLAN.DWG SUB", ". .. X.TXT"},
        {"the erased file made again", [&] { create("ALONGN~7.DWG"); },
         "ALONGN~1.DWG ALONGN~7.DWG NEW.DWG PLAN.DWG SUB", ". .. X.TXT"},
        {"... and erased again", [] { Erase("ALONGN~7.DWG"); }, "ALONGN~1.DWG NEW.DWG PLAN.DWG SUB", ". .. X.TXT"},
        {"a file renamed in place", [] { Rename("NEW.DWG", "OLD.DWG"); },
         "ALONGN~1.DWG OLD.DWG PLAN.DWG SUB", ". .. X.TXT"},
        {"an aliased file moved", [] { Rename("ALONGN~1.DWG", "SUB\\MOVED.DWG"); }, "OLD.DWG PLAN.DWG SUB",
         ". .. MOVED.DWG X.TXT"},
        {"a file moved back", [] { Rename("SUB\\X.TXT", "X.TXT"); }, "OLD.DWG PLAN.DWG X.TXT SUB", ". .. MOVED.DWG"},
        {"a directory made", [] { MkDir("SUB\\DEEP"); }, "OLD.DWG PLAN.DWG X.TXT SUB", ". .. DEEP MOVED.DWG"},
        {"a directory renamed", [] { Rename("SUB\\DEEP", "SUB\\DEEPER"); }, "OLD.DWG PLAN.DWG X.TXT SUB",
         ". .. DEEPER MOVED.DWG"},
        {"a directory removed", [] { RmDir("SUB\\DEEPER"); }, "OLD.DWG PLAN.DWG X.TXT SUB", ". .. MOVED.DWG"},
    };
    Write("c/A LONG NAME.DWG");
    Write("c/PLAN.DWG");
    Write("c/sub/X.TXT");
    Start();
    ASSERT_EQ(List("*.*"), "ALONGN~1.DWG PLAN.DWG SUB");
    ASSERT_EQ(List("SUB\\*.*"), ". .. X.TXT");
    // A listing read in the clock tick of a change is read again at its next use: the reads
    // here come after it.
    auto pastTheTick = [] { usleep(40000); };
    // The two listings read afresh; those of the other drives (the program's own) stay.
    auto readAgain = [&] {
        dosl::Invalidate(fs::canonical(top / "c").string());
        dosl::Invalidate(fs::canonical(top / "c/sub").string());
    };
    MkDir("WARM");  // the directory services look at the current directory of every drive
    RmDir("WARM");
    pastTheTick();
    readAgain();
    List("SUB\\*.*");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint64_t reads = dosl::DirectoryReads();
        c.act();
        ASSERT_EQ(IOResult(), 0);
        std::string root = List("*.*"), sub = List("SUB\\*.*");
        EXPECT_EQ(dosl::DirectoryReads(), reads) << "no directory is read again";
        pastTheTick();
        readAgain();
        EXPECT_EQ(List("*.*"), root) << "the kept listing is what a read gives";
        EXPECT_EQ(List("SUB\\*.*"), sub);
        EXPECT_EQ(root, c.root);
        EXPECT_EQ(sub, c.sub);
    }
    // Many made and most of them erased again, in and out of order.
    std::uint64_t reads = dosl::DirectoryReads();
    char name[32];
    for (int i = 0; i < 150; ++i) {
        std::snprintf(name, sizeof name, "SUB\\N%03d.DWG", (i * 7) % 150);
        create(name);
    }
    for (int i = 0; i < 140; ++i) {
        std::snprintf(name, sizeof name, "SUB\\N%03d.DWG", (i * 11) % 150);
        Erase(name);
    }
    ASSERT_EQ(IOResult(), 0);
    std::string kept = List("SUB\\*.*");
    EXPECT_EQ(dosl::DirectoryReads(), reads);
    readAgain();
    EXPECT_EQ(List("SUB\\*.*"), kept);
    EXPECT_EQ(kept, ". .. MOVED.DWG N040.DWG N051.DWG N062.DWG N073.DWG N084.DWG N095.DWG N106.DWG N117.DWG "
                    "N128.DWG N139.DWG");
    // Another program's change right after one of the layer's own.
    DosFile f;
    Assign(f, "LAST.DWG");
    Rewrite(f);
    Close(f);
    Write("c/outside.dwg");
    EXPECT_EQ(List("*.DWG"), "LAST.DWG OLD.DWG PLAN.DWG OUTSIDE.DWG");
    Erase("LAST.DWG");
    fs::remove(top / "c/outside.dwg");
    EXPECT_EQ(List("*.DWG"), "OLD.DWG PLAN.DWG");
    // The host's notice of the layer's own change is taken by the next call: another program
    // that undoes the change at once, under the same name, is still seen by that call.
    struct Undone {
        const char* what;
        std::function<void()> own, other;
        const char* listed;  // *.DWG afterwards
    };
    const Undone undone[] = {
        {"a file erased, made again", [] { Erase("PLAN.DWG"); }, [&] { Write("c/PLAN.DWG"); }, "OLD.DWG PLAN.DWG"},
        {"a file made, erased", [&] { create("NEW.DWG"); }, [&] { fs::remove(top / "c/NEW.DWG"); }, "OLD.DWG PLAN.DWG"},
        {"a file renamed, renamed back", [] { Rename("OLD.DWG", "NEWER.DWG"); },
         [&] { fs::rename(top / "c/NEWER.DWG", top / "c/OLD.DWG"); }, "OLD.DWG PLAN.DWG"},
        {"a file moved in, moved out", [] { Rename("SUB\\MOVED.DWG", "MOVED.DWG"); },
         [&] { fs::rename(top / "c/MOVED.DWG", top / "c/sub/MOVED.DWG"); }, "OLD.DWG PLAN.DWG"},
        {"a file written over, erased", [&] { create("PLAN.DWG"); }, [&] { fs::remove(top / "c/PLAN.DWG"); }, "OLD.DWG"},
    };
    for (const Undone& u : undone) {
        SCOPED_TRACE(u.what);
        u.own();
        ASSERT_EQ(IOResult(), 0);
        u.other();
        EXPECT_EQ(List("*.DWG"), u.listed);
    }
    EXPECT_EQ(List("SUB\\*.*"), kept);
}

// Paths are resolved through the cached listings of their directories; whatever another
// program does to a directory on the way is seen at the next use of the path.
TEST_F(Search, OutsideChangesOnTheWayOfAPathAreSeen) {
    Write("c/a/b/deep.txt", "old");
    Write("elsewhere/b/secret.txt");
    Start();
    ASSERT_EQ(List("A\\B\\*.TXT"), "DEEP.TXT");
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> act;  // on the host directory of C:
        const char* listed;                         // A\B\*.TXT afterwards
    };
    const Case cases[] = {
        {"a directory on the way renamed", [](const fs::path& c) { fs::rename(c / "a", c / "z"); }, ""},
        {"another directory made under its name",
         [](const fs::path& c) { fs::create_directories(c / "a/b"); std::ofstream(c / "a/b/new.txt") << "n"; },
         "NEW.TXT"},
        {"a directory on the way replaced by a link out of the drive",
         [this](const fs::path& c) { fs::remove_all(c / "a"); fs::create_directory_symlink(top / "elsewhere", c / "a"); },
         ""},
        {"the link replaced by a link into the drive",
         [](const fs::path& c) { fs::remove(c / "a"); fs::create_directory_symlink("z", c / "a"); }, "DEEP.TXT"},
        {"a case variant that takes the name", [](const fs::path& c) {
             fs::remove(c / "a");
             fs::create_directories(c / "A/b");
             std::ofstream(c / "A/b/upper.txt") << "u";
             fs::create_directory_symlink("z", c / "a");
         }, "UPPER.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act(top / "c");
        EXPECT_EQ(List("A\\B\\*.TXT"), c.listed);
    }
}

// A cached listing is used for its path only while that path still leads to it: after the
// program's own move of a directory above it, and after the listings above it left the cache
// (a walk through many directories) while another program moved one of those.
TEST_F(Search, AListingBelowAMovedDirectoryIsNotUsedForItsOldPath) {
    Write("c/a/b/deep.txt", "old");
    Dir("d");
    Start("C=" + (top / "c").string() + ";D=" + (top / "d").string());
    ASSERT_EQ(List("A\\B\\*.TXT"), "DEEP.TXT");
    auto openThrough = [](const char* name) {  // a path through a directory watches it
        DosFile f;
        Assign(f, name);
        Reset(f);
        Close(f);
    };
    openThrough("A\\B\\DEEP.TXT");
    Rename("A", "MOVED");
    ASSERT_EQ(IOResult(), 0);
    MkDir("A");
    MkDir("A\\B");
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(List("A\\B\\*.TXT"), "") << "the program's own move";
    EXPECT_EQ(List("MOVED\\B\\*.TXT"), "DEEP.TXT");

    // The listings above a directory leave the cache before it (a path is resolved from the
    // top, so they were used just before it): another program's move of one of them then
    // reaches no watch. The walk through D: fills the cache; the drop of the listings used
    // longest ago takes a quarter of it, cut anywhere near C:'s three.
    for (int i = 0; i < 600; ++i) fs::create_directory(top / ("d/w" + std::to_string(i)));
    for (int cut = 112; cut < 136; ++cut) {
        SCOPED_TRACE(cut);
        fs::remove_all(top / "c/t");
        fs::remove_all(top / "c/gone");
        Write("c/t/b/deep.txt", "old");
        dosl::InvalidateAll();
        int i = 0;
        for (; i < cut; ++i) List("D:\\W" + std::to_string(i) + "\\*.*");
        openThrough("T\\B\\DEEP.TXT");
        ASSERT_EQ(IOResult(), 0);
        for (; i < 600; ++i) List("D:\\W" + std::to_string(i) + "\\*.*");
        fs::rename(top / "c/t", top / "c/gone");
        Write("c/t/b/new.txt", "n");
        EXPECT_EQ(List("T\\B\\*.TXT"), "NEW.TXT") << "another program's move, the listings above gone";
    }
}

// A directory's identity is the host's: a link to it gives the same one, and a directory made
// in the place of another by another program gives its own at once (also through the link).
TEST_F(Search, DirectoryIdentityFollowsLinksAndOutsideChanges) {
    Dir("c/plans/sub");
    Write("c/note.txt");
    fs::create_directory_symlink("plans", top / "c/LINKED");
    Start();
    auto id = [](const char* path) {
        DirectoryId d;
        return IdentifyDirectory(path, d) ? std::optional<DirectoryId>(d) : std::nullopt;
    };
    auto host = [&](const char* rel) {
        struct stat st;
        stat((top / rel).c_str(), &st);
        return DirectoryId{st.st_dev, st.st_ino};
    };
    EXPECT_EQ(id("C:\\"), host("c"));
    EXPECT_EQ(id("C:\\PLANS"), host("c/plans"));
    EXPECT_EQ(id("C:\\LINKED"), host("c/plans"));
    EXPECT_EQ(id("C:\\PLANS\\SUB"), host("c/plans/sub"));
    EXPECT_EQ(id("C:\\NOTE.TXT"), std::nullopt);
    EXPECT_EQ(id("C:\\NOWHERE"), std::nullopt);
    fs::rename(top / "c/plans", top / "c/old");
    fs::create_directory(top / "c/plans");
    EXPECT_EQ(id("C:\\PLANS"), host("c/plans"));
    EXPECT_EQ(id("C:\\LINKED"), host("c/plans"));
    EXPECT_EQ(id("C:\\PLANS\\SUB"), std::nullopt);
    EXPECT_EQ(id("C:\\OLD\\SUB"), host("c/old/sub"));
}

TEST_F(Search, TimesArePackedDosTimes) {
    DateTime t{1999, 12, 31, 23, 59, 59};
    std::int32_t p = PackTime(t);
    DateTime u = UnpackTime(p);
    EXPECT_EQ(u.Year, 1999);
    EXPECT_EQ(u.Sec, 58) << "2-second steps";
    EXPECT_EQ(PackTime({1975, 6, 1, 12, 0, 0}), PackTime({1980, 1, 1, 0, 0, 0}));
    EXPECT_EQ(UnpackTime(PackTime({2200, 1, 1, 0, 0, 0})).Year, 2107);
    Write("c/old.txt");
    Start();
    SetFTime("OLD.TXT", PackTime({1987, 9, 3, 23, 28, 0}));
    ASSERT_EQ(DosError, 0);
    std::int32_t got = 0;
    GetFTime("OLD.TXT", got);
    EXPECT_EQ(static_cast<std::uint32_t>(got), 0x0F23BB80u);
    // Host times before 1980 show as 1 January 1980.
    struct timespec ts[2] = {{0, UTIME_OMIT}, {86400 * 365, 0}};
    utimensat(AT_FDCWD, (top / "c/old.txt").c_str(), ts, 0);
    GetFTime("OLD.TXT", got);
    EXPECT_EQ(got, PackTime({1980, 1, 1, 0, 0, 0}));
}


// A packed time names the moment mktime gives for it, and a host time packs as localtime_r
// shows it, in zones with and without summer time, with half-hour and whole-day changes, on
// the days of a change and far from one.
TEST(HostTimes, APackedTimeIsTheMomentMktimeGives) {
    const char* saved = getenv("TZ");
    const std::string before = saved ? saved : "";
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Pacific/Apia",
                             "Asia/Kolkata", "America/Sao_Paulo"}) {
        setenv("TZ", zone, 1);
        tzset();
        for (int year : {1980, 1996, 2011, 2024, 2106})
            for (int month = 1; month <= 12; ++month)
                for (int day : {1, 6, 7, 8, 13, 14, 24, 25, 26, 27, 28, 29, 30, 31})
                    for (int hour : {0, 1, 2, 3, 12, 23})
                        for (int minute : {0, 30}) {
                            // Day 30 and 31 of a short month are fields out of range.
                            struct tm tm = {.tm_sec = 58, .tm_min = minute, .tm_hour = hour, .tm_mday = day,
                                            .tm_mon = month - 1, .tm_year = year - 1900, .tm_wday = 0, .tm_yday = 0,
                                            .tm_isdst = -1, .tm_gmtoff = 0, .tm_zone = nullptr};
                            ASSERT_EQ(dosl::HostTimeOf(PackTime({year, month, day, hour, minute, 58})), mktime(&tm))
                                << zone << " " << year << "-" << month << "-" << day << " " << hour << ":" << minute;
                            // The moment and the half hour after it, packed, show what localtime_r shows.
                            for (time_t t : {mktime(&tm), mktime(&tm) + 1800}) {
                                struct tm shown;
                                ASSERT_TRUE(localtime_r(&t, &shown));
                                ASSERT_EQ(dosl::PackHostTime({t, 0}),
                                          PackTime({shown.tm_year + 1900, shown.tm_mon + 1, shown.tm_mday, shown.tm_hour,
                                                    shown.tm_min, shown.tm_sec}))
                                    << zone << " " << t;
                            }
                        }
    }
    if (saved) setenv("TZ", before.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

class Errors : public DosFixture {};

TEST_F(Errors, HostConditionsGiveTheDosCodes) {
    Dir("c/full");
    Dir("c/empty");
    Dir("c/cur");
    Write("c/full/f.txt");
    Write("c/ro.txt");
    Write("c/plain.txt");
    fs::permissions(top / "c/ro.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    Dir("d");
    Start("C=" + (top / "c").string() + ";D=" + (top / "d").string());
    ChDir("D:\\");
    ChDir("C:\\CUR");
    struct Case { const char* what; std::function<void()> op; int code; };
    const Case cases[] = {
        {"erase missing", [] { Erase("NONE.TXT"); }, 2},
        {"erase in missing dir", [] { Erase("NODIR\\X.TXT"); }, 3},
        {"erase read-only", [] { Erase("\\RO.TXT"); }, 5},
        {"erase a directory", [] { Erase("\\EMPTY"); }, 5},
        {"rename onto existing", [] { Rename("\\PLAIN.TXT", "\\RO.TXT"); }, 5},
        {"rename missing", [] { Rename("\\NONE.TXT", "\\X.TXT"); }, 2},
        {"rename across drives", [] { Rename("\\PLAIN.TXT", "D:\\PLAIN.TXT"); }, 17},
        {"rename into missing dir", [] { Rename("\\PLAIN.TXT", "\\NODIR\\P.TXT"); }, 3},
        {"mkdir existing", [] { MkDir("\\EMPTY"); }, 5},
        {"mkdir over a file", [] { MkDir("\\PLAIN.TXT"); }, 5},
        {"mkdir in missing dir", [] { MkDir("\\NODIR\\X"); }, 3},
        {"rmdir not empty", [] { RmDir("\\FULL"); }, 5},
        {"rmdir current of C", [] { RmDir("\\CUR"); }, 16},
        {"rmdir missing", [] { RmDir("\\NODIR"); }, 3},
        {"chdir missing", [] { ChDir("\\NODIR"); }, 3},
        {"chdir to a file", [] { ChDir("\\PLAIN.TXT"); }, 3},
        {"invalid drive", [] { Erase("Q:\\X"); }, 15},
    };
    for (const Case& c : cases) {
        c.op();
        EXPECT_EQ(IOResult(), c.code) << c.what;
    }
    EXPECT_TRUE(fs::exists(top / "c/ro.txt"));
    EXPECT_TRUE(fs::exists(top / "c/plain.txt"));
    // A read-only file cannot be written or erased, but DOS renames and moves it, and it stays
    // read-only.
    MkDir("\\MOVED");
    Rename("\\RO.TXT", "\\MOVED\\RENAMED.TXT");
    EXPECT_EQ(IOResult(), 0);
    std::uint16_t attr = 0;
    GetFAttr("\\MOVED\\RENAMED.TXT", attr);
    EXPECT_EQ(DosError, 0);
    EXPECT_TRUE(attr & ReadOnly);
    EXPECT_FALSE(fs::exists(top / "c/ro.txt"));
    // The current directory of another drive is also in use.
    ChDir("D:\\");
    RmDir("C:\\CUR");
    EXPECT_EQ(IOResult(), 16);
    ChDir("C:\\");
    RmDir("\\CUR");
    EXPECT_EQ(IOResult(), 0);
}

TEST_F(Errors, TwoDrivesOnOneHostFileSystemStillCannotMoveAcross) {
    Dir("c/one");
    Write("c/one/a.txt");
    Start("C=" + (top / "c").string() + ";D=" + (top / "c/one").string());
    Rename("C:\\ONE\\A.TXT", "D:\\B.TXT");
    EXPECT_EQ(IOResult(), 17);
    Rename("C:\\ONE\\A.TXT", "C:\\B.TXT");  // moving a file within a drive
    EXPECT_EQ(IOResult(), 0);
    EXPECT_TRUE(fs::exists(top / "c/B.TXT")) << "created on the host as its DOS name";
}

TEST_F(Errors, DirectoriesAreRenamedInPlaceOnly) {
    Dir("c/a/inner");
    Dir("c/b");
    Start();
    Rename("A", "B\\A");
    EXPECT_EQ(IOResult(), 5);
    ChDir("A\\INNER");
    Rename("\\A", "\\Z");
    EXPECT_EQ(IOResult(), 5) << "it holds a current directory";
    ChDir("\\");
    Rename("\\A", "\\Z");
    EXPECT_EQ(IOResult(), 0);
    EXPECT_TRUE(fs::is_directory(top / "c/Z/inner"));
}

TEST_F(Errors, AnUnhandledFailureStopsTheProgramWithTheCode) {
    Start();
    SetIoChecking(true);
    EXPECT_EXIT(Erase("NONE.TXT"), ::testing::ExitedWithCode(2), "Runtime error 2");
    {
        IoChecksOff off;
        Erase("NONE.TXT");
        EXPECT_EQ(IOResult(), 2);
        EXPECT_EQ(IOResult(), 0) << "IOResult clears the code";
    }
    EXPECT_TRUE(IoChecking());
}
