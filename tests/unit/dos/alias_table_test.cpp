// The aliases that tricky directories get, pinned name for name: numbered drawing names whose
// bases compete for one cut basis, numbers that cross into more digits, real host names that
// look like aliases, and what a run remembers. The numbering may get faster; it must never
// give other names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dos/DosNames.h"

using namespace pc::names;

namespace {

// Strings compare by unsigned bytes, so capitals come before small letters and UTF-8 letters after
// all ASCII ones. Names expects this order, and it decides who gets the lower number.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// "host=DOS" pairs of a directory, in host-name order.
std::string Names(const std::vector<std::string>& sorted, const DirNames& memory = DirNames()) {
    // The views point into the strings of sorted, which must stay unchanged while they are in use.
    std::vector<std::string_view> views(sorted.begin(), sorted.end());
    std::vector<std::size_t> fresh;
    // The result is parallel to the input: dos[i] is the name given to sorted[i].
    std::vector<std::string> dos = AssignDosNames(views, memory, fresh);
    std::string out;
    for (std::size_t i = 0; i < sorted.size(); ++i) out += (i ? " " : "") + sorted[i] + "=" + dos[i];
    return out;
}

// The format must take exactly one int. Both ends of a range count, so {1, 12} and {99, 101} make
// fifteen names.
std::vector<std::string> Numbered(const char* format, std::initializer_list<std::pair<int, int>> ranges) {
    std::vector<std::string> v;
    for (auto [from, to] : ranges)
        for (int i = from; i <= to; ++i) {
            char b[64];
            std::snprintf(b, sizeof b, format, i);
            v.push_back(b);
        }
    return v;
}

// Each byte is mixed in by xor and then a multiplication that wraps at 64 bits, so the order of
// the bytes counts. The pinned hashes depend on both constants and on this order of steps.
std::uint64_t Fnv(const std::string& s) {
    std::uint64_t h = 1469598103934665603ULL;
    // Taking the characters as unsigned keeps bytes from 0x80 up from being sign-extended, which
    // would make the hash depend on the platform's char.
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
    return h;
}

}  // namespace

