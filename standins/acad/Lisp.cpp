/*
 * Reads LISP text into shared cells and evaluates them against tables of variables, functions and
 * open files that last until LispReset clears them. Reader builds the forms and Eval walks them.
 * Builtin gets the special forms with their arguments unevaluated, Apply gets the other names with
 * evaluated arguments, and Call runs what DEFUN stored. Errors travel as LispError up to LispRead,
 * LispEvalAll, LispLoadFile or LispRunCommand, which show them and return false. The editor is
 * reached only through the callbacks in TheLispHost, each tested before use, so an unset one is
 * passed over.
 */
#include "Lisp.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "StandinConsole.h"
#include "dos/Dos.h"

LispHost TheLispHost;

namespace {

// Thrown from any depth of reading or evaluation; the message is the bare text, and ShowError adds
// "error: " and the line end.
struct LispError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What DEFUN keeps: (defun f (a b / c) ...) gives params A and B, locals C, and the forms after
// the list as body. An empty body evaluates to nil.
struct Function {
    std::vector<std::string> params, locals;
    std::vector<LispValue> body;
};

std::map<std::string, LispValue> Globals;
std::map<std::string, Function> Functions;
std::map<std::string, LispValue> SysVars;  // setvar of variables the editor does not keep
// A File cell holds an index into this vector. CLOSE empties the slot but does not erase it,
// because erasing would shift the numbers that other File cells still carry.
std::vector<std::unique_ptr<pc::DosText>> Files;

LispValue MakeString(std::string s) {
    auto c = std::make_shared<LispCell>();
    c->kind = LispCell::String;
    c->text = std::move(s);
    return c;
}
LispValue MakeSymbol(std::string_view s) {
    auto c = std::make_shared<LispCell>();
    c->kind = LispCell::Symbol;
    // Symbols are folded here, so the evaluator can compare names with upper-case literals and use
    // them directly as map keys.
    c->text = UpperAscii(s);
    return c;
}
LispValue MakeInteger(long n) {
    auto c = std::make_shared<LispCell>();
    c->kind = LispCell::Integer;
    c->integer = n;
    return c;
}
LispValue T() { return MakeSymbol("T"); }

const std::string& StringArg(const LispValue& v) {
    // Nil has no cell, so the null test must come before the kind is read. The returned reference
    // points into the cell and lasts only while something holds that cell.
    if (!v || v->kind != LispCell::String) throw LispError("bad argument type");
    return v->text;
}

// --- reader ------------------------------------------------------------------------------

struct Reader {
    // A reference, not a copy: the text must outlive the Reader, which is why the callers keep it
    // in a variable of their own.
    const std::string& s;
    std::size_t p = 0;

