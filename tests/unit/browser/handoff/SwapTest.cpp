// The swap module on the DOS layer: where PrepareSwap puts the image, the image really going
// out and coming back, the failures that leave the browser as it was, and the start data of
// the child.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "DosFixture.h"
#include "Swap.h"

namespace {

// The image of these tests: one block of program data of 40000 bytes (three EMS pages, two
// file blocks).
constexpr std::size_t ImageSize = 40000;
// Static storage keeps this block at one address for the whole process, which the image layout
// relies on once AddToImage has been given it.
unsigned char Image[ImageSize];

void LayOutImage() {
    // SetUp runs before each test, but the layout belongs to the process, so the flag lets the
    // block be added once and the image stays at 40000 bytes.
    static bool done = false;
    if (!done) {
        done = true;
        AddToImage(Image, sizeof Image);
    }
}

void FillImage(unsigned seed) {
    // Seed 1 gives the bytes 1, 32, 63 and so on. Another seed shifts each byte, so images filled
    // with seeds 1 and 2 differ at every index and a stale image cannot pass for a restored one.
    for (std::size_t i = 0; i < ImageSize; ++i) Image[i] = static_cast<unsigned char>((i * 31 + seed) & 0xFF);
}
bool ImageIs(unsigned seed) {
    for (std::size_t i = 0; i < ImageSize; ++i)
        if (Image[i] != static_cast<unsigned char>((i * 31 + seed) & 0xFF)) return false;
    return true;
}

// The reservation flags and the environment variables outlive a test object, so each test has to
// hand both back. A reservation left over would make the next PrepareSwap refuse.
class Swap : public DosFixture {
protected:
    void SetUp() override {
        DosFixture::SetUp();
        LayOutImage();
    }
    void TearDown() override {
        // The swap is released before the base class takes down the DOS layer, because giving back
        // pages or erasing the swap file needs that layer.
        ReleaseSwap();
        unsetenv("CALVO_EMS_KB");
        unsetenv("CALVO_EMS_FRAME");
        unsetenv("CALVO_CONV_FREE");
        DosFixture::TearDown();
    }
    // The layer started with `emsKb` of expanded memory and drive options for C:.
    void StartWith(int emsKb, const std::string& driveOptions = "", bool frame = true) {
        // The variables must be set before Start, which sets the layer up from them.
        setenv("CALVO_EMS_KB", std::to_string(emsKb).c_str(), 1);
        // The frame variable is removed as well as set, so a "none" from an earlier start in the
        // same test does not carry over.
        if (frame)
            unsetenv("CALVO_EMS_FRAME");
        else
            setenv("CALVO_EMS_FRAME", "none", 1);
        // The options follow the host path directly, so they bring their own colon, as in
        // ":full=40000".
        Start("C=" + (top / "c").string() + driveOptions);
    }
    bool SwapFileThere() { return fs::exists(top / "c" / "SWAP.$$$"); }
};

TEST_F(Swap, TheImageIsTheDataLaidOutFromSwapStart) {
    EXPECT_EQ(HeapTop() - SwapStart, static_cast<std::int32_t>(ImageSize));
}

TEST_F(Swap, EmsLargeEnoughTakesTheImageAndNoFileIsMade) {
    // 64 KB are four pages of 16 KB, one more than the image needs.
    StartWith(64);
    const int freeBefore = pc::EmsFreePages();
    ASSERT_TRUE(PrepareSwap(HeapTop(), "C:\\SWAP.$$$"));
    EXPECT_TRUE(EmsAllocated);
    EXPECT_FALSE(FileAllocated);
    EXPECT_NE(EmsFrame, 0);
    EXPECT_EQ(pc::EmsFreePages(), freeBefore - 3);  // (40000 + 16383) div 16384
    EXPECT_FALSE(SwapFileThere());

    FillImage(1);
    ASSERT_TRUE(SaveImage());
    // Overwriting the image between save and load means that seed 1 can only come back from the
    // saved copy.
    FillImage(2);
    ASSERT_TRUE(LoadImage());
    EXPECT_TRUE(ImageIs(1));

    ReleaseSwap();
    EXPECT_FALSE(EmsAllocated);
    EXPECT_EQ(pc::EmsFreePages(), freeBefore);
}

TEST_F(Swap, WithoutUsableEmsTheHiddenSwapFileTakesTheImage) {
    struct Case {
        const char* what;
        int emsKb;
        bool frame;
    } cases[] = {{"no EMS", 0, true}, {"EMS too small", 32, true}, {"no page frame", 1024, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartWith(c.emsKb, "", c.frame);
        const int emsFree = pc::EmsFreePages();
        ASSERT_TRUE(PrepareSwap(HeapTop(), "C:\\SWAP.$$$"));
        EXPECT_TRUE(FileAllocated);
        EXPECT_FALSE(EmsAllocated);
        EXPECT_EQ(pc::EmsFreePages(), emsFree);  // pages without a frame were given back
        ASSERT_TRUE(SwapFileThere());
        std::uint16_t attr = 0;
        pc::GetFAttr("C:\\SWAP.$$$", attr);
        // The mask checks that both attributes are set and lets other bits, such as archive, be
        // anything.
        EXPECT_EQ(attr & (pc::Hidden | pc::SysFile), pc::Hidden | pc::SysFile);

        FillImage(3);
        ASSERT_TRUE(SaveImage());
        EXPECT_EQ(fs::file_size(top / "c" / "SWAP.$$$"), ImageSize);
        FillImage(4);
        ASSERT_TRUE(LoadImage());
        EXPECT_TRUE(ImageIs(3));

        // Each round has to release its file, since PrepareSwap refuses while a reservation
        // stands.
        ReleaseSwap();
        EXPECT_FALSE(FileAllocated);
        EXPECT_FALSE(SwapFileThere());
    }
}

// The three refusals come first and must leave nothing reserved, or the fourth call could not
// succeed. The fifth must leave the reservation of the fourth in place.
TEST_F(Swap, PrepareRefusesWhatCannotBeReserved) {
    StartWith(0);
    EXPECT_FALSE(PrepareSwap(SwapStart, "C:\\SWAP.$$$"));  // nothing to swap
    EXPECT_FALSE(PrepareSwap(HeapTop(), ""));              // no EMS and no file name
    EXPECT_FALSE(PrepareSwap(HeapTop(), "Q:\\SWAP.$$$"));  // an invalid drive has no room
    ASSERT_TRUE(PrepareSwap(HeapTop(), "C:\\SWAP.$$$"));
    EXPECT_FALSE(PrepareSwap(HeapTop(), "C:\\SWAP.$$$"));  // reserved already
    EXPECT_TRUE(FileAllocated);
}

// The free space must be greater than the image.
TEST_F(Swap, TheDiskMustHoldMoreThanTheImage) {
    // Room for 40000 bytes is refused and room for 40001 is accepted; a refusal must not leave a
    // swap file behind.
    for (std::size_t room : {ImageSize, ImageSize + 1}) {
        SCOPED_TRACE(room);
        StartWith(0, ":full=" + std::to_string(room));
        EXPECT_EQ(PrepareSwap(HeapTop(), "C:\\SWAP.$$$"), room > ImageSize);
        EXPECT_EQ(SwapFileThere(), room > ImageSize);
        ReleaseSwap();
    }
}

TEST_F(Swap, AnImageThatCannotBeWrittenRunsNothingAndChangesNothing) {
    // 40100 free bytes are more than the image, so PrepareSwap succeeds. The 1000 bytes of
    // OTHER.DAT then leave 39100, too few for the 40000 that SaveImage has to write.
    StartWith(0, ":full=" + std::to_string(ImageSize + 100));
    ASSERT_TRUE(PrepareSwap(HeapTop(), "C:\\SWAP.$$$"));
    // Something else fills the disk before the run.
    pc::DosFile other;
    pc::Assign(other, "C:\\OTHER.DAT");
    pc::Rewrite(other);
    std::vector<char> bytes(1000, 'x');
    pc::BlockWrite(other, bytes.data(), static_cast<std::int64_t>(bytes.size()), nullptr);
    pc::Close(other);
    // Reading IOResult clears a pending I/O error, so that one from OTHER.DAT is not taken for an
    // error of the swap.
    pc::IOResult();
    // The program exists, so the result 1 below comes from the failed save and not from a missing
    // file, which would give 2.
    Write("c/PROG.EXE", "not run");

    FillImage(5);
    const std::int64_t freeBefore = pc::ConventionalFree();
    EXPECT_EQ(RunSwapped("C:\\PROG.EXE", ""), 1);
    EXPECT_TRUE(ImageIs(5));
    EXPECT_EQ(pc::ConventionalFree(), freeBefore);
    EXPECT_TRUE(FileAllocated);  // still reserved; the browser releases and prepares again
}

TEST_F(Swap, RunSwappedWithoutPrepareIsResultOne) {
    StartWith(0);
    EXPECT_EQ(RunSwapped("C:\\PROG.EXE", ""), 1);
}

TEST_F(Swap, AChildThatDosCannotStartGivesItsErrorAndTheImageComesBack) {
    StartWith(64);
    ASSERT_TRUE(PrepareSwap(HeapTop(), "C:\\SWAP.$$$"));
    FillImage(6);
    const std::int64_t freeBefore = pc::ConventionalFree();
    // 2 is the DOS error for a file not found. Unlike the result 1 of a failed save, it is reached
    // after the image went out, so the load must have run as well.
    EXPECT_EQ(RunSwapped("C:\\NOSUCH.EXE", ""), 2);
    EXPECT_TRUE(ImageIs(6));
    EXPECT_EQ(pc::ConventionalFree(), freeBefore);  // the memory was taken back
}

TEST_F(Swap, CheckFreeMemoryNeedsMoreThanTheFigure) {
    struct Case {
        long freeBytes;
        std::uint16_t result;
    } cases[] = {{44999, 1005}, {45000, 1005}, {45001, 0}, {400000, 0}};
    for (const Case& c : cases) {
        setenv("CALVO_CONV_FREE", std::to_string(c.freeBytes).c_str(), 1);
        Start();
        EXPECT_EQ(CheckFreeMemory(45000), c.result) << c.freeBytes;
    }
}

TEST(ChildStart, PathAndCommandTailAreCutToWhatTheWorkingAreaHolds) {
    ChildStartData d;
    // Both strings are longer than their fields. The path keeps 63 characters and a closing zero
    // at index 63; the tail keeps a length byte, 126 characters at 1 to 126 and the carriage
    // return at 127.
    const std::string longPath(70, 'P'), longTail(130, 'T');
    BuildChildStartData(longPath, longTail, d);
    EXPECT_EQ(StartPath(d), longPath.substr(0, 63));
    EXPECT_EQ(d.ProgramPath[63], '\0');
    EXPECT_EQ(d.CommandTail[0], 126);
    EXPECT_EQ(StartTail(d), longTail.substr(0, 126));
    EXPECT_EQ(d.CommandTail[127], '\r');

    // The same record is filled again with shorter strings, so the ends must move with them: this
    // tail has 26 characters, which puts its carriage return at index 27.
    BuildChildStartData("C:\\CALVO\\SKIMMO.EXE", "C:\\CALVO\\CalvoHLP.TXT /P 7", d);
    EXPECT_EQ(StartPath(d), "C:\\CALVO\\SKIMMO.EXE");
    EXPECT_EQ(StartTail(d), "C:\\CALVO\\CalvoHLP.TXT /P 7");
    EXPECT_EQ(d.CommandTail[1 + 26], '\r');
}

}  // namespace
