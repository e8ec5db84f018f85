// Start-up, the main sequence and the way out.
#include "Startup.h"

#include "ChildPrograms.h"
#include "CommandLoop.h"
#include "Config.h"
#include "Handoff.h"
#include "MainScreen.h"
#include "Model.h"
#include "Sorting.h"
#include "dos/Dos.h"
#include "keyboard/Keyboard.h"
#include "video/Crt.h"

// The marker comes with the environment the browser was started in, which the browser never
// changes: it is looked for once (the DOS environment converts every PATH directory to DOS
// form, and the main screen asks at every drawing).
bool RunningUnderAcad() {
    static const bool underAcad = [] {
        int count = pc::EnvCount();
        for (int i = 1; i <= count; ++i)
            if (pc::EnvStr(i) == AcadMarker) return true;
        return false;
    }();
    return underAcad;
}

BoundedString<8> DrawingNameFrom(std::string_view argument) {
    return BoundedString<8>(pc::UpperCase(LastPathPart(argument)));
}

void StartUp() {
    pc::SetCheckBreak(false);
    pc::SetDosBreakFlag(false);
    FindHomeDir("CALVORIN.EXE");
    StartScreenKit();

    FileListLoaded = false;
    FirstPass = true;
    MovePending = false;
    CopyPending = false;
    PendingKey = false;
    AutoRefresh = true;
    QuitRequested = false;
    NewDrawingChosen = false;

    ScreenRows = 25;
    DrawingName.clear();
    ScreenStackTop = 1;
    ListHeight = ScreenRows - 6;
    CurrentWindow = 0;
    InitWindowTable();
    for (int d = 0; d < 26; ++d) {
        DriveStates[d].Path = std::string(1, static_cast<char>('A' + d)) + ":\\";
        DriveStates[d].DirIndex = 1;
        DriveStates[d].DirRow = 1;
    }

    LoadConfig();
    LoadState();

    StartSwapping();

    SearchSpec = CurrentPath + FileMask;
    SelectedPath = "None";
    SelectedFile = "None";
}

int MainSequence() {
    InstallSwapProcedures();
    int startMode = pc::VideoMode();
    StartUp();
    DrawMainScreen();
    ValidateCurrentPath(true);
    ReadDirList();
    CheckDirLimit();
    SortDirs(2, DirCount);
    do {
        CommandLoop();
        FirstPass = false;
        ExitWindow();
    } while (!QuitRequested);
    ShowCursor();
    pc::SetVideoMode(startMode);
    return RunningUnderAcad() ? 1 : 0;
}
