// The parsing the stand-ins rest on: script words, ACAD.PGP lines, batch parameters and the
// LISP of ACAD.LSP.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Editor.h"
#include "Interpreter.h"
#include "Lisp.h"

namespace {

// Collects everything NextScriptWord yields, carrying pos from call to call until it returns
// false. Empty words are kept, because an empty word is how an Enter shows up in the results.
std::vector<std::string> Words(const std::string& text, bool wholeLine = false) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    std::string w;
    while (NextScriptWord(text, pos, wholeLine, w)) out.push_back(w);
    return out;
}

TEST(ScriptWords, EveryBlankAndLineEndIsOneAnswer) {
    using V = std::vector<std::string>;
    // CR LF counts as one line end. If each of the two ended a word, an empty answer would follow
    // the last word here.
    EXPECT_EQ(Words("END 2 C:\\ACAD\\DWG\\HOUSE\r\n"), (V{"END", "2", "C:\\ACAD\\DWG\\HOUSE"}));
    // SAVE's file-name prompt is answered with Enter by the second blank.
    EXPECT_EQ(Words(".SAVE  .QUIT Y 2 X\r\n"), (V{".SAVE", "", ".QUIT", "Y", "2", "X"}));
    // CALVO.SCR: the empty third line answers CV's prompt with Enter.
    EXPECT_EQ(Words("REMSCR\r\nCV\r\n\r\nScript C:\\CALVO\\Calvorin\r\n"),
              (V{"REMSCR", "CV", "", "Script", "C:\\CALVO\\Calvorin"}));
    EXPECT_EQ(Words("LF only\n"), (V{"LF", "only"}));
    // The end of the text closes the last word too, so a final line end is not required.
    EXPECT_EQ(Words("no end"), (V{"no", "end"}));
    // Empty text gives no word at all, which differs from one empty word.
    EXPECT_EQ(Words(""), V{});
    // With wholeLine set, blanks belong to the word and only line ends separate.
    EXPECT_EQ(Words("a file name\r\nnext", true), (V{"a file name", "next"}));
}

TEST(Pgp, LinesBecomeEntries) {
    // Seven lines go in and three entries come out: the comment, the empty line, the line with
    // only two fields and the lone control character yield nothing.
    std::vector<PgpEntry> e = ParsePgp({"CV,Calvorin,250000,*,0", "Skimmo,Skimmo,50000,*File: ,0",
                                        "; a comment line", "", "SHORT,LINE", "  SHELL,,127000,*DOS Command: ,0 ; note",
                                        "\x1b"});
    // An assertion that stops the test, since the lines below index three entries.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].name, "CV");
    EXPECT_EQ(e[0].command, "Calvorin");
    EXPECT_EQ(e[0].memory, 250000);
    EXPECT_EQ(e[0].prompt, "*");
    EXPECT_EQ(e[1].prompt, "*File: ");  // the blank after the prompt stays
    EXPECT_EQ(e[2].name, "SHELL");
    // An empty field between two commas still counts as a field, so the prompt after it is found
    // in its right place.
    EXPECT_EQ(e[2].command, "");
    EXPECT_EQ(e[2].prompt, "*DOS Command: ");
}

