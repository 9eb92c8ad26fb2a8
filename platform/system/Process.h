// What the running process knows of its surroundings: the temporary folder,
// the folder of its own program file, its command-line arguments and the
// account it runs under.
#pragma once

#include <string>
#include <vector>

// $TMPDIR when set and not empty, else "/tmp"; with a final delimiter.
std::string GetTempDir();
// Full name of the running program (from /proc/self/exe); empty when unknown.
std::string GetProgramFileName();
// Folder of the running program, with a final delimiter; the folder given to
// SetProgramDir instead, when there is one.
std::string GetProgramDir();
// Points GetProgramDir at another folder, where a test keeps the settings files
// that a program reads beside itself; an empty name goes back to the real one.
void SetProgramDir(const std::string &dirName);

// The command line: ParamStr(0) is the program's name as started, 1 to
// ParamCount() its arguments, and any other index gives "". They are read from
// /proc/self/cmdline unless SetCommandLine has replaced the arguments.
int ParamCount();
std::string ParamStr(int index);
void SetCommandLine(std::vector<std::string> arguments);
// Name of the account the process runs under; empty when it has none.
std::string NetworkUserName();
