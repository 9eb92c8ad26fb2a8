// Script libraries: the tables and the process-wide list of registered
// entries, from which each scripter takes the libraries it loads.
#include "platform/script/ScriptLibrary.h"

#include <algorithm>

// Fills a library's tables and keeps the process-wide list of registered libraries. The adding
// methods return the library itself so that a definition can be chained, and a procedure is stored
// as a function with an empty result type. The Find methods scan in the order of adding, so the
// first of two equal names wins. Registration stores only addresses, and LibrariesToLoad chooses
// from that list when given a script's uses names.
TScriptLibrary &TScriptLibrary::Procedure(std::string name, std::vector<TMemberParam> params,
                                          std::function<void(TMemberCall &)> code) {
  return Function(std::move(name), std::move(params), TMemberType{}, std::move(code));
}

TScriptLibrary &TScriptLibrary::Function(std::string name, std::vector<TMemberParam> params,
                                         TMemberType result,
                                         std::function<void(TMemberCall &)> code) {
  routines_.push_back({std::move(name), std::move(params), result, std::move(code)});
  return *this;
}

TScriptLibrary &TScriptLibrary::Constant(std::string name, Variant value, TMemberType type) {
  constants_.push_back({std::move(name), std::move(value), type});
  return *this;
}

TScriptLibrary &TScriptLibrary::Class(const TClassInfo &info) {
  // Keeps the address alone, so the class information must outlive the library.
  classes_.push_back(&info);
  return *this;
}

const TLibraryRoutine *TScriptLibrary::FindRoutine(std::string_view name) const {
  for (const auto &r : routines_)
    if (SameName(r.Name, name))
      return &r;
  return nullptr;
}

const TLibraryConstant *TScriptLibrary::FindConstant(std::string_view name) const {
  for (const auto &c : constants_)
    if (SameName(c.Name, name))
      return &c;
  return nullptr;
}

const TClassInfo *TScriptLibrary::FindClass(std::string_view name) const {
  for (const TClassInfo *c : classes_)
    if (SameName(c->Name(), name))
      return c;
  return nullptr;
}

const TLibraryException *TScriptLibrary::FindException(std::string_view name) const {
  for (const auto &e : exceptions_)
    if (SameName(e.Name, name))
      return &e;
  return nullptr;
}

namespace ScriptLibraries {

namespace {

struct Entry {
  const TScriptLibrary *Library;
  bool Automatic;
};

std::vector<Entry> &Entries() {
  // Built on first use, so a library may register during static initialization, whatever the order
  // of the source files.
  static std::vector<Entry> entries;
  return entries;
}

} // namespace

void RegisterLibrary(const TScriptLibrary &library, bool automatic) {
  Entries().push_back({&library, automatic});
}

void UnRegisterLibrary(const TScriptLibrary &library) {
  auto &entries = Entries();
  // Matches by address, so another library with the same name stays registered.
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const Entry &e) { return e.Library == &library; }),
                entries.end());
}

std::vector<const TScriptLibrary *> LibrariesToLoad(const std::vector<std::string> &uses) {
  // A library any of whose entries is automatic loads, wherever it stands.
  auto wanted = [&](const TScriptLibrary *library) {
    for (const Entry &e : Entries())
      if (e.Library == library && e.Automatic)
        return true;
    for (const std::string &name : uses)
      if (SameName(name, library->LibraryName()))
        return true;
    return false;
  };
  // With entries A explicit, B automatic, A automatic and no uses names, the result is A, B: A
  // keeps its first place and appears once.
  std::vector<const TScriptLibrary *> out;
  for (const Entry &e : Entries())
    if (std::find(out.begin(), out.end(), e.Library) == out.end() && wanted(e.Library))
      out.push_back(e.Library);
  return out;
}

bool IsRegistered(std::string_view libraryName) {
  for (const Entry &e : Entries())
    if (SameName(e.Library->LibraryName(), libraryName))
      return true;
  return false;
}

} // namespace ScriptLibraries
