// The viewer's page layout and paging on any file: no fault, the layout never leaves its text
// area or the window, and a page shown again (PgUp, Home) is the same page it was.
//
// Input: byte 0 chooses the file's size (the rest repeated, up to past the 1000-page limit, so
// that window moves and the page limit are reached), byte 1 the video mode and the "/P" page
// skip, bytes 2-17 the keys (PgDn, PgUp, Home, runs of PgDn), the rest is the file.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "MemoryFile.h"

namespace {

std::vector<std::uint16_t> TextArea() {
    return std::vector<std::uint16_t>(ScreenImage + TextStart, ScreenImage + TextEnd + 1);
}

void CheckPosition() {
    if (ValidBytes > WindowSize || ReadPos > ValidBytes) std::abort();
    if (CurrentPage < 1 || CurrentPage > MaxPage) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t Head = 18;
    if (size < Head) return 0;
    MemoryFile file;
    file.bytes.assign(reinterpret_cast<const char*>(data) + Head, size - Head);
    const int sizeChoice = data[0];
    if (!file.bytes.empty() && sizeChoice >= 128) {
        // A large file made of the content: 1 + (choice - 128) * 2 KiB, up to 258 KiB; 255
        // gives 2 MB, more than the 1000 pages the viewer shows.
        const std::size_t want = sizeChoice == 255 ? 2000000 : 1 + (sizeChoice - 128) * 2048;
        const std::string content = file.bytes;
        while (file.bytes.size() < want) file.bytes += content;
        file.bytes.resize(want);
    }
    PageParameter(std::string(reinterpret_cast<const char*>(data) + 2, 16));

    ViewerOn viewer(file, data[1] & 1 ? 7 : 3);
    const std::vector<std::uint16_t> rowsOutside(ScreenImage, ScreenImage + TextStart);
    if (data[1] > 1) SkipPages(data[1] >= 250 ? 1000 : data[1]);
    CheckPosition();
    ShowPage();
    CheckPosition();

    std::map<int, std::vector<std::uint16_t>> shown;  // page -> its text area as laid out
    auto record = [&shown]() {
        if (CurrentPage >= MaxPage) return;
        auto [it, added] = shown.emplace(CurrentPage, TextArea());
        if (!added && it->second != TextArea()) std::abort();  // the page changed
    };
    record();
    bool noticeShown = false;  // the page limit's notice stays in the title row
    for (std::size_t k = 2; k < Head; ++k) {
        const std::int32_t before = CurrentPage;
        switch (data[k] % 4) {
            case 0: PageDown(); break;
            case 1: PageUp(); break;
            case 2: GoHome(); break;
            default:  // a run of PgDn, as a held key gives
                for (int n = 0; n < data[k] / 4; ++n) PageDown();
        }
        CheckPosition();
        if (CurrentPage != before || data[k] % 4 == 2) record();
        // The title row above the text area stays as it was, but for the page limit's notice.
        noticeShown = noticeShown || CurrentPage >= MaxPage;
        if (!noticeShown &&
            !std::equal(rowsOutside.begin(), rowsOutside.end(), ScreenImage))
            std::abort();
    }
    return 0;
}
