// The two one-line editors: EditLine for DOS file names and masks (8 + dot + 3, upper case,
// DOS name characters only, Ins/Ovr shown on the box frame) and EditField, the plain text
// field of the configuration editor. Positions are 1-based, as the cursor column in the edit
// window is.
#include <string>

#include "ScreenKit.h"
#include "video/Crt.h"

namespace {

constexpr char KeyEnter = 13, KeyEsc = 27, KeyBackspace = 8;
// These arrive as the second byte after a 0. Their values overlap with letters (71 is also 'G'),
// so they may be compared only once that 0 has been read.
constexpr char ScanHome = 71, ScanUp = 72, ScanLeft = 75, ScanRight = 77, ScanEnd = 79, ScanDown = 80,
               ScanIns = 82, ScanDel = 83;

// Lower-case letters are refused, so the caller has to convert the key first, as EditLine does.
bool IsNameChar(char c, bool wildcards) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    if (wildcards && (c == '*' || c == '?')) return true;
    static constexpr std::string_view others = "!#$%&'()-.[]^_{}~@\"`";
    return c != 0 && others.find(c) != std::string_view::npos;
}

// The run time's Insert and Delete on a counted string: an insertion past the maximum loses
// what is pushed beyond it; positions outside the string change nothing.
template <std::size_t N>
void InsertChar(BoundedString<N>& s, int pos, char c) {
    // One past the last character is allowed and appends.
    if (pos < 1 || pos > static_cast<int>(s.length()) + 1) return;
    std::string t = s.str();
    t.insert(static_cast<std::size_t>(pos - 1), 1, c);
    s = t;
}

template <std::size_t N>
void DeleteChar(BoundedString<N>& s, int pos) {
    // A position just past the end is refused, which makes Delete at the end of the text harmless.
    if (pos < 1 || pos > static_cast<int>(s.length())) return;
    std::string t = s.str();
    t.erase(static_cast<std::size_t>(pos - 1), 1);
    s = t;
}

// The signed length lets the callers subtract and compare with cursor positions without wrapping
// below zero.
template <std::size_t N>
int Len(const BoundedString<N>& s) {
    return static_cast<int>(s.length());
}

// A position past the end appends directly behind the text, so no gap can arise; otherwise the
// character there is replaced.
template <std::size_t N>
void StoreAt(BoundedString<N>& s, int pos, char c) {
    if (Len(s) < pos)
        s += c;
    else
        s[static_cast<std::size_t>(pos - 1)] = c;
}

// The test also keeps a negative count, from a text longer than its field, from turning into a
// huge size.
void WriteBlanks(int count) {
    if (count > 0) pc::Write(std::string(static_cast<std::size_t>(count), ' '));
}

// The edit of one name: the working copy, the cursor, the mode.
struct NameEdit {
    int x1, y2, maxLen;
    bool wildcards;
    BoundedString<12> text;
    // Runs from 1 to the length plus 1, the place just behind the text.
    int cursor = 1;
    // False only until EditLine calls ToggleInsert before the first key, which draws the marker
    // and leaves insert mode on.
    bool insert = false;

    NameEdit(int boxLeft, int boxBottom, int length, bool wild, std::string_view start)
        : x1(boxLeft), y2(boxBottom), maxLen(length), wildcards(wild), text(start) {}

    int Dot() const { return pc::Pos('.', text.view()); }

    void ToggleInsert() {
        insert = !insert;
        UseReverseColours();
        WriteAt(x1 + 1, y2, NoNumber, insert ? "Ins" : "Ovr");
        UseNormalColours();
    }

    // Redraws from the deleted place with one extra blank to cover the old last character: in
    // "AB.C" with the cursor at 2, "B.C " is written at column 1.
    void Backspace() {
        const int dot = Dot();
        if (dot != 0 && cursor == dot + 1) return;  // the dot cannot be deleted
        if (cursor == 1) return;
        DeleteChar(text, cursor - 1);
        pc::GotoXY(cursor - 1, 1);
        pc::Write(pc::Copy(text.view(), cursor - 1, 255) + ' ');
        --cursor;
    }

