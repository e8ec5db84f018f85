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
        {"A B.TXT", ""}, {"A+B", ""}, {"A;B", ""}, {"A[1]", ""},
        // The letters of the PC's character set are DOS characters, upper-cased where the set
        // has the capital; anything else beyond ASCII needs an alias.
        {"é.txt", "\x90.TXT"}, {"Über.dwg", "\x9a" "BER.DWG"}, {"straße", "STRA\xe1" "E"}, {"à.b", "\x85.B"},
        {"€.txt", ""}, {"日本.txt", ""}, {"\xff.txt", ""},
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
    struct Case { const char* host; const char* dos; };
    const Case cases[] = {
        {".bashrc", "BASHRC~1"},
        {"...", "_~1"},
        {"planété.dwg", "PLAN\x90T\x90.DWG"},           // letters of the character set: a valid name
        {"Übersicht.dwg", "\x9a" "BERSI~1.DWG"},         // kept in the alias, capital
        {"résumé.txt", "R\x90SUM\x90.TXT"},
        {"grüße 2024.dwg", "GR\x9a\xe1" "E2~1.DWG"},    // sharp s has no capital; the blank goes
        {"plan—3.dwg", "PLAN_3~1.DWG"},                   // one _ per other UTF-8 character
        {"日本語.txt", "___~1.TXT"},
        {"\xc3(x.txt", "_(X~1.TXT"},                     // not UTF-8: the byte is one character
    };
    for (const Case& c : cases) EXPECT_EQ(AssignDosNames(std::vector<std::string>{c.host})[0], c.dos) << c.host;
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
    // The letters of the character set are part of names, as the aliases hold them.
    EXPECT_TRUE(CanonicalComponent("\x81" "bersi~1.dwg", false, out));
    EXPECT_EQ(out, "\x9a" "BERSI~1.DWG");
    EXPECT_FALSE(CanonicalComponent("a\xb0.txt", false, out)) << "a block graphic is no letter";
    EXPECT_EQ(HostForm("\x9a" "BER.DWG"), "ÜBER.DWG");
}

// What the run remembers of a directory comes before everything else; a new alias skips the
// names the directory gave before, and the names to be remembered from now on are reported.
TEST(DosNames, RememberedNamesStayAndGivenOnesAreNotGivenAgain) {
    DirNames memory;
    memory.Remember("Long name A.txt", "LONGNA~1.TXT");  // gone from the directory since
    memory.Remember("Long name B.txt", "LONGNA~2.TXT");
    std::vector<std::string_view> host = {"LONGNA~3.TXT", "Long name B.txt", "Long name C.txt", "Long name a.txt"};
    std::vector<std::size_t> fresh;
    std::vector<std::string> dos = AssignDosNames(host, memory, fresh);
    EXPECT_EQ(dos, (std::vector<std::string>{"LONGNA~3.TXT", "LONGNA~2.TXT", "LONGNA~4.TXT", "LONGNA~5.TXT"}));
    EXPECT_EQ(fresh, (std::vector<std::size_t>{0, 2, 3}));
    fresh.clear();
    EXPECT_EQ(AssignDosNames(host, DirNames(), fresh),
              (std::vector<std::string>{"LONGNA~3.TXT", "LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~4.TXT"}))
        << "with nothing remembered, the names of a first read";
}
