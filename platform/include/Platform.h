// Start and end of a program on the platform layer.
//
// Every program's main() begins with pc::Startup(argc, argv): it attaches to the shared PC
// state of the run (or creates it when this is the first program), sets up the drives and the
// DOS state inherited from the parent, and chooses the presenter. A program ends through
// pc::Halt(code) or by returning from main; either way the screen is presented a last time,
// a headless run writes its `exit` snapshot when this is the outermost program, and the
// terminal is given back as it was found.
#pragma once

namespace pc {

void Startup(int argc, char** argv);
[[noreturn]] void Halt(int exitCode);

}  // namespace pc
