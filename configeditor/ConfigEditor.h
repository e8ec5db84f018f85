// CVConfig: the full-screen editor of CALVO.CFG. Five items (one text, four choices) whose
// labels, positions and help lines come from the support file CVConfig.Dat in HomeDir.
#pragma once

#include <cstdint>

#include "ConfigRecord.h"
#include "ScreenKit.h"

constexpr int ItemCount = 5;
constexpr int HelpLines = 3;
constexpr int EditLength = 65;  // the longest text typed into item 1

// One item as the support file describes it.
struct ConfigItem {
    std::uint8_t Column = 0;  // of the label
    std::uint8_t Row = 0;
    BoundedString<79> Label;
    BoundedString<79> Help[HelpLines];
};

// Items and values are numbered 1 to 5; entry 0 is not used.
extern ConfigItem Items[ItemCount + 1];
extern BoundedString<79> ItemValue[ItemCount + 1];
extern ConfigRecord Config;  // as read from CALVO.CFG, or the defaults
extern int SelectedItem;
extern int PreviousItem;
extern bool ExitRequested;
extern bool SaveFailed;  // a save was asked for and failed
extern int StartVideoMode;

// The five values from Config, and Config from the five values (bytes past the text of
// item 1 keep what was read).
void ValuesFromConfig();
void ConfigFromValues();

// CALVO.CFG in HomeDir: false when it cannot be read (any failure). SaveConfigFile shows a
// failure in the error window and returns false; the file then keeps its old record.
bool LoadConfigFile();
void SetDefaultConfig();
bool SaveConfigFile();

// CVConfig.Dat in HomeDir: false when it cannot be opened. A file that is too short or holds
// no numbers where a position belongs stops the program with the run time's error report.
bool ReadSupportFile();

// The screen.
void DrawEditorScreen();
void DrawLabel(int item);
void DrawValue(int item);
void HighlightItem(int item);
void UnhighlightItem(int item);
void ShowHelp(int item);

// The editor itself.
void ActOnItem(int item);
void EditorPass();
void SaveQuestion();
// The whole program; its exit code: 0, or 1 when the save failed.
int RunConfigEditor();