TEST(BatchLine, ParametersAndVariables) {
    // The last argument makes setenv overwrite a value inherited from the environment, so the
    // result does not depend on the caller's shell.
    setenv("STANDIN_TEST_VAR", "value", 1);
    // Element 0 answers %0 and element 1 answers %1. Numbers past the end, such as %2 and %9
    // below, expand to nothing, which leaves both blanks in "CALVO  .".
    std::vector<std::string> args{"CALVO", "HOUSE"};
    struct Case {
        const char* line;
        const char* expanded;
    } cases[] = {
        {"Calvorin %1", "Calvorin HOUSE"},
        {"%0 %2 %9.", "CALVO  ."},
        {"100%% done", "100% done"},
        {"A%%B", "A%B"},  // how the browser writes a % of a name into CV.BAT
        {"[%STANDIN_TEST_VAR%] [%standin_test_var%] [%NOSUCHVAR%]", "[value] [value] []"},
        {"lone %", "lone "},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandBatchLine(c.line, args), c.expanded) << c.line;
    // Blank, comma, semicolon, equals sign and tab all separate, and separators at either end add
    // no empty parameters.
    EXPECT_EQ(SplitParameters(" a,b;c=d\te  "), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

// Ties the global TheLispHost to this object, so that what Lisp code prints and the commands it
// issues can be checked. The print and command hooks capture this, so the object must stay alive
// and in place while Lisp code runs.
struct LispRun {
    std::string printed;
    std::vector<std::vector<std::string>> commands;
    LispRun() {
        LispReset();
        TheLispHost.print = [this](const std::string& t) { printed += t; };
        TheLispHost.command = [this](const std::vector<std::string>& w) { commands.push_back(w); };
        // Answers DWGNAME in capitals only; for other names the host has just an empty string.
        TheLispHost.getvar = [](const std::string& n) { return n == "DWGNAME" ? std::string("C:\\DWG\\HOUSE") : ""; };
        // No file is ever found, which is what makes the load case fail.
        TheLispHost.findFile = [](const std::string&) { return std::string(); };
    }
    // The printed form of the last value, or "ERROR" after an error.
    std::string Eval(const std::string& text) {
        std::vector<LispValue> forms;
        // All the text is read before any of it is evaluated, so a malformed form stops the forms
        // ahead of it as well.
        if (!LispRead(text, forms)) return "ERROR";
        // Text without forms leaves this as it was constructed, which prints as nil; the
        // comment-only case relies on that.
        LispValue last;
        if (!LispEvalAll(forms, &last)) return "ERROR";
        // The true flag puts strings in quotes, so a string "5" and a number 5 can be told apart.
        // A backslash inside is not doubled.
        return LispToString(last, true);
    }
};

TEST(Lisp, CommandDefinitionsRunWithTheirOwnLocals) {
    LispRun l;
    // As the installer writes it, a lone CR before the user's text.
    EXPECT_EQ(l.Eval("(Defun C:CALVO (/ F DWGName)\r\n  (setvar \"cmdecho\" 0)\r\n"
                     "  (setq DWGName (getvar \"DWGNAME\"))\r\n  (command \"CV\" DWGName)\r\n"
                     "  (command \"Script\" \"C:/CALVO/Calvorin\")\r\n  (prin1)\r\n)\r(princ)"),
              "");
    // The function was defined as C:CALVO; the command is found without the prefix and in either
    // case.
    EXPECT_TRUE(LispHasCommand("calvo"));
    // The same symbol as the function's local DWGName, since case does not count. It is set before
    // the run so that a leaking local would overwrite it.
    EXPECT_EQ(l.Eval("(setq DWGNAME \"outer\")"), "\"outer\"");
    EXPECT_TRUE(LispRunCommand("CALVO"));
    ASSERT_EQ(l.commands.size(), 2u);
    EXPECT_EQ(l.commands[0], (std::vector<std::string>{"CV", "C:\\DWG\\HOUSE"}));
    EXPECT_EQ(l.commands[1], (std::vector<std::string>{"Script", "C:/CALVO/Calvorin"}));
    EXPECT_EQ(l.Eval("DWGNAME"), "\"outer\"");  // the local was given back
    // The name's case differs from the one given to setvar, and the missing quotes show that the
    // value is still a number.
    EXPECT_EQ(l.Eval("(getvar \"CMDECHO\")"), "0");
}

TEST(Lisp, ValuesAndErrors) {
    // One interpreter serves all cases in order: (f) fails for its missing argument only because
    // an earlier case defined f.
    LispRun l;
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"(strcat \"a\" \"b\\\\c\")", "\"ab\\c\""},
        {"(if nil 1 2)", "2"},
        {"(progn (setq x 5) x)", "5"},
        {"(not nil)", "T"},
        {"'(a \"b\" 3)", "(A \"b\" 3)"},
        {"(defun f (a) (strcat a \"!\")) (f \"hi\")", "\"hi!\""},
        {"; only a comment", "nil"},
        {"(nosuch)", "ERROR"},
        {"(f)", "ERROR"},             // too few arguments to a function
        {"(strcat 1)", "ERROR"},      // bad argument type
        {"(close nil)", "ERROR"},
        {"(load \"NOSUCH\")", "ERROR"},
        {"(setq a", "ERROR"},         // malformed
        {")", "ERROR"},
        {"\"open string", "ERROR"},
    };
    for (const Case& c : cases) EXPECT_EQ(l.Eval(c.text), c.result) << c.text;
    // Error messages pile up in printed over the whole loop, so they are looked for once at the
    // end.
    EXPECT_NE(l.printed.find("error: null function"), std::string::npos) << l.printed;
    EXPECT_NE(l.printed.find("Can't open \"NOSUCH\" for input"), std::string::npos) << l.printed;
}

}  // namespace
