// The rename mask of copy and move, one part of a name at a time.
#include <gtest/gtest.h>

#include "CopyMove.h"

namespace {

TEST(ApplyRenameMask, StarKeepsTheRestQuestionMarkOneCharacterOthersReplace) {
    struct Case {
        const char* part;
        const char* mask;
        const char* result;
    } cases[] = {
        {"PLAN", "*", "PLAN"},
        {"PLAN", "A*", "ALAN"},        // A*.BAK: PLAN.DWG becomes ALAN.BAK
        {"DWG", "BAK", "BAK"},
        {"AB", "????X", "ABX"},        // a "?" beyond the source part adds nothing
        {"PLAN", "?X?", "PXA"},
        {"AB", "ABCD*", "ABCD"},       // a "*" past the end of the source adds nothing
        {"PLAN", "NEW", "NEW"},
        {"DWG", "", ""},               // a mask without a dot: no extension
        {"", "*", ""},                 // a source without extension
        {"", "?", ""},
        {"", "TXT", "TXT"},            // a source without extension gets the mask's
        {"PL", "*X", "PL"},            // what follows a "*" is never looked at
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyRenameMask(c.part, c.mask).str(), c.result)
            << c.part << " under " << c.mask;
}

}  // namespace
