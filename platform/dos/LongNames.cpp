// The host names of entries, for programs that show them beside the DOS names.
#include "dos/Dos.h"
#include "dos/DosNames.h"
#include "dos/DosState.h"
#include "machine/Cp437.h"

namespace pc {

bool LongNamesShown() { return dosl::longNamesShown; }

std::string LongName(std::string_view path) {
    dosl::Target t;
    if (dosl::ResolveTarget(path, t) != 0 || !t.entry || t.entry->host == names::HostForm(t.entry->dos)) return {};
    std::string shown;
    const std::string& host = t.entry->host;
    for (std::size_t pos = 0; pos < host.size();) {
        const long cp = cp437::DecodeUtf8(host, pos);
        // Control characters have glyphs on the screen, but stand for nothing there.
        const int code = cp < 0x20 ? -1 : cp437::CodeOf(static_cast<char32_t>(cp));
        shown += code < 0 ? '?' : static_cast<char>(code);
    }
    return shown;
}

}  // namespace pc