    void Character(char c) {
        // Insert mode first makes room by putting the character in; the common part below then
        // stores the same character over itself and moves the cursor. "ABCDEFGH.TXT" with the
        // cursor at 3 and 'X' loses the 'H' and becomes "ABXCDEFG.TXT", so the dot stays at 9.
        if (insert) {
            int dot = Dot();
            if (dot == cursor && dot > 8) {  // name part full, cursor on the dot
                ++cursor;
                pc::GotoXY(cursor, 1);
            }
            if (dot > 8 && dot > cursor) DeleteChar(text, dot - 1);  // push the last name character out
            if (maxLen >= cursor) InsertChar(text, cursor, c);
            dot = Dot();
            // An insertion in a full extension pushes its last character out: 'B' at position 3 of
            // "A.TXT" gives "A.BTXT", then "A.BTX".
            if (dot != 0 && Len(text) - dot > 3) text.resize(text.length() - 1);
            pc::GotoXY(cursor, 1);
            pc::Write(pc::Copy(text.view(), cursor, 255));
        }
        pc::GotoXY(cursor, 1);
        const int dot = Dot();
        if (dot == cursor) {  // on the dot: the character goes to the extension
            ++cursor;
            pc::GotoXY(cursor, 1);
        }
        // The extension ends three places after the dot: with the dot at 3, a key at column 7 is
        // dropped.
        if (dot + 3 >= cursor && cursor < maxLen) {
            pc::GotoXY(cursor, 1);
            pc::Write(c);
            StoreAt(text, cursor, c);
        }
        // Moves only over a character that exists, so a dropped key at the end leaves the cursor
        // where it was.
        if (Len(text) >= cursor) ++cursor;
    }
};

}  // namespace

// Edits a copy; the caller's text changes only when the edit ends with Enter and NameIsUsable
// accepts the name. LastKey tells the caller how it ended: 0 for Enter, 27 for Esc.
void EditLine(int x1, int y1, int x2, int y2, BoundedString<12>& text, int maxLen, bool wildcards) {
    NameEdit e(x1, y2, maxLen, wildcards, text);
    bool done = false;
    ShowCursor();
    // The text keeps a dot during the whole edit, because Character and the '.' key tell name from
    // extension by its position.
    if (e.Dot() == 0) e.text += '.';
    e.cursor = 1;
    pc::Window(x1 + 2, y1 + 2, x2 - 1, y2 - 1);
    e.ToggleInsert();
    UseNormalColours();
    pc::GotoXY(1, 1);
    pc::Write(e.text.view());
    WriteBlanks(maxLen - Len(e.text));
    pc::GotoXY(e.cursor, 1);

    while (!done) {
        const char key = pc::UpCase(pc::ReadKey());
        LastKey = key;
        if (key == 0) {
            LastKey = pc::ReadKey();
            switch (LastKey) {
                case ScanRight:
                    if (Len(e.text) >= e.cursor) ++e.cursor;
                    break;
                case ScanLeft:
                    if (e.cursor != 1) --e.cursor;
                    break;
                case ScanHome: e.cursor = 1; break;
                case ScanEnd: e.cursor = Len(e.text) + 1; break;
                case ScanIns: e.ToggleInsert(); break;
                case ScanDel:
                    if (maxLen >= e.cursor) {
                        // Delete is a step right followed by Backspace: in "ABC." at 1 the cursor
                        // goes to 2, 'A' is removed and the cursor is back at 1. On the dot
                        // Backspace refuses, so the cursor simply stays one place past it.
                        ++e.cursor;
                        e.Backspace();
                    }
                    break;
                default: break;
            }
        } else if (key == KeyEsc) {
            done = true;
        } else if (key == KeyEnter) {
            LastKey = 0;
            done = true;
        } else if (key == KeyBackspace) {
            e.Backspace();
        } else if (key == '.') {
            const int dot = e.Dot();
            // The key jumps between the two parts and types nothing: in "AB.TXT" it goes from 1 to
            // 4, and from 5 back to 1.
            e.cursor = dot < e.cursor ? 1 : dot + 1;
        } else if (IsNameChar(key, wildcards)) {
            e.Character(key);
        }
        pc::GotoXY(e.cursor, 1);
    }

    HideCursor();
    // Takes off a dot with nothing behind it, so "AB" edited as "AB." comes back as "AB".
    if (!e.text.empty() && e.text.back() == '.' && e.Dot() == Len(e.text)) e.text.resize(e.text.length() - 1);
    if (LastKey != KeyEsc && NameIsUsable(e.text)) text = e.text;
    UseNormalColours();
}