TEST(AliasTable, SmallDirectoriesGetTheseNames) {
    struct Case {
        const char* what;
        std::vector<std::string> host;
        const char* names;
    };
    std::vector<std::string> numbered = Numbered("file%05d.dwg", {{1, 12}, {99, 101}});
    // This real name is a valid DOS name and keeps itself, so file00001 gets ~1 and file00002 has
    // to go on to ~3. After ~9 the basis loses a letter to make room: FILE00~9, then FILE0~10.
    numbered.push_back("FILE00~2.DWG");
    numbered.push_back("file0.dwg");
    std::vector<std::string> crossing = Numbered("abcdefgh%02d.txt", {{1, 11}});
    crossing.push_back("ABCDEF 1.txt");
    crossing.push_back("abcdef.txtx");
    // This real name holds number 10 of the shorter basis, so abcdefgh07 gets ABCDEF~9 and
    // abcdefgh08 goes straight to ABCDE~11.
    crossing.push_back("ABCDE~10.TXT");
    // The plus sign becomes an underscore. With one digit the bases AB_CD0 and AB_CDE count
    // separately; with two digits both are cut to AB_CD and share numbers, so ab+cd09 takes ~10
    // and ab+cdefgh7 starts at ~11.
    std::vector<std::string> sharing = Numbered("ab+cdefgh%d.txt", {{0, 11}});
    for (const std::string& n : Numbered("ab+cd%02d.txt", {{0, 10}})) sharing.push_back(n);
    sharing.push_back("ab+cd.txt");
    // The expected pairs stand in sorted host order, not in the order of the lists. Names with
    // accents are UTF-8 on the host side and single code page bytes on the DOS side. Some literals
    // are split after a hex escape, because a following letter such as E or b would be read as
    // another hex digit.
    const Case cases[] = {
        {"numbered names compete for one cut basis", numbered,
         "FILE00~2.DWG=FILE00~2.DWG file0.dwg=FILE0.DWG file00001.dwg=FILE00~1.DWG "
             "file00002.dwg=FILE00~3.DWG file00003.dwg=FILE00~4.DWG file00004.dwg=FILE00~5.DWG "
             "file00005.dwg=FILE00~6.DWG file00006.dwg=FILE00~7.DWG file00007.dwg=FILE00~8.DWG "
             "file00008.dwg=FILE00~9.DWG file00009.dwg=FILE0~10.DWG file00010.dwg=FILE0~11.DWG "
             "file00011.dwg=FILE0~12.DWG file00012.dwg=FILE0~13.DWG file00099.dwg=FILE0~14.DWG "
             "file00100.dwg=FILE0~15.DWG file00101.dwg=FILE0~16.DWG"},
        {"bases that share a cut basis only from two digits on", sharing,
         "ab+cd.txt=AB_CD~1.TXT ab+cd00.txt=AB_CD0~1.TXT ab+cd01.txt=AB_CD0~2.TXT ab+"
             "cd02.txt=AB_CD0~3.TXT ab+cd03.txt=AB_CD0~4.TXT ab+cd04.txt=AB_CD0~5.TXT ab+"
             "cd05.txt=AB_CD0~6.TXT ab+cd06.txt=AB_CD0~7.TXT ab+cd07.txt=AB_CD0~8.TXT ab+"
             "cd08.txt=AB_CD0~9.TXT ab+cd09.txt=AB_CD~10.TXT ab+cd10.txt=AB_CD1~1.TXT ab+"
             "cdefgh0.txt=AB_CDE~1.TXT ab+cdefgh1.txt=AB_CDE~2.TXT ab+cdefgh10.txt=AB_CDE~3.TXT ab+"
             "cdefgh11.txt=AB_CDE~4.TXT ab+cdefgh2.txt=AB_CDE~5.TXT ab+cdefgh3.txt=AB_CDE~6.TXT ab+"
             "cdefgh4.txt=AB_CDE~7.TXT ab+cdefgh5.txt=AB_CDE~8.TXT ab+cdefgh6.txt=AB_CDE~9.TXT ab+"
             "cdefgh7.txt=AB_CD~11.TXT ab+cdefgh8.txt=AB_CD~12.TXT ab+cdefgh9.txt=AB_CD~13.TXT"},
        {"numbers that need more digits cut the basis further", crossing,
         "ABCDEF 1.txt=ABCDEF~1.TXT ABCDE~10.TXT=ABCDE~10.TXT abcdef.txtx=ABCDEF~2.TXT "
             "abcdefgh01.txt=ABCDEF~3.TXT abcdefgh02.txt=ABCDEF~4.TXT abcdefgh03.txt=ABCDEF~5.TXT "
             "abcdefgh04.txt=ABCDEF~6.TXT abcdefgh05.txt=ABCDEF~7.TXT abcdefgh06.txt=ABCDEF~8.TXT "
             "abcdefgh07.txt=ABCDEF~9.TXT abcdefgh08.txt=ABCDE~11.TXT abcdefgh09.txt=ABCDE~12.TXT "
             "abcdefgh10.txt=ABCDE~13.TXT abcdefgh11.txt=ABCDE~14.TXT"},
        {"short bases, dots and look-alikes",
         {"a b.txt", "A_B~1.TXT", ".txt", "...", "x.tar.gz", "XTAR~1.GZ", "x.tar.GZ", "README", "readme", "ReadMe"},
         "...=_~1 .txt=TXT~1 A_B~1.TXT=A_B~1.TXT README=README ReadMe=README~1 XTAR~1.GZ=XTAR~1.GZ a "
             "b.txt=AB~1.TXT readme=README~2 x.tar.GZ=XTAR~2.GZ x.tar.gz=XTAR~3.GZ"},
        {"users' drawings: blanks left out, letters of the character set kept",
         {"Site Plan Rev 1.dwg", "Site Plan Rev 2.dwg", "Site Plan Rev 3.dwg", "GROUND-FLOOR_v12.DWG", "A-101.dwg",
          "Übersicht.dwg", "résumé.txt", " leading.txt", "a   b.txt", "Straße 7.dwg", "Ähnlich.dwg", "ähnlich.dwg"},
         " leading.txt=LEADIN~1.TXT A-101.dwg=A-101.DWG GROUND-FLOOR_v12.DWG=GROUND~1.DWG Site Plan Rev 1.dwg=SITEPL~1.DWG "
             "Site Plan Rev 2.dwg=SITEPL~2.DWG Site Plan Rev 3.dwg=SITEPL~3.DWG Stra\xc3\x9f" "e 7.dwg=STRA\xe1" "E~1.DWG "
             "a   b.txt=AB~1.TXT r\xc3\xa9sum\xc3\xa9.txt=R\x90SUM\x90.TXT \xc3\x84hnlich.dwg=\x8eHNLICH.DWG "
             "\xc3\x9c" "bersicht.dwg=\x9a" "BERSI~1.DWG \xc3\xa4hnlich.dwg=\x8eHNLIC~1.DWG"},
    };
    for (const Case& c : cases) EXPECT_EQ(Names(Sorted(c.host)), c.names) << c.what;
}

