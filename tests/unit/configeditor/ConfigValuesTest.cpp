// The five item values taken from a CALVO.CFG record and put back into it.
#include <gtest/gtest.h>

#include <cstring>

#include "ConfigEditor.h"

namespace {

// The fields are set as raw bytes, so a test can give values that the editor itself would not
// write, such as mode 0xFF or a boolean of 7.
ConfigRecord RecordWith(std::uint8_t mode, std::uint8_t shell, std::uint8_t dot, std::uint8_t rerun) {
    ConfigRecord r;
    r.SetAcadDir("C:\\ACAD");
    r.ExitDirMode = mode;
    r.ShellUnderAcad = shell;
    r.DotCommands = dot;
    r.RerunAfterAcad = rerun;
    return r;
}

struct ModeCase {
    std::uint8_t byte;
    const char* shown;
    std::uint8_t saved;
};

TEST(ConfigValues, ExitDirModeIsAutoCadOnlyForExactlyTheFirstElement) {
    // Only 0x01 means AutoCAD. The bytes 0x00, 0x03 and 0xFF show as Drawing and come back as
    // 0x02, so a round trip replaces an unknown mode.
    for (ModeCase c : {ModeCase{0x01, "AutoCAD", 0x01}, ModeCase{0x02, "Drawing", 0x02},
                       ModeCase{0x03, "Drawing", 0x02}, ModeCase{0x00, "Drawing", 0x02},
                       ModeCase{0xFF, "Drawing", 0x02}}) {
        Config = RecordWith(c.byte, 0, 1, 1);
        // Both calls work on the globals Config and ItemValue: this one fills the items from the
        // record, and ConfigFromValues writes them back into the same record.
        ValuesFromConfig();
        EXPECT_EQ(ItemValue[2].str(), c.shown) << int(c.byte);
        ConfigFromValues();
        EXPECT_EQ(Config.ExitDirMode, c.saved) << int(c.byte);
    }
}

TEST(ConfigValues, BooleansShowAsYOrNAndAreWrittenAsOneOrZero) {
    Config = RecordWith(0x01, 0, 7, 1);
    ValuesFromConfig();
    EXPECT_EQ(ItemValue[1].str(), "C:\\ACAD");
    EXPECT_EQ(ItemValue[3].str(), "N");
    EXPECT_EQ(ItemValue[4].str(), "Y");
    EXPECT_EQ(ItemValue[5].str(), "Y");
    ConfigFromValues();
    EXPECT_EQ(Config.ShellUnderAcad, 0);
    EXPECT_EQ(Config.DotCommands, 1);  // any true value is written back as 1
    EXPECT_EQ(Config.RerunAfterAcad, 1);

    ItemValue[3] = "Y";
    ItemValue[4] = "N";
    ItemValue[5] = "n";  // only "Y" counts as yes
    ConfigFromValues();
    EXPECT_EQ(Config.ShellUnderAcad, 1);
    EXPECT_EQ(Config.DotCommands, 0);
    EXPECT_EQ(Config.RerunAfterAcad, 0);
}

TEST(ConfigValues, ShorterDirectoryKeepsTheBytesAfterItAsRead) {
    std::array<std::uint8_t, ConfigRecordSize> bytes{};
    // The pattern runs from 0x40 to 0x71 and is never zero, so a byte that was cleared or padded
    // would show.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0x40 + i % 50);
    // Byte 0 is the length of the directory string, so the old text fills bytes 1 to 20.
    bytes[0] = 20;
    bytes[80] = 0x01;
    Config = DecodeConfig(bytes);
    ValuesFromConfig();
    ItemValue[1] = "D:\\X";
    ConfigFromValues();
    auto out = EncodeConfig(Config);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(std::memcmp(out.data() + 1, "D:\\X", 4), 0);
    // The new text ends at byte 4. Bytes 5 to 20 still hold the rest of the old directory, and
    // they too must come out as read.
    for (std::size_t i = 5; i < 80; ++i) EXPECT_EQ(out[i], bytes[i]) << "byte " << i;
}

}  // namespace
