// Script libraries: tables of routines, constants and classes that scripts
// reach by name, registered once per process as automatic (loaded into every
// scripter) or explicit (loaded when a script's uses clause names the library).
//
//   static const TScriptLibrary lib = TScriptLibrary("TatUExtensosLibrary", "UExtensos")
//     .Function("ExtensoValor", {Param<double>("Valor")}, MemberType<std::string>(),
//               [](TMemberCall &c) { c.Return(ExtensoValor(c.Arg<double>(0))); })
//     .Constant("cTipoExtensoValor", Variant(0));
//   ScriptLibraries::RegisterLibrary(lib, false);   // explicit
//
// A library registered both ways is automatic; registering again adds an
// entry, but a scripter loads each library once. A uses entry naming no
// registered library loads nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Classes.h"

// A routine of a library: parameters (by reference ones are written back into
// the script's variables from call.Args) and a result (skNone: a procedure).
struct TLibraryRoutine {
  std::string Name;
  std::vector<TMemberParam> Params;
  TMemberType Result;
  std::function<void(TMemberCall &call)> Code;
};

// A constant of a library; scripts cannot assign it.
struct TLibraryConstant {
  std::string Name;
  Variant Value;
  TMemberType Type; // skNone: as the value's own type
};

// An exception class scripts name in "on E: EName do" and "raise EName.Create(...)".
struct TLibraryException {
  std::string Name;
  // Raises an exception of the class with the message.
  std::function<void(const std::string &message)> Raise;
  // Whether a caught exception is of the class (or a descendant).
  std::function<bool(const std::exception &caught)> Matches;
};

class TScriptLibrary {
public:
  // className names the library's class ("TatUExtensosLibrary"); libraryName
  // is the unit name a uses clause gives ("UExtensos"), matched without case.
  TScriptLibrary(std::string className, std::string libraryName)
      : className_(std::move(className)), libraryName_(std::move(libraryName)) {}

  const std::string &ClassName() const { return className_; }
  const std::string &LibraryName() const { return libraryName_; }

  TScriptLibrary &Procedure(std::string name, std::vector<TMemberParam> params,
                            std::function<void(TMemberCall &)> code);
  TScriptLibrary &Function(std::string name, std::vector<TMemberParam> params, TMemberType result,
                           std::function<void(TMemberCall &)> code);
  TScriptLibrary &Constant(std::string name, Variant value, TMemberType type = TMemberType{});
  // Makes a class known to scripts by name, with the members its class
  // information declares (published and public ones).
  TScriptLibrary &Class(const TClassInfo &info);
  // An exception class E of the platform, known to scripts by name.
  template <class E> TScriptLibrary &ExceptionClass(std::string name) {
    exceptions_.push_back(
        {std::move(name), [](const std::string &message) { throw E(message); },
         [](const std::exception &caught) { return dynamic_cast<const E *>(&caught) != nullptr; }});
    return *this;
  }

  const std::vector<TLibraryRoutine> &Routines() const { return routines_; }
  const std::vector<TLibraryConstant> &Constants() const { return constants_; }
  const std::vector<const TClassInfo *> &Classes() const { return classes_; }
  const std::vector<TLibraryException> &Exceptions() const { return exceptions_; }
  // None when the library has no entry of the name; case is ignored.
  const TLibraryRoutine *FindRoutine(std::string_view name) const;
  const TLibraryConstant *FindConstant(std::string_view name) const;
  const TClassInfo *FindClass(std::string_view name) const;
  const TLibraryException *FindException(std::string_view name) const;

private:
  std::string className_;
  std::string libraryName_;
  std::vector<TLibraryRoutine> routines_;
  std::vector<TLibraryConstant> constants_;
  std::vector<const TClassInfo *> classes_;
  std::vector<TLibraryException> exceptions_;
};

namespace ScriptLibraries {

// Adds an entry for library, which must outlive its registration.
void RegisterLibrary(const TScriptLibrary &library, bool automatic);
// Removes every entry of library (tests, shutdown).
void UnRegisterLibrary(const TScriptLibrary &library);

// The libraries a scripter loads, in registration order, each once: the
// automatic ones, and the explicit ones whose library name uses names.
std::vector<const TScriptLibrary *> LibrariesToLoad(const std::vector<std::string> &uses);
// Whether any entry of the name (library name, case ignored) is registered.
bool IsRegistered(std::string_view libraryName);

} // namespace ScriptLibraries
