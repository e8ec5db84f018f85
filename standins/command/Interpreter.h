// The command interpreter: one command line at a time, batch files line by line.
//
// Internal commands: ECHO, REM, CLS, CD/CHDIR, drive changes (C:), DIR, TYPE, DEL/ERASE,
// PAUSE, SHIFT, GOTO, IF, CALL, PATH, SET, EXIT. Anything else is a program or a batch file, looked for
// in the named directory, or in the current directory and then along PATH, as NAME.COM,
// NAME.EXE, NAME.BAT in that order. A batch file started from a batch file takes its place
// (CALL runs it and comes back); ERRORLEVEL is the exit code of the last program run.
#pragma once

#include <string>
#include <vector>

extern bool EchoOn;         // batch lines are shown with the prompt before them
extern int ErrorLevel;      // exit code of the last program run
extern bool ExitRequested;  // EXIT was given

// The prompt: PROMPT from the environment ($P drive and directory, $G >, $N drive, $L <,
// $B |, $Q =, $_ line end, $$ $), or $P$G when it is not set.
std::string PromptText();

// Runs one command line typed at the prompt or given after /C.
void ExecuteLine(const std::string& line);

// Runs a batch file until its end, EXIT or the batch that takes its place ends. args[0] is
// the name as typed (%0).
void RunBatch(const std::string& dosPath, const std::vector<std::string>& args);

// The words of a command tail as DOS splits batch parameters (blanks, tabs, ",", ";", "=").
std::vector<std::string> SplitParameters(const std::string& tail);

// Replaces %0-%9, %% and %NAME% in a batch line.
std::string ExpandBatchLine(const std::string& line, const std::vector<std::string>& args);