// Enter, Up and Down all store the text and only Esc drops it. LastKey holds 0, 72, 80 or 27
// afterwards, so a caller can move between fields by it.
void EditField(int x1, int y1, int x2, int y2, BoundedString<79>& text, int maxLen) {
    UseReverseColours();
    // The field holds maxLen characters, and every key keeps the text within them: a longer
    // text is edited by the part the field holds, and stays whole when the edit is cancelled.
    BoundedString<79> t = pc::Copy(text.view(), 1, maxLen);
    bool done = false;
    bool insert = true;
    ShowCursor();
    int cursor = 1;
    pc::Window(x1, y1, x2, y2);
    pc::GotoXY(1, 1);
    pc::Write(t.view());
    WriteBlanks(maxLen - Len(t));
    pc::GotoXY(1, 1);

    auto backspace = [&] {
        if (cursor == 1) return;
        DeleteChar(t, cursor - 1);
        pc::GotoXY(cursor - 1, 1);
        pc::Write(pc::Copy(t.view(), cursor - 1, 255) + ' ');
        --cursor;
    };

    while (!done) {
        const char key = pc::ReadKey();
        LastKey = key;
        if (key == 0) {
            LastKey = pc::ReadKey();
            switch (LastKey) {
                case ScanRight:
                    if (Len(t) >= cursor) ++cursor;
                    break;
                case ScanLeft:
                    if (cursor != 1) --cursor;
                    break;
                case ScanHome: cursor = 1; break;
                case ScanEnd: cursor = Len(t) + 1; break;
                case ScanIns: insert = !insert; break;
                case ScanDel:
                    if (maxLen >= cursor) {
                        // The same step right and Backspace as in EditLine, but with no dot to
                        // protect.
                        ++cursor;
                        backspace();
                    }
                    break;
                case ScanUp:
                case ScanDown: done = true; break;
                default: break;
            }
        } else if (key == KeyEsc) {
            done = true;
        } else if (key == KeyEnter) {
            LastKey = 0;
            done = true;
        } else if (key == KeyBackspace) {
            backspace();
        } else {
            if (insert) {
                if (maxLen >= cursor) InsertChar(t, cursor, key);
                // In a full field the last character makes way: with maxLen 5, 'X' at position 2
                // of "ABCDE" gives "AXBCDE", then "AXBCD".
                if (Len(t) > maxLen) t.resize(t.length() - 1);
                pc::GotoXY(cursor, 1);
                pc::Write(pc::Copy(t.view(), cursor, 255));
            }
            pc::GotoXY(cursor, 1);
            if (cursor < maxLen) {
                pc::Write(key);
                StoreAt(t, cursor, key);
            }
            if (Len(t) >= cursor) ++cursor;
        }
        pc::GotoXY(cursor, 1);
    }

    HideCursor();
    pc::GotoXY(1, 1);
    if (LastKey != KeyEsc) text = t;
    // Taken from `text` and not from the working copy, so that after Esc the field shows the
    // unchanged value again.
    const std::string shown = pc::Copy(text.view(), 1, maxLen);
    WriteBlanks(maxLen - static_cast<int>(shown.size()));
    pc::Write(shown);
    UseNormalColours();
}
