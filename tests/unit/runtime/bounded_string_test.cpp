// Counted strings: cutting at the declared maximum, and the 1-based string helpers.
#include <gtest/gtest.h>

#include "runtime/BoundedString.h"

using pc::BoundedString;

// Text past the maximum is dropped silently, both on assignment and on appending: "HOUSEPLAN2" has
// ten characters and keeps eight. Appending to a full string changes nothing.
TEST(BoundedString, AssignmentAndAppendingCutAtTheMaximum) {
    BoundedString<8> name = "HOUSEPLAN2";
    EXPECT_EQ(name, "HOUSEPLA");
    EXPECT_EQ(name.size(), 8u);
    name = std::string("AB");
    name += "CDEFGHIJ";
    EXPECT_EQ(name, "ABCDEFGH");
    name += 'X';
    EXPECT_EQ(name, "ABCDEFGH");
    BoundedString<3> ext = name;  // from a longer bounded string
    EXPECT_EQ(ext, "ABC");
    ext = 'Z';
    EXPECT_EQ(ext, "Z");
    // A null pointer is accepted and gives the empty string.
    ext = static_cast<const char*>(nullptr);
    EXPECT_TRUE(ext.empty());
    // Concatenation is an ordinary string until it is assigned.
    BoundedString<12> mask = "*.DWG";
    std::string searchPath = BoundedString<79>("C:\\ACAD\\") + mask;
    EXPECT_EQ(searchPath, "C:\\ACAD\\*.DWG");
    // The sum has 45 characters; the cut to ten happens at the assignment.
    BoundedString<10> cut = std::string(40, 'x') + mask;
    EXPECT_EQ(cut.str(), std::string(10, 'x'));
}

TEST(BoundedString, ComparesAndShortens) {
    BoundedString<12> a = "ABC";
    BoundedString<79> b = "ABC";
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == std::string("ABC"));
    EXPECT_TRUE(a < std::string_view("ABD"));
    a.resize(1);
    EXPECT_EQ(a, "A");
    a.resize(5);
    EXPECT_EQ(a, "A") << "resize never lengthens";
    EXPECT_EQ(b.back(), 'C');
    // Indexing counts from 0, unlike Copy and Pos below, which count from 1.
    b[0] = 'X';
    EXPECT_EQ(b, "XBC");
}

TEST(BoundedString, CopyPosAndUpCase) {
    struct Case { const char* s; int index, count; const char* out; };
    // An index of 0 is taken as 1 without shortening the count, so ("ABC", 0, 2) gives "AB". A
    // count past the end stops at the end; a start past the end, or a count of zero or less, gives
    // an empty string.
    const Case cases[] = {
        {"C:\\ACAD\\", 1, 2, "C:"}, {"ABC", 2, 10, "BC"}, {"ABC", 4, 1, ""},
        {"ABC", 0, 2, "AB"}, {"ABC", 2, 0, ""}, {"ABC", 2, -1, ""}, {"", 1, 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::Copy(c.s, c.index, c.count), c.out) << c.s << " " << c.index;
    EXPECT_EQ(pc::Pos('\\', "C:\\A"), 3);
    EXPECT_EQ(pc::Pos("CD", "ABCD"), 3);
    // Positions start at 1, which leaves 0 free to mean "not found".
    EXPECT_EQ(pc::Pos("X", "ABC"), 0);
    EXPECT_EQ(pc::UpperCase("house.dwg \xe9"), "HOUSE.DWG \xe9") << "plain ASCII only";
}