TEST(AliasTable, RememberedNamesAndNamesGivenBeforeAreSkipped) {
    DirNames memory;
    memory.Remember("file00001.dwg", "FILE00~1.DWG");
    // The host file is not in the list below, yet its number stays taken, so file00003 gets ~3 and
    // nobody gets ~2.
    memory.Remember("file00002.dwg", "FILE00~2.DWG");  // gone from the directory since
    // A remembered name is held for its owner even though others sort before it: file00005 skips
    // ~5 and gets ~6, and file00010 still receives ~5.
    memory.Remember("file00010.dwg", "FILE00~5.DWG");
    memory.Remember("Plan view 3.DWG", "PLANVI~2.DWG");  // gone too
    std::vector<std::string> host = Numbered("file%05d.dwg", {{1, 1}, {3, 12}});
    // The small p sorts after the file names, so this drawing is numbered last and gets PLANVI~4,
    // after ~1, the remembered ~2 and ~3.
    for (const char* h : {"Plan view 1.DWG", "Plan view 2.DWG", "plan view 4.dwg"}) host.push_back(h);
    EXPECT_EQ(Names(Sorted(host), memory),
              "Plan view 1.DWG=PLANVI~1.DWG Plan view 2.DWG=PLANVI~3.DWG file00001.dwg=FILE00~1.DWG "
             "file00003.dwg=FILE00~3.DWG file00004.dwg=FILE00~4.DWG file00005.dwg=FILE00~6.DWG "
             "file00006.dwg=FILE00~7.DWG file00007.dwg=FILE00~8.DWG file00008.dwg=FILE00~9.DWG "
             "file00009.dwg=FILE0~10.DWG file00010.dwg=FILE00~5.DWG file00011.dwg=FILE0~11.DWG "
             "file00012.dwg=FILE0~12.DWG plan view 4.dwg=PLANVI~4.DWG");
}

// A directory like a user's: thousands of numbered drawings, mixed-case names with several
// extensions and long names with blanks, alone and with a part of it remembered.
TEST(AliasTable, ALargeDirectoryGetsTheSameNames) {
    std::vector<std::string> host = Numbered("file%05d.dwg", {{1, 2500}});
    const char* exts[] = {"dwg", "DWG", "dxf", "bak", "Dwl", "txt", "lsp", "scr", "pgp", "shx"};
    for (int i = 0; i < 600; ++i) {
        char b[64];
        // Even numbers make names with blanks, odd ones short names, and the extension follows the
        // last digit: 0 gives "Section View 0.dwg", 1 gives "Plan001.DWG". The number keeps all
        // host names distinct.
        std::snprintf(b, sizeof b, i % 2 ? "Plan%03d.%s" : "Section View %d.%s", i, exts[i % 10]);
        host.push_back(b);
    }
    host = Sorted(host);
    std::string all = Names(host);
    // The full listing is too long to pin as text, so its hash stands for it; a mismatch prints
    // the first 400 characters as a start for the search.
    EXPECT_EQ(Fnv(all), 8229376692661092404ULL) << all.substr(0, 400);
    DirNames memory;
    // The remembered ~7 belongs to file00100, so file00007 moves on to ~8 and the drawings after
    // it shift too, which is why this run has a hash of its own.
    memory.Remember("file00100.dwg", "FILE00~7.DWG");
    // No such host file is in the list, but its name stays blocked: after FILE0~11 the numbering
    // goes on with FILE0~13.
    memory.Remember("gone.dwg", "FILE0~12.DWG");
    std::string remembered = Names(host, memory);
    EXPECT_EQ(Fnv(remembered), 9077779871999219149ULL) << remembered.substr(0, 400);
}
