#include "HxSetup.h"

#include <string>

#include "dos/Dos.h"
#include "runtime/IoResult.h"

const std::array<std::string_view, 10> HoplaxEntries = {
    "HX,HX /N,300000,,0",       "AH,HX /N /AH,300000,,0",   "LH,HX /N /LH,300000,,0",
    "CN,HX /N /CN,300000,,0",   "CBP,HX /N /CBP,300000,,0", "EE,HX /N /EE,300000,,0",
    "EZ,HX /N /EZ,300000,,0",   "INSB,HX /N /INSB,300000,,0", "EL,HX /N /EL,300000,,0",
    "LL,HX /N /LL,300000,,0",
};

namespace {

constexpr std::string_view PgpName = "ACAD.PGP";
constexpr std::string_view TempName = "TEMP.PG$";

constexpr std::string_view OpenFailed = "Unable to open the file ACAD.PGP - Cannot continue";
constexpr std::string_view AlreadyInstalled =
    "HOPLAX! has been installed already. ACAD.PGP was not modified.";
constexpr std::string_view TempFailed =
    "Unable to write the file TEMP.PG$ - ACAD.PGP was not modified.";
constexpr std::string_view ReplaceFailed =
    "Unable to replace the file ACAD.PGP - ACAD.PGP was not modified.";
constexpr std::string_view Complete = "Installation Complete";
// Another program (an installation) is changing ACAD.PGP: building on it now would lose its
// change or ours.
constexpr std::string_view InUse = "ACAD.PGP is being changed by another program - ACAD.PGP was not modified.";

void Say(std::ostream& out, std::string_view line) { out << line << '\n'; }

// Closes and removes a TEMP.PG$ that is not going to be used; its errors do not matter.
void DiscardTemp(pc::DosText& temp) {
    pc::Close(temp);
    pc::IOResult();
    pc::Erase(TempName);
    pc::IOResult();
}

}  // namespace

bool IsHxEntry(std::string_view line) { return line.substr(0, 3) == "HX,"; }

int InstallHoplax(std::ostream& out) {
    pc::IoChecksOff noChecks;

    Say(out, "");
    Say(out, "Installation for HOPLAX! Ver 2.5");
    Say(out, "");

    // ACAD.PGP is held from its read until it is replaced (also by CVINSTAL).
    pc::NameHold hold;
    pc::TakeHold(hold, PgpName);
    if (pc::DosError == pc::SharingViolation) {
        Say(out, InUse);
        return 1;
    }

    pc::DosText pgp;
    pc::Assign(pgp, PgpName);
    pc::Reset(pgp);
    if (pc::IOResult() != 0) {
        Say(out, OpenFailed);
        return 1;
    }

    pc::DosText temp;
    pc::Assign(temp, TempName);
    pc::Rewrite(temp);
    if (pc::IOResult() != 0) {
        pc::Close(pgp);
        pc::IOResult();
        pc::Erase(TempName);  // a half-made file, if any
        pc::IOResult();
        Say(out, TempFailed);
        return 1;
    }

    // Copy every line of ACAD.PGP, whole, stopping at an HX entry. A write failure is
    // remembered and ends the copy; ACAD.PGP is not touched in that case. A failed read (in
    // Eof, which fills the buffer, or in ReadLn) counts as an unreadable ACAD.PGP.
    std::string line;
    bool writeFailed = false;
    for (;;) {
        bool atEnd = pc::Eof(pgp);
        if (!atEnd) pc::ReadLn(pgp, line, pc::WholeLine);
        if (pc::IOResult() != 0) {
            DiscardTemp(temp);
            pc::Close(pgp);
            pc::IOResult();
            Say(out, OpenFailed);
            return 1;
        }
        if (atEnd) break;
        if (IsHxEntry(line)) {
            DiscardTemp(temp);
            pc::Close(pgp);
            pc::IOResult();
            Say(out, AlreadyInstalled);
            return 1;
        }
        pc::WriteLn(temp, line);
        if (pc::IOResult() != 0) {
            writeFailed = true;
            break;
        }
    }

    for (std::size_t i = 0; i < HoplaxEntries.size() && !writeFailed; ++i) {
        pc::WriteLn(temp, HoplaxEntries[i]);
        if (pc::IOResult() != 0) writeFailed = true;
    }

    // TEMP.PG$ must be complete and closed before ACAD.PGP goes.
    pc::Close(temp);
    if (pc::IOResult() != 0) writeFailed = true;
    pc::Close(pgp);
    pc::IOResult();
    if (writeFailed) {
        pc::Erase(TempName);
        pc::IOResult();
        Say(out, TempFailed);
        return 1;
    }

    // One step: ACAD.PGP holds the old lines until it holds the new ones.
    pc::ReplaceFile(TempName, PgpName);
    if (pc::IOResult() != 0) {
        pc::Erase(TempName);
        pc::IOResult();
        Say(out, ReplaceFailed);
        return 1;
    }

    Say(out, Complete);
    return 0;
}
