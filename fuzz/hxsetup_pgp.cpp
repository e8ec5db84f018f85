// HXSETUP on any ACAD.PGP: the HOPLAX entries are added through TEMP.PG$; no fault, TEMP.PG$
// never stays behind, a refusal leaves ACAD.PGP as it was, and "Installation Complete" means
// the new ACAD.PGP holds the user's lines and then the ten entries.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "FuzzDrive.h"
#include "HxSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzdrive::StartEmptyDrive();
    const std::string user(reinterpret_cast<const char*>(data), size);
    fuzzdrive::WriteHost("ACAD.PGP", user);
    std::ostringstream report;
    int code = -1;
    fuzzdrive::RunReader([&] { code = InstallHoplax(report); });
    if (fuzzdrive::fs::exists(fuzzdrive::Root() / "TEMP.PG$")) std::abort();
    const std::string now = fuzzdrive::ReadHost("ACAD.PGP");
    if (code != 0) {
        if (now != user) std::abort();  // refused: the file is untouched
        return 0;
    }
    std::string entries;
    for (std::string_view e : HoplaxEntries) entries.append(e).append("\r\n");
    if (now.size() < entries.size() || now.compare(now.size() - entries.size(), entries.size(), entries) != 0)
        std::abort();
    // The user's lines come first, each whole: with the line ends taken out, the new file
    // begins with every byte of the old one up to its end-of-file mark.
    auto text = [](const std::string& s) {
        std::string t;
        for (char c : s.substr(0, s.find('\x1a')))
            if (c != '\r' && c != '\n') t += c;
        return t;
    };
    if (text(now).compare(0, text(user).size(), text(user)) != 0) std::abort();
    return 0;
}