    void SkipBlanks() {
        for (;;) {
            while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\r' || s[p] == '\n' || s[p] == 0x1A))
                ++p;
            // A comment runs to the end of its line; the loop then starts again, since blanks or
            // another comment may follow.
            if (p < s.size() && s[p] == ';') {
                while (p < s.size() && s[p] != '\n') ++p;
                continue;
            }
            return;
        }
    }
    bool AtEnd() {
        SkipBlanks();
        return p >= s.size();
    }
    LispValue Read() {
        SkipBlanks();
        if (p >= s.size()) throw LispError("malformed list");
        char c = s[p];
        if (c == '(') {
            ++p;
            auto list = std::make_shared<LispCell>();
            list->kind = LispCell::List;
            for (;;) {
                SkipBlanks();
                if (p >= s.size()) throw LispError("malformed list");
                if (s[p] == ')') {
                    ++p;
                    break;
                }
                list->items.push_back(Read());
            }
            // Because an empty list becomes nil, a List cell made by the reader has at least one
            // item, and Eval relies on that when it takes items[0].
            if (list->items.empty()) return nullptr;  // () is nil
            return list;
        }
        if (c == ')') throw LispError("extra right paren");
        if (c == '\'') {
            ++p;
            auto list = std::make_shared<LispCell>();
            list->kind = LispCell::List;
            // 'X is read as (QUOTE X), so the evaluator needs no case of its own for the quote
            // mark. The nested Read takes exactly one expression, which may itself be a list.
            list->items = {MakeSymbol("QUOTE"), Read()};
            return list;
        }
        if (c == '"') {
            ++p;
            std::string out;
            for (;;) {
                if (p >= s.size()) throw LispError("malformed string");
                char ch = s[p++];
                if (ch == '"') break;
                if (ch == '\\' && p < s.size()) {
                    char e = s[p++];
                    switch (e) {
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    case 'e': out += '\x1b'; break;
                    default: out += e; break;
                    }
                    continue;
                }
                out += ch;
            }
            return MakeString(out);
        }
        std::size_t b = p;
        while (p < s.size() && s[p] != ' ' && s[p] != '\t' && s[p] != '\r' && s[p] != '\n' && s[p] != '(' &&
               s[p] != ')' && s[p] != '"' && s[p] != ';' && s[p] != '\'')
            ++p;
        std::string atom = s.substr(b, p - b);
        char* end = nullptr;
        // A number counts only if the whole atom is used up. "12" becomes an Integer; for "1.5"
        // strtol stops at the dot and strtod accepts it as a Real; "C:ZOOM" fails both and becomes
        // a symbol.
        long n = std::strtol(atom.c_str(), &end, 10);
        if (!atom.empty() && end && *end == 0) return MakeInteger(n);
        double d = std::strtod(atom.c_str(), &end);
        if (!atom.empty() && end && *end == 0) {
            auto r = std::make_shared<LispCell>();
            r->kind = LispCell::Real;
            r->real = d;
            return r;
        }
        if (UpperAscii(atom) == "NIL") return nullptr;
        return MakeSymbol(atom);
    }
};

void ShowError(const std::string& text) {
    if (TheLispHost.print) TheLispHost.print("error: " + text + "\r\n");
}

// --- evaluator ---------------------------------------------------------------------------

LispValue Eval(const LispValue& v);

LispValue Progn(const std::vector<LispValue>& forms, std::size_t from) {
    // Stays nil when there are no forms from this index on, which is the value of an empty body.
    LispValue last;
    for (std::size_t i = from; i < forms.size(); ++i) last = Eval(forms[i]);
    return last;
}

std::vector<LispValue> EvalArgs(const std::vector<LispValue>& items) {
    std::vector<LispValue> out;
    for (std::size_t i = 1; i < items.size(); ++i) out.push_back(Eval(items[i]));
    return out;
}

LispValue Call(const std::string& name, const std::vector<LispValue>& args) {
    auto it = Functions.find(name);
    if (it == Functions.end()) throw LispError("null function");
    // The copy keeps the body alive while it runs, even if a DEFUN inside it replaces the map
    // entry.
    const Function f = it->second;  // a call may redefine the function
    if (args.size() != f.params.size()) throw LispError("incorrect number of arguments to a function");
    // Parameters and locals are bound for the call and given back afterwards.
    std::map<std::string, LispValue> saved;
    std::vector<std::string> bound = f.params;
    bound.insert(bound.end(), f.locals.begin(), f.locals.end());
    // All old values must be saved before the first one is overwritten below. A name with no value
    // yet is saved as nil, which Eval cannot tell from an unset variable.
    for (const std::string& b : bound) saved.emplace(b, Globals.count(b) ? Globals[b] : nullptr);
    // Locals are cleared first, so a name listed both as a parameter and as a local ends up with
    // its argument.
    for (std::size_t i = 0; i < f.locals.size(); ++i) Globals[f.locals[i]] = nullptr;
    for (std::size_t i = 0; i < f.params.size(); ++i) Globals[f.params[i]] = args[i];
    // Being a destructor, this also runs when the body throws, so an error in a command does not
    // leave its parameters in the global table. Functions called from the body see these bindings
    // too.
    struct Restore {
        std::map<std::string, LispValue>& saved;
        ~Restore() {
            for (auto& [k, v] : saved) Globals[k] = v;
        }
    } restore{saved};
    return Progn(f.body, 0);
}

// Handles the forms that must decide for themselves what is evaluated. Setting found to false
// tells Eval to evaluate the arguments and go on to Apply; the returned nil alone could not say
// so, as it is also a valid result.
LispValue Builtin(const std::string& name, const std::vector<LispValue>& items, bool& found) {
    found = true;
    if (name == "QUOTE") return items.size() > 1 ? items[1] : nullptr;
    if (name == "DEFUN") {
        if (items.size() < 3 || !items[1] || items[1]->kind != LispCell::Symbol)
            throw LispError("bad DEFUN syntax");
        Function f;
        // An empty parameter list was read as nil, so a null here means no parameters and is not a
        // syntax error.
        if (items[2]) {
            if (items[2]->kind != LispCell::List) throw LispError("bad DEFUN syntax");
            bool locals = false;
            for (const LispValue& a : items[2]->items) {
                if (!a || a->kind != LispCell::Symbol) throw LispError("bad DEFUN syntax");
                if (a->text == "/") {
                    locals = true;
                    continue;
                }
                (locals ? f.locals : f.params).push_back(a->text);
            }
        }
        f.body.assign(items.begin() + 3, items.end());
        Functions[items[1]->text] = std::move(f);
        return items[1];
    }
    if (name == "SETQ") {
        LispValue last;
        // Pairs are assigned from left to right, so a later value can use an earlier variable. In
        // (setq a 1 b) there are four items: A gets 1, then the even count raises the error.
        for (std::size_t i = 1; i + 1 < items.size(); i += 2) {
            if (!items[i] || items[i]->kind != LispCell::Symbol) throw LispError("bad argument type");
            last = Eval(items[i + 1]);
            Globals[items[i]->text] = last;
        }
        if (items.size() % 2 == 0) throw LispError("too few arguments");
        return last;
    }
    if (name == "IF") {
        if (items.size() < 3) throw LispError("too few arguments");
        if (Eval(items[1])) return Eval(items[2]);
        return items.size() > 3 ? Eval(items[3]) : nullptr;
    }
    if (name == "PROGN") return Progn(items, 1);
    found = false;
    return nullptr;
}

// The built-in names are compared first and Call comes last, so a DEFUN with the name of one of
// these functions is stored but not reached from an expression.
LispValue Apply(const std::string& name, const std::vector<LispValue>& args) {
    auto arg = [&](std::size_t i) -> LispValue {
        if (i >= args.size()) throw LispError("too few arguments");
        return args[i];
    };
    if (name == "SETVAR") {
        std::string var = UpperAscii(StringArg(arg(0)));
        SysVars[var] = arg(1);
        return arg(1);
    }
    if (name == "GETVAR") {
        std::string var = UpperAscii(StringArg(arg(0)));
        // A value given by SETVAR hides the editor's own, since the host is asked only when the
        // table has no entry.
        if (auto it = SysVars.find(var); it != SysVars.end()) return it->second;
        std::string v = TheLispHost.getvar ? TheLispHost.getvar(var) : std::string();
        // An empty answer from the host means an unknown variable and gives nil. The two drawing
        // names are excepted because an unnamed drawing has a legitimately empty name, which must
        // remain a string for STRCAT.
        if (v.empty() && var != "DWGNAME" && var != "DWGPREFIX") return nullptr;
        return MakeString(v);
    }
    if (name == "OPEN") {
        std::string path = StringArg(arg(0));
        std::string mode = UpperAscii(StringArg(arg(1)));
        auto t = std::make_unique<pc::DosText>();
        pc::IoChecksOff off;
        pc::Assign(*t, path);
        if (mode == "W") pc::Rewrite(*t);
        else if (mode == "A") pc::Append(*t);
        else if (mode == "R") pc::Reset(*t);
        else throw LispError("bad argument value");
        // A file that cannot be opened gives nil instead of an error, so LISP code can test the
        // result of OPEN with IF.
        if (pc::IOResult() != 0) return nullptr;
        Files.push_back(std::move(t));
        auto f = std::make_shared<LispCell>();
        f->kind = LispCell::File;
        f->integer = static_cast<long>(Files.size() - 1);
        return f;
    }
    if (name == "CLOSE" || name == "WRITE-LINE") {
        // The file is the first argument of CLOSE but the second of WRITE-LINE, after the text. A
        // file closed before has an empty slot and fails the test below.
        LispValue f = name == "CLOSE" ? arg(0) : arg(1);
        if (!f || f->kind != LispCell::File || !Files[static_cast<std::size_t>(f->integer)])
            throw LispError("bad argument type");
        pc::DosText& t = *Files[static_cast<std::size_t>(f->integer)];
        pc::IoChecksOff off;
        if (name == "WRITE-LINE") {
            pc::WriteLn(t, StringArg(arg(0)));
            pc::IOResult();
            return arg(0);
        }
        pc::Close(t);
        pc::IOResult();
        Files[static_cast<std::size_t>(f->integer)].reset();
        return nullptr;
    }
    if (name == "COMMAND") {
        std::vector<std::string> words;
        for (const LispValue& a : args) {
            // Nil becomes an empty word and other values their princ form: (command "INSERT" 2
            // nil) hands over "INSERT", "2" and "".
            if (!a) words.emplace_back();
            else if (a->kind == LispCell::String) words.push_back(a->text);
            else words.push_back(LispToString(a, false));
        }
        if (TheLispHost.command) TheLispHost.command(words);
        return nullptr;
    }
    if (name == "PRINC" || name == "PRIN1" || name == "PRINT") {
        if (args.empty()) return MakeSymbol("");  // the quiet end of a function
        std::string text = LispToString(args[0], name != "PRINC");
        if (name == "PRINT") text = "\r\n" + text + " ";
        if (TheLispHost.print) TheLispHost.print(text);
        return args[0];
    }
    if (name == "TERPRI") {
        if (TheLispHost.print) TheLispHost.print("\r\n");
        return nullptr;
    }
    if (name == "STRCAT") {
        std::string out;
        for (const LispValue& a : args) out += StringArg(a);
        return MakeString(out);
    }
    if (name == "NOT" || name == "NULL") return arg(0) ? nullptr : T();
    if (name == "LOAD") {
        std::string file = StringArg(arg(0));
        std::string found = TheLispHost.findFile ? TheLispHost.findFile(file) : file;
        if (found.empty()) {
            if (TheLispHost.print) TheLispHost.print("Can't open \"" + file + "\" for input\r\n");
            throw LispError("LOAD failed");
        }
        std::vector<std::string> lines;
        if (!ReadTextLines(found, lines)) throw LispError("LOAD failed");
        std::string text;
        // The line ends are put back because a ";" comment would otherwise swallow the lines after
        // it.
        for (const std::string& l : lines) text += l + "\n";
        // Each form is evaluated before the next is read, so definitions take effect even if a
        // later form is malformed. Errors here pass on to the outer caller, unlike in
        // LispLoadFile, which catches them itself.
        Reader r{text};
        LispValue last;
        while (!r.AtEnd()) last = Eval(r.Read());
        return last;
    }
    return Call(name, args);
}

LispValue Eval(const LispValue& v) {
    if (!v) return nullptr;
    switch (v->kind) {
    case LispCell::String:
    case LispCell::Integer:
    case LispCell::Real:
    case LispCell::File:
        return v;
    case LispCell::Symbol: {
        // T evaluates to itself before the table is consulted, so a SETQ of T does not change what
        // it means.
        if (v->text == "T") return v;
        auto it = Globals.find(v->text);
        return it == Globals.end() ? nullptr : it->second;
    }
    case LispCell::List:
        break;
    }
    const LispValue& head = v->items[0];
    if (!head || head->kind != LispCell::Symbol) throw LispError("bad function");
    bool found = false;
    LispValue r = Builtin(head->text, v->items, found);
    if (found) return r;
    // The arguments are evaluated before the name is looked up, so their side effects happen even
    // when the call then fails with "null function".
    return Apply(head->text, EvalArgs(v->items));
}

}  // namespace

