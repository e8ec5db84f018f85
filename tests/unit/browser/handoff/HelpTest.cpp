// The help window's keys.
#include <gtest/gtest.h>

#include "Help.h"

namespace {

// Topics run from 1 to 24 in two columns of twelve, so right adds 12 (5 to 17) and left takes it
// off; other keys change nothing.
TEST(HelpKeys, UpDownWrapAndLeftRightChangeColumn) {
    struct Case {
        int from;
        char code;
        int to;
    } cases[] = {
        {1, 72, 24}, {24, 80, 1}, {5, 77, 17}, {17, 75, 5}, {12, 77, 24}, {13, 75, 1},
        {7, 72, 6}, {7, 80, 8}, {7, 13, 7}, {7, 'x', 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpTopicAfterKey(c.from, c.code), c.to) << c.from << " key " << int(c.code);
}

}  // namespace
