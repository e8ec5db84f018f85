// CVINSTAL's changes to the user's files, on any ACAD.PGP, ACAD.LSP or AUTOEXEC.BAT: the CALVO
// lines put in front of ACAD.PGP and ACAD.LSP (the user's file kept as the backup), the check
// for a compiled ACAD.LSP, and the PATH lines of AUTOEXEC.BAT; no fault, the merged file is
// the CALVO lines and then the user's bytes exactly, the original stays as the backup, and no
// scratch file is left behind.
//
// Input: byte 0 chooses the file (0 ACAD.PGP, 1 ACAD.LSP, 2 AUTOEXEC.BAT, 3 ACAD.PGP beside a
// backup of an earlier installation); the rest is the user's file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzDrive.h"
#include "Installer.h"
#include "video/TestScreen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int choice = data[0] % 4;
    const std::string user(reinterpret_cast<const char*>(data) + 1, size - 1);
    fuzzdrive::StartEmptyDrive();
    StartScreenKit();
    ScreenRows = 25;
    ScreenStackTop = 1;
    InitWindowTable();
    FillInstallWindows();
    SourceDrive = "C:";
    ProgramDrive = "C:";
    ProgramSubdir = "CALVO";
    ProgramDir = "C:\\CALVO";
    AcadDrive = "C:";
    AcadSubdir = "\\ACAD\\";
    BootDrive = "C:";
    Aborted = false;
    std::string own;
    switch (choice) {
        case 0:
        case 3: {
            own = CalvoPgpText();
            fuzzdrive::WriteHost("ACAD/CALVO.PGP", own);
            fuzzdrive::WriteHost("ACAD/ACAD.PGP", choice == 3 ? std::string("newer lines\r\n") : user);
            if (choice == 3) fuzzdrive::WriteHost("ACAD/ACADPGP.OLD", user);
            pc::detail::UseKeyScriptForTests("Y");
            if (!fuzzdrive::RunReader([] { MergeIntoAcadFile("PGP"); })) return 0;
            const std::string merged = fuzzdrive::ReadHost("ACAD/ACAD.PGP");
            if (merged != own.substr(0, own.size() - 1) + user) std::abort();
            if (fuzzdrive::ReadHost("ACAD/ACADPGP.OLD") != user) std::abort();
            break;
        }
        case 1: {
            own = CalvoLspText();
            fuzzdrive::WriteHost("ACAD/CALVO.LSP", own);
            fuzzdrive::WriteHost("ACAD/ACAD.LSP", user);
            pc::detail::UseKeyScriptForTests("Y");
            if (!fuzzdrive::RunReader(CheckAcadLisp)) return 0;
            // The mark of a compiled file: the first line begins with these 27 characters.
            if (LispProtected != (user.rfind("AutoCAD PROTECTED LISP file", 0) == 0)) std::abort();
            if (!fuzzdrive::RunReader([] { MergeIntoAcadFile("LSP"); })) return 0;
            if (fuzzdrive::ReadHost("ACAD/ACAD.LSP") != own.substr(0, own.size() - 1) + user) std::abort();
            if (fuzzdrive::ReadHost("ACAD/ACADLSP.OLD") != user) std::abort();
            break;
        }
        default: {
            fuzzdrive::WriteHost("AUTOEXEC.BAT", user);
            pc::detail::UseKeyScriptForTests("Y");
            if (!fuzzdrive::RunReader(EditAutoexec)) return 0;
            if (fuzzdrive::ReadHost("AUTOEXEC.OLD") != user) std::abort();
            const std::string edited = fuzzdrive::ReadHost("AUTOEXEC.BAT");
            if (edited.size() < 2 || edited.compare(edited.size() - 2, 2, "\r\n") != 0) std::abort();
        }
    }
    if (fuzzdrive::fs::exists(fuzzdrive::Root() / "ACAD" / "CVINSTAL.$$$") ||
        fuzzdrive::fs::exists(fuzzdrive::Root() / "CVINSTAL.$$$"))
        std::abort();
    return 0;
}
