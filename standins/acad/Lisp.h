// The drawing editor's LISP: enough of the language for the command definitions that
// ACAD.LSP holds (defun of C: commands, setq, setvar/getvar, open/close/write-line,
// command, load, princ/prin1/print, strcat, if, progn, not, quote).
//
// Symbols are upper-cased; variables are global, and a function's parameters and locals are
// bound for the time of its call. An error is shown as "error: TEXT" and ends the evaluation.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct LispCell;
using LispValue = std::shared_ptr<LispCell>;  // nullptr is nil

struct LispCell {
    enum Kind { Symbol, String, Integer, Real, List, File } kind = Symbol;
    std::string text;              // Symbol, String
    long integer = 0;              // Integer, File (the file's number)
    double real = 0;               // Real
    std::vector<LispValue> items;  // List
};

// What the evaluator asks of the drawing editor.
struct LispHost {
    std::function<void(const std::vector<std::string>&)> command;  // (command ...)
    std::function<std::string(const std::string&)> getvar;         // "" when unknown
    std::function<void(const std::string&)> print;                 // princ and friends
    std::function<std::string(const std::string&)> findFile;       // load: "" when missing
};
extern LispHost TheLispHost;

// Reads every expression of `text`; false (and an error shown) when it is malformed.
bool LispRead(const std::string& text, std::vector<LispValue>& forms);

// Evaluates the forms in order. Returns false after an error (which has been shown).
// `last` receives the value of the last form.
bool LispEvalAll(const std::vector<LispValue>& forms, LispValue* last = nullptr);

// Loads a LISP file (DOS path): reads and evaluates it. False when it cannot be read or an
// error ended it.
bool LispLoadFile(const std::string& dosPath);

// The commands defined with (defun C:NAME ...), by NAME.
bool LispHasCommand(const std::string& name);
std::vector<std::string> LispCommands();
// Runs C:NAME with no arguments; false after an error.
bool LispRunCommand(const std::string& name);

// The printed form of a value, as princ (strings bare) or prin1 (strings quoted) shows it.
std::string LispToString(const LispValue& v, bool quoted);

// Forgets every definition and variable (a new drawing starts from ACAD.LSP again).
void LispReset();
