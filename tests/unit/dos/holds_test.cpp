// Holds on names: taken by one holder at a time, never kept by a program that was killed, and
// gone from the disk once released.
#include <signal.h>
#include <sys/wait.h>

#include "DosFixture.h"

using namespace pc;

class Holds : public DosFixture {};

TEST_F(Holds, OneHolderAtATimeAndNothingLeftAfterwards) {
    Dir("c/CALVO");
    Dir("r");
    Start("C=" + (top / "c").string() + ";R=" + (top / "r").string() + ":ro");
    NameHold first, second;
    TakeHold(first, "C:\\CALVO\\TagFile.LST");
    ASSERT_EQ(DosError, 0);
    EXPECT_TRUE(HoldsName(first));
    TakeHold(first, "C:\\CALVO\\TAGFILE.LST");
    EXPECT_EQ(DosError, 0) << "kept by its holder";
    // Another holder (in this process or another) is refused, by the name's DOS spelling.
    TakeHold(second, "c:\\calvo\\tagfile.lst");
    EXPECT_EQ(DosError, SharingViolation);
    EXPECT_FALSE(HoldsName(second));
    // The hold is not the file: the name itself is untouched, the companion is hidden.
    EXPECT_FALSE(fs::exists(top / "c/CALVO/TAGFILE.LST"));
    EXPECT_EQ(List("C:\\CALVO\\*.*", 0), "") << "a listing of the files shows nothing";
    ReleaseHold(first);
    EXPECT_FALSE(HoldsName(first));
    EXPECT_TRUE(fs::is_empty(top / "c/CALVO")) << "the companion goes with the hold";
    TakeHold(second, "C:\\CALVO\\TAGFILE.LST");
    EXPECT_EQ(DosError, 0);

    // A companion removed by hand ends the hold: its holder can tell.
    fs::remove(top / "c/CALVO/.TAGFILE.LST.hold");
    EXPECT_FALSE(HoldsName(second));
    ReleaseHold(second);

    // Names that cannot be held.
    TakeHold(first, "C:\\NOWHERE\\TAGFILE.LST");
    EXPECT_EQ(DosError, 3);
    TakeHold(first, "R:\\TAGFILE.LST");
    EXPECT_EQ(DosError, 150);
    TakeHold(first, "Q:\\TAGFILE.LST");
    EXPECT_EQ(DosError, 15);
}

// A holder killed with SIGKILL keeps nothing: the next program takes the name at once.
TEST_F(Holds, AKilledHolderKeepsNothing) {
    Dir("c/CALVO");
    Start();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NameHold h;
        TakeHold(h, "C:\\CALVO\\SWAP.$$$");
        const char ok = DosError == 0 ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    NameHold mine;
    TakeHold(mine, "C:\\CALVO\\SWAP.$$$");
    EXPECT_EQ(DosError, SharingViolation);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(fs::exists(top / "c/CALVO/.SWAP.$$$.hold")) << "a killed holder leaves its companion";
    TakeHold(mine, "C:\\CALVO\\SWAP.$$$");
    EXPECT_EQ(DosError, 0);
    EXPECT_TRUE(HoldsName(mine));
    close(ready[0]);
    close(ready[1]);
}
