// Leaving the browser: the exit window, the hand-off menu used under AutoCAD, the AutoCAD
// script Calvorin.SCR and the DOS batch CV.BAT written into HomeDir, the change of directory
// made before the browser ends, and Alt-N, which names a new drawing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "BrowserState.h"

struct MenuItem {
    std::uint8_t X = 0, Y = 0;  // inside the exit window's interior
    BoundedString<8> Text;
};
constexpr int HandOffItems = 4;
extern const MenuItem HandOffMenuItems[HandOffItems + 1];  // 1-based: End, Save, Quit, Insert

// The one line of Calvorin.SCR; anything beyond 79 characters is cut off.
extern BoundedString<79> ScriptLine;

// Opened by the main sequence each time CommandLoop returns. Sets QuitRequested,
// SelectedPath, SelectedFile and NewDrawingChosen and writes the hand-off files.
void ExitWindow();
// Under AutoCAD: the End / Save / Quit / Insert menu; builds ScriptLine and writes
// Calvorin.SCR.
void HandOffMenu();
// Outside AutoCAD: writes CV.BAT, which starts AutoCAD on the chosen drawing.
void WriteStartBatch();
// The Quit question; Y sets QuitRequested.
void ConfirmDiscard();
// The Insert question. Returns the answer, 'Y', 'N' or 27 (Esc); Y or N sets QuitRequested.
char AskExplode();
// Changes to AcadDir (ExitDirMode exactly 01h) or to the chosen drawing's directory.
void ChangeToExitDir();
// Alt-N in CommandLoop. When a new name is chosen it sets CommandLoopDone, so that
// CommandLoop returns and the exit window opens at once.
void NameNewDrawing();

void DrawMenuItem(int item);
void HighlightMenuItem(int item);

// --- the texts written, computed from their inputs -----------------------------------------
enum class HandOff { End = 1, Save = 2, Quit = 3, Insert = 4 };
// The script line for a choice: prefix is CommandPrefix, explode the Insert answer.
BoundedString<79> BuildScriptLine(HandOff choice, std::string_view prefix, bool newDrawing,
                                  bool explode, std::string_view path, std::string_view file);
// The line of CV.BAT that starts AutoCAD on path + file.
std::string StartBatchLine(std::string_view path, std::string_view file);
// The directory ChangeToExitDir goes to and the label of its error message.
struct ExitDirTarget {
    std::string Dir;
    std::string Label;  // "AutoCAD" or "Drawing"
};
ExitDirTarget ExitDirFor(std::uint8_t exitDirMode, std::string_view acadDir,
                         std::string_view selectedPath);
// The short form of a selected path shown in the exit window: drive and colon followed by
// the last directory name ("C:DWG"), "C:\" at a root, "None" for none; at most 14 characters.
std::string ShortSelectedPath(std::string_view path);