bool LispRead(const std::string& text, std::vector<LispValue>& forms) {
    // After an error the forms read before it remain in the vector; the caller must go by the
    // return value.
    forms.clear();
    Reader r{text};
    try {
        while (!r.AtEnd()) forms.push_back(r.Read());
    } catch (const LispError& e) {
        ShowError(e.what());
        return false;
    }
    return true;
}

bool LispEvalAll(const std::vector<LispValue>& forms, LispValue* last) {
    try {
        LispValue v;
        for (const LispValue& f : forms) v = Eval(f);
        // Written only when every form succeeded; after an error the caller's value is left as it
        // was.
        if (last) *last = v;
    } catch (const LispError& e) {
        ShowError(e.what());
        return false;
    }
    return true;
}

bool LispLoadFile(const std::string& dosPath) {
    std::vector<std::string> lines;
    if (!ReadTextLines(dosPath, lines)) return false;
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    // A file whose end is malformed still keeps the definitions read before it.
    Reader r{text};
    try {
        while (!r.AtEnd()) Eval(r.Read());
    } catch (const LispError& e) {
        ShowError(e.what());
        return false;
    }
    return true;
}

// The name is folded like the reader folds symbols, so "zoomx" finds a function defined as c:ZoomX
// under the key "C:ZOOMX".
bool LispHasCommand(const std::string& name) { return Functions.count("C:" + UpperAscii(name)) != 0; }

