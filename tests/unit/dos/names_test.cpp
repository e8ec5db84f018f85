// 8.3 names, aliases and wildcard masks.
#include <gtest/gtest.h>

#include <set>

#include "dos/DosNames.h"

using namespace pc::names;

TEST(DosNames, ValidNamesAreUpperCasedOthersNeedAnAlias) {
    struct Case { const char* host; const char* dos; };
    const Case cases[] = {
        {"readme.txt", "README.TXT"}, {"HOUSE.DWG", "HOUSE.DWG"}, {"a", "A"},
        {"12345678.123", "12345678.123"}, {"~$&{}.()@", "~$&{}.()@"},
        {"123456789.TXT", ""},  // name too long
        {"ABC.TEXT", ""},       // extension too long
        {"a.b.c", ""},          // several dots
        {".profile", ""},       // leading dot
        {"ABC.", ""},           // empty extension
        {"A B.TXT", ""}, {"A+B", ""}, {"A;B", ""}, {"A[1]", ""}, {"é.txt", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ValidDosName(c.host), c.dos) << c.host;
}

TEST(DosNames, AliasesAreUniqueAndNumberedInHostNameOrder) {
    // Host names in ascending byte order, as a listing sorts them.
    std::vector<std::string> host = {
        "LONGFI~1.TXT",          // a real host name that looks like an alias keeps it
        "README.TXT",
        "ReadMe.txt",            // lower-case duplicate of README.TXT
        "a*b?.c",                // wildcard characters never reach a DOS name
        "longfilename one.txt",
        "longfilename two.txt",
        "readme.txt",
        "x.tar.gz",
    };
    std::vector<std::string> dos = AssignDosNames(host);
    std::vector<std::string> expect = {
        "LONGFI~1.TXT", "README.TXT", "README~1.TXT", "A_B_~1.C",
        "LONGFI~2.TXT", "LONGFI~3.TXT", "README~2.TXT", "XTAR~1.GZ",
    };
    EXPECT_EQ(dos, expect);
    EXPECT_EQ(AssignDosNames(host), dos) << "the same directory gives the same names";
}

TEST(DosNames, ManyNamesOnOneBasisShortenTheBasisForLongerNumbers) {
    std::vector<std::string> host;
    for (int i = 0; i < 120; ++i) {
        char b[40];
        std::snprintf(b, sizeof b, "drawing-%03d-final.dwg", i);
        host.push_back(b);
    }
    std::vector<std::string> dos = AssignDosNames(host);
    EXPECT_EQ(dos[0], "DRAWIN~1.DWG");
    EXPECT_EQ(dos[8], "DRAWIN~9.DWG");
    EXPECT_EQ(dos[9], "DRAWI~10.DWG");
    EXPECT_EQ(dos[99], "DRAW~100.DWG");
    std::set<std::string> unique(dos.begin(), dos.end());
    EXPECT_EQ(unique.size(), dos.size());
    for (auto& d : dos) EXPECT_EQ(ValidDosName(d), d) << "an alias is itself a valid DOS name";
}

TEST(DosNames, LeadingDotsAndNonAsciiNames) {
    std::vector<std::string> dos = AssignDosNames(std::vector<std::string>{".bashrc", "...", "plan\xc3\xa9t\xc3\xa9.dwg"});
    EXPECT_EQ(dos[0], "BASHRC~1");
    EXPECT_EQ(dos[1], "_~1");
    EXPECT_EQ(dos[2], "PLAN_T~1.DWG") << "one _ per UTF-8 character";
}

TEST(DosNames, Wildcards) {
    struct Case { const char* mask; const char* name; bool match; };
    const Case cases[] = {
        {"*.*", "README.TXT", true}, {"*.*", "MAKEFILE", true}, {"*.*", "..", true},
        {"*", "MAKEFILE", true}, {"*", "README.TXT", false}, {"*", ".", true},
        {"AB*X.D*", "ABCD.DWG", true},   // what follows * is ignored
        {"AB*X.D*", "ABCD.TXT", false}, {"AB*X.D*", "AB.D", true}, {"AB*X.D*", "A.DWG", false},
        {"A??", "A", true},              // ? also matches the padding
        {"A?C", "AC", false},
        {"A?C", "ABC", true}, {"A?C", "ABCD", false}, {"????????.???", "X.Y", true},
        {"H?USE", "HOUSE.DWG", false},    // a mask without a dot has an empty extension
        {"HOUSE", "HOUSE", true}, {"house.dwg", "HOUSE.DWG", true},
        {"*.DW?", "PLAN.DWG", true}, {"*.DW?", "PLAN.DW", true}, {"*.DW?", "PLAN.DXF", false},
        {"LONGFILENAME.TXT", "LONGFILE.TXT", true},  // cut at 8 as DOS cuts it
    };
    for (const Case& c : cases) EXPECT_EQ(MatchMask(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
}

TEST(DosNames, PathComponentsAreCutAndCheckedAsDosReadsThem) {
    std::string out;
    EXPECT_TRUE(CanonicalComponent("longfilename.text", false, out));
    EXPECT_EQ(out, "LONGFILE.TEX");
    EXPECT_FALSE(CanonicalComponent("a.b.c", false, out));
    EXPECT_FALSE(CanonicalComponent("a b", false, out));
    EXPECT_FALSE(CanonicalComponent("*.TXT", false, out));
    EXPECT_TRUE(CanonicalComponent("*.TXT", true, out));
    EXPECT_FALSE(CanonicalComponent("", false, out));
}

// What the run remembers of a directory comes before everything else; a new alias skips the
// names the directory gave before, and the names to be remembered from now on are reported.
TEST(DosNames, RememberedNamesStayAndGivenOnesAreNotGivenAgain) {
    DirNames memory;
    memory.Remember("Long name A.txt", "LONG_N~1.TXT");  // gone from the directory since
    memory.Remember("Long name B.txt", "LONG_N~2.TXT");
    std::vector<std::string_view> host = {"LONG_N~3.TXT", "Long name B.txt", "Long name C.txt", "Long name a.txt"};
    std::vector<std::size_t> fresh;
    std::vector<std::string> dos = AssignDosNames(host, memory, fresh);
    EXPECT_EQ(dos, (std::vector<std::string>{"LONG_N~3.TXT", "LONG_N~2.TXT", "LONG_N~4.TXT", "LONG_N~5.TXT"}));
    EXPECT_EQ(fresh, (std::vector<std::size_t>{0, 2, 3}));
    fresh.clear();
    EXPECT_EQ(AssignDosNames(host, DirNames(), fresh),
              (std::vector<std::string>{"LONG_N~3.TXT", "LONG_N~1.TXT", "LONG_N~2.TXT", "LONG_N~4.TXT"}))
        << "with nothing remembered, the names of a first read";
}
