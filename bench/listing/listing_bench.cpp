// One full directory search, as a program that has just started makes it (nothing of the
// directory cached, no aliases remembered from earlier programs of a run), timed from outside
// by bench/run as the whole run of this process.
//
//   listing_bench PATTERN EXPECTED      e.g. listing_bench 'C:\BIG\*.*' 50000
// Exit status 0 when the search found EXPECTED entries, 1 when it found another number.
#include <cstdio>
#include <cstdlib>

#include "Internal.h"
#include "dos/Dos.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: listing_bench PATTERN EXPECTED\n");
        return 2;
    }
    pc::detail::StartDos(1, argv);
    long count = 0;
    long long sum = 0;  // keeps the fields from being optimised away
    pc::SearchRec s;
    pc::FindFirst(argv[1], pc::AnyFile, s);
    while (pc::DosError == 0) {
        ++count;
        sum += s.Size + s.Time + s.Attr + static_cast<long long>(s.Name.size());
        pc::FindNext(s);
    }
    if (count != std::atol(argv[2])) {
        std::fprintf(stderr, "listing_bench: %ld entries found, %s expected (checksum %lld)\n", count, argv[2], sum);
        return 1;
    }
    return 0;
}
