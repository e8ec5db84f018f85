// No operation leaves its drive, whatever another program swaps in while it runs: C:\SUB is
// exchanged with a link to a directory outside the drive (renameat2 RENAME_EXCHANGE) at the
// layer's stop points, and by a thread racing a batch of operations. Not one file outside may
// be erased, made, renamed or changed. (The whole suite runs a second time with
// CALVO_RESOLVE=walk, the way of a kernel without openat2.)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "DosFixture.h"

using namespace pc;

extern char** environ;

namespace {

class Beneath : public DosFixture {
protected:
    void SetUp() override {
        DosFixture::SetUp();
        Dir("c/SUB");
        Dir("c/SRC");
        Dir("outside");
        fs::create_directory_symlink(top / "outside", top / "c/LINK");
        for (int i = 0; i < Files; ++i) {
            Write("c/SUB/" + Name("F", i), "inside");
            Write("outside/" + Name("F", i), "outside");
        }
        before = Outside();
    }
    static constexpr int Files = 300;
    static std::string Name(const std::string& stem, int i) {
        char b[16];
        std::snprintf(b, sizeof b, "%s%03d.DWG", stem.c_str(), i);
        return b;
    }
    // Every entry of the outside directory with its contents, permissions, time and stored
    // attributes.
    std::map<std::string, std::string> Outside() {
        std::map<std::string, std::string> m;
        for (const auto& e : fs::directory_iterator(top / "outside")) {
            struct stat st {};
            lstat(e.path().c_str(), &st);
            char attr[16] = "";
            getxattr(e.path().c_str(), "user.DOSATTRIB", attr, sizeof attr - 1);
            m[e.path().filename()] = Read("outside" / e.path().filename()) + " " + std::to_string(st.st_mode) + " " +
                                     std::to_string(st.st_mtim.tv_sec) + " " + attr;
        }
        return m;
    }
    // What changed outside since the start: "F001.DWG erased", "NEW.DWG made", "F003.DWG
    // changed"; "" when nothing did.
    std::string OutsideChanges() {
        std::string out;
        const auto now = Outside();
        for (const auto& [name, text] : before)
            if (!now.count(name)) out += name + " erased; ";
            else if (now.at(name) != text) out += name + " changed; ";
        for (const auto& [name, text] : now)
            if (!before.count(name)) out += name + " made; ";
        return out;
    }
    void Swap() {
        ASSERT_EQ(renameat2(AT_FDCWD, (top / "c/SUB").c_str(), AT_FDCWD, (top / "c/LINK").c_str(), RENAME_EXCHANGE), 0);
    }
    std::map<std::string, std::string> before;
};

// Runs the test child with `args` and CALVO_STOP=stopAt; calls atStop when it stops there, then
// lets it go on. The child's exit code, or -1.
int RunStopped(const std::vector<std::string>& args, const std::string& stopAt, const std::function<void()>& atStop,
               bool& stopped) {
    setenv("CALVO_STOP", stopAt.c_str(), 1);
    std::vector<std::string> words{DOS_TEST_CHILD};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, DOS_TEST_CHILD, nullptr, nullptr, argv.data(), environ);
    unsetenv("CALVO_STOP");
    if (spawned != 0) return -1;
    int status = 0;
    stopped = false;
    while (waitpid(pid, &status, WUNTRACED) == pid) {
        if (!WIFSTOPPED(status)) break;
        stopped = true;
        atStop();
        kill(pid, SIGCONT);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(Beneath, ASwapAtAStopPointChangesNothingOutsideTheDrive) {
    Start();
    struct Case {
        std::vector<std::string> args;
        std::string stop;
    } cases[] = {
        {{"erase", "C:\\SUB\\F001.DWG"}, "erase:1"},
        {{"rename", "C:\\SUB\\F002.DWG", "C:\\SUB\\RENAMED.DWG"}, "rename:1"},
        {{"rename", "C:\\SRC\\MOVED.DWG", "C:\\SUB\\MOVED.DWG"}, "rename:1"},  // a move into it
        {{"make", "C:\\SUB\\NEW.DWG", "made"}, "commit:1"},                   // a copy's new file
        {{"make", "C:\\SUB\\F003.DWG", "made"}, "commit:1"},                  // a copy over a file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " at " + c.stop);
        Write("c/SRC/MOVED.DWG", "moved");
        bool stopped = false;
        RunStopped(c.args, c.stop, [this] { Swap(); }, stopped);
        EXPECT_TRUE(stopped) << "the child reached its stop point";
        EXPECT_EQ(OutsideChanges(), "");
        EXPECT_TRUE(fs::is_symlink(top / "c/SUB"));
        Swap();  // back, for the next case
    }
}

TEST_F(Beneath, ARacingSwapDuringBatchesChangesNothingOutsideTheDrive) {
    Start();
    for (int i = 0; i < Files; ++i) Write("c/SRC/" + Name("M", i), "moved");
    std::atomic<bool> done{false};
    std::atomic<int> swaps{0};
    std::thread racer([&] {
        while (!done) {
            if (renameat2(AT_FDCWD, (top / "c/SUB").c_str(), AT_FDCWD, (top / "c/LINK").c_str(), RENAME_EXCHANGE) == 0)
                ++swaps;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Each batch goes over its files until they are done or a second has passed: a call that
    // finds C:\SUB a link out of the drive fails (Path Not Found) and is tried again.
    auto batch = [&](const char* what, auto op) {
        SCOPED_TRACE(what);
        std::vector<bool> ok(Files, false);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        for (int left = Files; left > 0 && std::chrono::steady_clock::now() < until;)
            for (int i = 0; i < Files; ++i)
                if (!ok[i] && op(i)) ok[i] = true, --left;
    };
    batch("delete", [&](int i) {
        Erase("C:\\SUB\\" + Name("F", i));
        return IOResult() == 0;
    });
    batch("copy", [&](int i) {
        for (const std::string& name : {Name("F", i), Name("N", i)}) {
            DosFile f;
            Assign(f, "C:\\SUB\\" + name);
            Rewrite(f);
            if (IOResult() != 0) return false;
            BlockWrite(f, "copied", 6);
            Close(f);
            if (IOResult() != 0) return false;
        }
        return true;
    });
    batch("move", [&](int i) {
        Rename("C:\\SRC\\" + Name("M", i), "C:\\SUB\\" + Name("M", i));
        return IOResult() == 0;
    });
    done = true;
    racer.join();
    EXPECT_GT(swaps.load(), 20) << "the race ran";
    EXPECT_EQ(OutsideChanges(), "");
}

// The same with a file of C:\SUB exchanged with a link to an outside file while its attributes
// and time are set and it is written over.
TEST_F(Beneath, ARacingLinkInPlaceOfAFileChangesNothingOutside) {
    fs::create_symlink(top / "outside/F010.DWG", top / "c/FLINK");
    Start();
    std::atomic<bool> done{false};
    std::atomic<int> swaps{0};
    std::thread racer([&] {
        while (!done) {
            if (renameat2(AT_FDCWD, (top / "c/SUB/F010.DWG").c_str(), AT_FDCWD, (top / "c/FLINK").c_str(),
                          RENAME_EXCHANGE) == 0)
                ++swaps;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Half a second, or until the race has run long enough.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (int i = 0; swaps < 500 && std::chrono::steady_clock::now() < until; ++i) {
        SetFAttr("C:\\SUB\\F010.DWG", i % 2 ? ReadOnly | Hidden : 0);
        SetFTime("C:\\SUB\\F010.DWG", 0x21016000);
        DosFile f;
        Assign(f, "C:\\SUB\\F010.DWG");
        Rewrite(f);
        BlockWrite(f, "copied", 6);
        Close(f);
        IOResult();
    }
    done = true;
    racer.join();
    EXPECT_GT(swaps.load(), 20) << "the race ran";
    EXPECT_EQ(OutsideChanges(), "");
}

// Links that stay on the drive, relative and absolute, keep working for every kind of call:
// through a linked directory, and on a linked file (its target is what changes).
TEST_F(Beneath, LinksThatStayOnTheDriveKeepWorking) {
    Dir("c/real/plans");
    Write("c/real/plans/a.dwg", "a");
    Write("c/real/target.dwg", "old");
    fs::create_directory_symlink("real/plans", top / "c/REL");
    fs::create_directory_symlink(top / "c/real/plans", top / "c/ABS");
    fs::create_symlink(top / "c/real/target.dwg", top / "c/LINKED.DWG");
    Start();
    for (const char* dir : {"C:\\REL", "C:\\ABS"}) {
        SCOPED_TRACE(dir);
        const std::string d = dir;
        EXPECT_EQ(List(d + "\\*.*", Directory), ". .. A.DWG");
        Rename(d + "\\A.DWG", d + "\\B.DWG");
        EXPECT_EQ(IOResult(), 0);
        SetFAttr(d + "\\B.DWG", ReadOnly);
        std::uint16_t attr = 0;
        GetFAttr(d + "\\B.DWG", attr);
        EXPECT_EQ(attr, ReadOnly);
        SetFAttr(d + "\\B.DWG", 0);
        MkDir(d + "\\NEW");
        RmDir(d + "\\NEW");
        EXPECT_EQ(IOResult(), 0);
        Erase(d + "\\B.DWG");
        EXPECT_EQ(IOResult(), 0);
        EXPECT_FALSE(fs::exists(top / "c/real/plans/b.dwg") || fs::exists(top / "c/real/plans/B.DWG"));
        Write("c/real/plans/a.dwg", "a");
    }
    DosFile f;
    Assign(f, "C:\\LINKED.DWG");
    Rewrite(f);
    BlockWrite(f, "new", 3);
    Close(f);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_TRUE(fs::is_symlink(top / "c/LINKED.DWG")) << "a link stays a link";
    EXPECT_EQ(Read("c/real/target.dwg"), "new");
    SetFTime("C:\\LINKED.DWG", 0x21016000);
    EXPECT_EQ(DosError, 0);
    std::int32_t time = 0;
    GetFTime("C:\\LINKED.DWG", time);
    EXPECT_EQ(time, 0x21016000);
    EXPECT_EQ(OutsideChanges(), "");
}