std::vector<std::string> LispCommands() {
    std::vector<std::string> out;
    for (const auto& [k, f] : Functions)
        if (k.size() > 2 && k.compare(0, 2, "C:") == 0) out.push_back(k.substr(2));
    return out;
}

bool LispRunCommand(const std::string& name) {
    try {
        // An empty argument list means that a C: function declared with parameters fails on the
        // count; locals after the slash do not matter.
        Call("C:" + UpperAscii(name), {});
    } catch (const LispError& e) {
        ShowError(e.what());
        return false;
    }
    return true;
}

std::string LispToString(const LispValue& v, bool quoted) {
    if (!v) return "nil";
    switch (v->kind) {
    case LispCell::Symbol: return v->text;
    case LispCell::String: return quoted ? "\"" + v->text + "\"" : v->text;
    case LispCell::Integer: return std::to_string(v->integer);
    case LispCell::Real: {
        char buf[32];
        // Six significant digits, with trailing zeros dropped: 3.14159265 prints as 3.14159 and
        // 2.0 as 2.
        std::snprintf(buf, sizeof buf, "%.6g", v->real);
        return buf;
    }
    case LispCell::File: return "<File #" + std::to_string(v->integer) + ">";
    case LispCell::List: {
        std::string out = "(";
        for (std::size_t i = 0; i < v->items.size(); ++i)
            out += (i ? " " : "") + LispToString(v->items[i], quoted);
        return out + ")";
    }
    }
    return {};
}

void LispReset() {
    Globals.clear();
    Functions.clear();
    SysVars.clear();
    // Files that the LISP code left open are closed before their slots go; slots emptied by CLOSE
    // are skipped. Afterwards file numbers start from 0 again.
    for (auto& f : Files)
        if (f) {
            pc::IoChecksOff off;
            pc::Close(*f);
            pc::IOResult();
        }
    Files.clear();
}
