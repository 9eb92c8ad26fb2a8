// The compiler and machine of the script language (being built).
#include "platform/script/ScriptEngine.h"

namespace ScriptEngine {

class TProgram {};
class TMachine {};

void Delete(TProgram *program) { delete program; }
void Delete(TMachine *machine) { delete machine; }

TProgram *Compile(TatPascalScripter &scripter, const std::string &source) {
  if (source.find_first_not_of(" \t\r\n") == std::string::npos)
    return new TProgram();
  throw EScriptError(scripter.Name(), 1, 1, "The script language is not built yet");
}
TMachine *NewMachine(TatPascalScripter &, TProgram &) { return new TMachine(); }
void RunMain(TMachine &) {}
int ParamCount(const TProgram &, std::string_view) { return -1; }
Variant Call(TMachine &, std::string_view, std::vector<Variant> &) { return Variant(); }
TMethodCode EventCode(TMachine &, const std::string &, const TPropInfo &) { return nullptr; }

} // namespace ScriptEngine
