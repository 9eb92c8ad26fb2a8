// What the running process knows of its surroundings: the temporary folder,
// the folder of its own program file and the account it runs under.
#pragma once

#include <string>

// $TMPDIR when set and not empty, else "/tmp"; with a final delimiter.
std::string GetTempDir();
// Full name of the running program (from /proc/self/exe); empty when unknown.
std::string GetProgramFileName();
// Folder of the running program, with a final delimiter.
std::string GetProgramDir();
// Name of the account the process runs under; empty when it has none.
std::string NetworkUserName();
