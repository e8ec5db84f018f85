// The run time's error reporting. File and directory operations leave their result code in
// InOutRes; DOS-unit style services (find, attributes, exec) leave theirs in DosError.
//
// While I/O checking is on (the default), a file operation that fails stops the program at
// once: the terminal is given back, "Runtime error N" goes to standard error and N is the exit
// code. Code that handles a failure itself switches checking off around the operation with an
// IoChecksOff guard and reads the code with IOResult(), as the programs did with {$I-}.
#pragma once

#include <string_view>

namespace pc {

extern int InOutRes;  // result of the last file operation; 0 = success
extern int DosError;  // result of the last DOS-unit service; 0 = success

// Returns InOutRes and clears it.
int IOResult();

// Records a failed file operation: with checking on this stops the program with the code.
void SetInOutRes(int code);

bool IoChecking();
void SetIoChecking(bool on);

class IoChecksOff {
public:
    IoChecksOff() : saved_(IoChecking()) { SetIoChecking(false); }
    ~IoChecksOff() { SetIoChecking(saved_); }
    IoChecksOff(const IoChecksOff&) = delete;
    IoChecksOff& operator=(const IoChecksOff&) = delete;

private:
    bool saved_;
};

// Ends the program at once: gives the terminal back, writes "Runtime error <code>" (and the
// optional detail) to standard error, and exits with the code.
[[noreturn]] void RunError(int code, std::string_view detail = {});

}  // namespace pc
