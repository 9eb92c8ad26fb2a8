// The engine inside the scripter: compiling a script's text into a program of
// resolved nodes, and the machine that runs it (values, frames, bounds).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/script/Scripter.h"

namespace ScriptEngine {

// Compiles source for scripter; raises EScriptError naming the line and column.
TProgram *Compile(TatPascalScripter &scripter, const std::string &source);
TMachine *NewMachine(TatPascalScripter &scripter, TProgram &program);

void RunMain(TMachine &machine);
// -1 when the program declares no routine of the name.
int ParamCount(const TProgram &program, std::string_view name);
Variant Call(TMachine &machine, std::string_view name, std::vector<Variant> &args);
TMethodCode EventCode(TMachine &machine, const std::string &name, const TPropInfo &event);

} // namespace ScriptEngine
