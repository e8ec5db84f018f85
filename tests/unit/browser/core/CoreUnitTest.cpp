// The browser core's computing procedures: the sort and its order of ties, path and name
// splitting, the file line and the size column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BrowserState.h"
#include "MainScreen.h"
#include "Model.h"
#include "Sorting.h"
#include "dos/Dos.h"

namespace {

// Checks the sorting and text procedures of the browser core against known results. QuickSortRange
// works only through callbacks on positions, so its tests hand it a local vector and compare the
// outcome with a plain recursive quicksort, down to the order of equal keys and the stack used.
// The later tests go through globals that stay filled from one test to the next, so each sets the
// entries it reads before it calls the code. Lists count from 1, and slot 0 stays unused.
struct Item {
    int key;
    int id;
};

// The quicksort exactly as its steps read, both parts by recursion; the deepest level it
// reached goes to *deepest.
void ReferenceSort(std::vector<Item>& v, int lo, int hi, int level = 1, int* deepest = nullptr) {
    if (deepest) *deepest = std::max(*deepest, level);
    // The key is copied because the swaps below can move the pivot entry. The middle rounds down:
    // for 1..4 it is entry 2.
    int pivot = v[(lo + hi) / 2].key;
    int i = lo, j = hi;
    // The scans need no bounds check: the pivot stops them in the first round, and swapped entries
    // stop them later. They also stop on keys equal to the pivot, so ties are swapped too, which
    // decides their final order.
    do {
        while (v[i].key < pivot) ++i;
        while (pivot < v[j].key) --j;
        // Equality counts as well: when both meet on one entry, it is swapped with itself and both
        // indexes step past it. Without that step the loop would never end.
        if (i <= j) {
            std::swap(v[i], v[j]);
            ++i;
            --j;
        }
    } while (i <= j);
    // Here j < i, and an entry left between them equals the pivot and is already in place, so
    // neither part includes it.
    if (lo < j) ReferenceSort(v, lo, j, level + 1, deepest);
    if (i < hi) ReferenceSort(v, i, hi, level + 1, deepest);
}

void LoopSort(std::vector<Item>& v, int lo, int hi) {
    // Shared by the callbacks: the first stores the key by value, so a swap that moves the pivot
    // entry does not change what the two comparisons test against.
    int pivot = 0;
    QuickSortRange(
        lo, hi, [&](int m) { pivot = v[m].key; }, [&](int i) { return v[i].key < pivot; },
        [&](int j) { return pivot < v[j].key; }, [&](int a, int b) { std::swap(v[a], v[b]); });
}

TEST(QuickSort, TiesEndInTheOrderOfTheRecursiveSteps) {
    // A fixed seed gives the same 400 lists on every run, so a failing round can be repeated.
    std::mt19937 random(1990);
    for (int round = 0; round < 400; ++round) {
        int n = 2 + static_cast<int>(random() % 60);
        int distinct = 1 + static_cast<int>(random() % 6);  // many equal keys
        std::vector<Item> a(static_cast<std::size_t>(n) + 1);
        // The id is the starting position, so it tells equal keys apart after the sort. With
        // distinct at 1 the whole list is one tie.
        for (int k = 1; k <= n; ++k) a[k] = {static_cast<int>(random() % distinct), k};
        std::vector<Item> b = a;
        ReferenceSort(a, 1, n);
        LoopSort(b, 1, n);
        for (int k = 1; k <= n; ++k) {
            // Stricter than comparing keys: two correct sorts may still place ties differently.
            ASSERT_EQ(a[k].id, b[k].id) << "round " << round << " position " << k;
            if (k > 1) {
                ASSERT_LE(b[k - 1].key, b[k].key);
            }
        }
    }
}

TEST(QuickSort, KnownTieOrder) {
    // Four equal keys: the first pass swaps 1<->4 and 2<->3, then each half swaps its pair.
    std::vector<Item> v = {{0, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}};
    // The ids go from 1 2 3 4 to 4 3 2 1 after the first pass, then to 3 4 1 2. A stable sort
    // would leave 1 2 3 4.
    LoopSort(v, 1, 4);
    EXPECT_EQ(v[1].id, 3);
    EXPECT_EQ(v[2].id, 4);
    EXPECT_EQ(v[3].id, 1);
    EXPECT_EQ(v[4].id, 2);
}

// An order of 1..n on which every partition of the middle-pivot quicksort splits off one
// entry: the sort is run with keys that are only fixed when an entry becomes the pivot (as
// the smallest key not given yet); every other entry counts as larger than any given key.
// The keys given in the end are an order that makes the same comparisons.
std::vector<Item> OneSidedOrder(int n) {
    const int Open = -1;
    std::vector<int> key(static_cast<std::size_t>(n) + 1, Open);
    std::vector<Item> v(static_cast<std::size_t>(n) + 1);
    for (int k = 1; k <= n; ++k) v[k] = {0, k};
    int next = 1, pivot = 0;
    // An open key is larger than every given one, and two open keys are equal, so neither is less
    // than the other.
    auto less = [&](int a, int b) { return key[b] == Open ? key[a] != Open : key[a] != Open && key[a] < key[b]; };
    QuickSortRange(
        1, n,
        [&](int m) {
            pivot = v[m].id;
            // The new key exceeds those given before and is below all open ones, so the pivot is
            // the smallest entry still in play. For n = 4 the ids 2, 3 and 1 become pivots in turn
            // and get 1, 2 and 3.
            if (key[pivot] == Open) key[pivot] = next++;
        },
        [&](int i) { return less(v[i].id, pivot); }, [&](int j) { return less(pivot, v[j].id); },
        [&](int a, int b) { std::swap(v[a], v[b]); });
    std::vector<Item> order(static_cast<std::size_t>(n) + 1);
    // Entries that never became a pivot take the remaining numbers, above all given keys, as the
    // comparisons assumed. For n = 4, id 4 gets 4 and the order is 3 1 2 4.
    for (int k = 1; k <= n; ++k) order[k] = {key[k] == Open ? next++ : key[k], k};
    return order;
}

// The bytes of stack the quicksort used below this function's frame while sorting v.
std::uintptr_t StackUsedSorting(std::vector<Item>& v) {
    char here;
    // Starts at this frame's own address and only falls, so the difference returned cannot be
    // negative. This relies on a stack that grows towards lower addresses.
    std::uintptr_t lowest = reinterpret_cast<std::uintptr_t>(&here);
    int pivot = 0;
    QuickSortRange(
        1, static_cast<int>(v.size()) - 1,
        [&](int m) {
            // A local of the callback lies below the sort's current level, so its address shows
            // how deep the recursion is at that moment.
            char probe;
            lowest = std::min(lowest, reinterpret_cast<std::uintptr_t>(&probe));
            pivot = v[m].key;
        },
        [&](int i) { return v[i].key < pivot; }, [&](int j) { return pivot < v[j].key; },
        [&](int a, int b) { std::swap(v[a], v[b]); });
    return reinterpret_cast<std::uintptr_t>(&here) - lowest;
}

TEST(QuickSort, StaysShallowOnAnOrderThatDrivesAPlainRecursionDeep) {
    const int n = 10000;
    const std::vector<Item> oneSided = OneSidedOrder(n);
    // Both parts by recursion, this order goes about n levels deep.
    std::vector<Item> plain = oneSided;
    int plainDepth = 0;
    ReferenceSort(plain, 1, n, 1, &plainDepth);
    // Guards the input itself: if the order no longer drove the plain recursion deep, the stack
    // comparison below would prove nothing.
    ASSERT_GE(plainDepth, n / 2);
    // The smaller part by recursion and the larger by the loop: no deeper than on a shuffled
    // order, where it goes about log2(n) levels deep.
    std::vector<Item> sorted = oneSided;
    std::vector<Item> shuffled = oneSided;
    // Starts at begin() + 1 so that the unused slot 0 is not mixed into the entries.
    std::shuffle(shuffled.begin() + 1, shuffled.end(), std::mt19937(1990));
    // The limit is a second measurement rather than a number of bytes, since frame sizes differ
    // between builds.
    EXPECT_LE(StackUsedSorting(sorted), StackUsedSorting(shuffled));
    for (int k = 1; k <= n; ++k) ASSERT_EQ(sorted[k].id, plain[k].id) << k;
    // Long sorted, reversed and zigzag runs come out sorted.
    for (int order = 0; order < 3; ++order) {
        const int m = 200000;
        std::vector<Item> v(m + 1);
        // The zigzag mixes rising odd positions with falling even ones: 1, 199998, 3, 199996 and
        // so on.
        for (int k = 1; k <= m; ++k) v[k] = {order == 0 ? k : order == 1 ? m - k : (k % 2 ? k : m - k), k};
        LoopSort(v, 1, m);
        for (int k = 2; k <= m; ++k) ASSERT_LE(v[k - 1].key, v[k].key);
    }
}

void SetFiles(const std::vector<std::pair<std::string, std::int64_t>>& files,
              const std::vector<std::int32_t>& times = {}) {
    FileCount = 0;
    for (std::size_t k = 0; k < files.size(); ++k) {
        // The count is raised first, so files[0] lands in slot 1.
        FileEntry& e = FileList[++FileCount];
        // Clears what an earlier test left in the slot, such as a tag.
        e = FileEntry{};
        SplitFileName(files[k].first, e.Name, e.Ext);
        e.Size = files[k].second;
        e.Time = k < times.size() ? times[k] : 0;
    }
}

// An empty extension drops the dot, so README does not come back as "README.".
std::vector<std::string> FileNames() {
    std::vector<std::string> names;
    for (int i = 1; i <= FileCount; ++i)
        names.push_back(FileList[i].Name + (FileList[i].Ext.empty() ? "" : "." + FileList[i].Ext));
    return names;
}

using Names = std::vector<std::string>;

TEST(SortFiles, ByEachKey) {
    SetFiles({{"B.DWG", 1}, {"A.LSP", 2}, {"A.DWG", 3}});
    // By name, then by extension, where an empty extension comes first. Field 2 turns this round:
    // both DWG files precede A.LSP.
    SortFiles(1);
    EXPECT_EQ(FileNames(), (Names{"A.DWG", "A.LSP", "B.DWG"}));
    SortFiles(2);
    EXPECT_EQ(FileNames(), (Names{"A.DWG", "B.DWG", "A.LSP"}));

    SetFiles({{"README.TXT", 0}, {"README", 0}, {"ABC.DWG", 0}, {"AB.DWG", 0}});
    SortFiles(1);
    EXPECT_EQ(FileNames(), (Names{"AB.DWG", "ABC.DWG", "README", "README.TXT"}));

    // Sizes past DOS's 32 bits order by their real value.
    SetFiles({{"BIG.DAT", 5000000000LL}, {"SMALL.DAT", 10}, {"MID.DAT", 3000000000LL}});
    // Cut to 32 bits, 5000000000 would be 705032704 and fall below 3000000000, or the latter would
    // turn negative as a signed number.
    SortFiles(3);
    EXPECT_EQ(FileNames(), (Names{"SMALL.DAT", "MID.DAT", "BIG.DAT"}));

    auto at = [](int y, int mo, int d, int h, int mi) {
        return pc::PackTime(pc::DateTime{y, mo, d, h, mi, 0});
    };
    SetFiles({{"C.DWG", 0}, {"B.DWG", 0}, {"A.DWG", 0}},
             {at(1990, 5, 1, 14, 0), at(1990, 5, 1, 9, 0), at(1989, 12, 31, 23, 0)});
    SortFiles(4);
    EXPECT_EQ(FileNames(), (Names{"A.DWG", "B.DWG", "C.DWG"}));

    // Any other field leaves the directory order.
    SortFiles(7);
    EXPECT_EQ(FileNames(), (Names{"A.DWG", "B.DWG", "C.DWG"}));
    SortFiles(0);
    EXPECT_EQ(FileNames(), (Names{"A.DWG", "B.DWG", "C.DWG"}));
}

TEST(SortFiles, EqualSizesKeepTheOrderOfTheSteps) {
    SetFiles({{"A.DWG", 7}, {"B.DWG", 7}, {"C.DWG", 7}, {"D.DWG", 7}});
    // The same steps as in KnownTieOrder: positions 3 4 1 2, with no fallback to the name.
    SortFiles(3);
    EXPECT_EQ(FileNames(), (Names{"C.DWG", "D.DWG", "A.DWG", "B.DWG"}));
}

TEST(SortDirs, KeepsEntryOneAndShortRanges) {
    DirList[1] = "ZED";
    DirList[2] = "WORK";
    DirList[3] = "ACAD";
    DirList[4] = "DWG";
    // The range starts at 2, so ZED stays first although it would sort last.
    SortDirs(2, 4);
    EXPECT_EQ(DirList[1], "ZED");
    EXPECT_EQ(DirList[2], "ACAD");
    EXPECT_EQ(DirList[3], "DWG");
    EXPECT_EQ(DirList[4], "WORK");
    SortDirs(2, 1);  // no subdirectories
    SortDirs(3, 3);
    EXPECT_EQ(DirList[3], "DWG");
}

// A trailing separator is dropped first, then the text after the last backslash, slash or colon is
// taken and cut to 12 characters. A lone root stays a backslash.
TEST(Names, LastPathPart) {
    struct Case {
        const char* path;
        const char* part;
    } cases[] = {
        {"C:\\ACAD\\DWG\\", "DWG"}, {"C:\\", "\\"},           {"HOUSE", "HOUSE"},
        {"C:\\DRAWINGS\\HOUSEPLAN2", "HOUSEPLAN2"},              {"\\", "\\"},
        {"C:HOUSE", "HOUSE"},       {"D:/X/Y/", "Y"},           {"", ""},
        {"C:\\A\\VERYLONGNAMEOFADIR", "VERYLONGNAME"},
    };
    for (const Case& c : cases) EXPECT_EQ(LastPathPart(c.path), c.part) << c.path;
}

// The split is at the first dot, so A.B.C has the extension B.C. Name and extension are cut to 8
// and 3 characters.
TEST(Names, SplitFileName) {
    struct Case {
        const char *file, *name, *ext;
    } cases[] = {
        {"README", "README", ""}, {"A.DWG", "A", "DWG"}, {"LONGNAMEXY.TEXT", "LONGNAME", "TEX"},
        {"A.B.C", "A", "B.C"},    {".DWG", "", "DWG"},  {"X.", "X", ""},
    };
    for (const Case& c : cases) {
        BoundedString<8> name;
        BoundedString<3> ext;
        SplitFileName(c.file, name, ext);
        EXPECT_EQ(name, c.name) << c.file;
        EXPECT_EQ(ext, c.ext) << c.file;
    }
}

TEST(Names, StripLastDir) {
    struct Case {
        const char *before, *after;
    } cases[] = {{"C:\\ACAD\\DWG\\", "C:\\ACAD\\"}, {"C:\\ACAD\\", "C:\\"}, {"C:\\", ""}, {"", ""}};
    for (const Case& c : cases) {
        // StripLastDir takes no argument and changes this global in place; the parent keeps its
        // closing backslash.
        CurrentPath = c.before;
        StripLastDir();
        EXPECT_EQ(CurrentPath, c.after) << c.before;
    }
}

TEST(FileLine, ColumnsOfTheExample) {
    FileEntry e;
    e.Name = "HOUSE";
    e.Ext = "DWG";
    e.Size = 123456;
    e.Tagged = true;
    e.Time = pc::PackTime(pc::DateTime{1990, 12, 25, 14, 5, 0});
    // The hex escape ends before H only because H is no hex digit; a name starting with A to F or
    // a digit would be read into it.
    EXPECT_EQ(FileLineText(e), "\x04HOUSE    DWG  123456  12-25-90  2:05p");

    struct Case {
        int hour, minute;
        const char* tail;
    } times[] = {{12, 30, "12:30a"}, {0, 5, "  0:05a"}, {13, 0, " 1:00p"}, {23, 59, "11:59p"}};
    for (const Case& c : times) {
        e.Time = pc::PackTime(pc::DateTime{2005, 3, 7, c.hour, c.minute, 0});
        std::string line = FileLineText(e);
        EXPECT_EQ(line.size(), 38u);
        // Columns count from 0: mark 0, name 1, extension 10, size 13, date 21, time 31, 38
        // characters in all.
        EXPECT_EQ(line.substr(21, 10), "   3-07-05");
        EXPECT_EQ(line.substr(38 - std::string(c.tail).size()), c.tail);
    }
}

// Up to 8 digits are shown as they are, then units of 1024 rounded up: 100000000 / 1024 is
// 97656.25, shown as 97657K. When the K form is too wide as well, M follows. A negative size shows
// as 0.
TEST(FileLine, SizesThatDoNotFitKeepTheColumns) {
    struct Case {
        std::int64_t size;
        const char* shown;
    } cases[] = {
        {0, "       0"},          {99999999, "99999999"},     {100000000, "  97657K"},
        {5000000000LL, "4882813K"}, {300000000000LL, " 286103M"}, {-5, "       0"},
    };
    FileEntry e;
    e.Name = "BIG";
    e.Ext = "DAT";
    for (const Case& c : cases) {
        e.Size = c.size;
        std::string line = FileLineText(e);
        EXPECT_EQ(line.size(), 38u) << c.size;
        EXPECT_EQ(line.substr(13, 8), c.shown) << c.size;
    }
    EXPECT_EQ(SizeText(2147483648LL * 3, 10), "6442450944");
    // Eleven digits do not fit in 10, so K is used. The result has 9 characters: SizeText itself
    // does not pad.
    EXPECT_EQ(SizeText(99999999999LL, 10), "97656250K");
}

TEST(Listing, IsListable) {
    EXPECT_TRUE(IsListable(0));
    EXPECT_TRUE(IsListable(pc::ReadOnly | pc::Archive));
    // Each of these bits alone is enough to hide an entry, even with Archive set.
    for (std::uint8_t bit : {pc::Hidden, pc::SysFile, pc::VolumeID, pc::Directory})
        EXPECT_FALSE(IsListable(bit | pc::Archive));
}

TEST(Config, RecordBytes) {
    std::array<std::uint8_t, ConfigRecordSize> bytes{};
    // Byte 0 is the length of the directory text that follows it, 7 for C:\ACAD.
    bytes[0] = 7;
    std::string dir = "C:\\ACAD";
    for (std::size_t k = 0; k < dir.size(); ++k) bytes[1 + k] = static_cast<std::uint8_t>(dir[k]);
    bytes[9] = 'Z';  // past the length: kept, never shown
    bytes[80] = 0x03;
    bytes[81] = 1;
    bytes[82] = 1;
    bytes[83] = 0;
    ConfigRecord r = DecodeConfig(bytes);
    EXPECT_EQ(r.AcadDir(), "C:\\ACAD");
    EXPECT_EQ(r.ExitDirMode, 0x03);
    EXPECT_EQ(r.DotCommands, 1);
    EXPECT_EQ(r.RerunAfterAcad, 0);
    // Encoding must return every byte, including the one past the text that AcadDir does not show.
    EXPECT_EQ(EncodeConfig(r), bytes);
    r.SetAcadDir("D:\\");
    EXPECT_EQ(r.AcadDir(), "D:\\");
    // A shorter directory changes the length and the text but leaves the old byte 9 in place.
    EXPECT_EQ(EncodeConfig(r)[9], 'Z');
}

}  // namespace
