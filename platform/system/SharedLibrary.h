// Shared libraries loaded when first needed: a process that never uses one
// does not pay for mapping it and the libraries it depends on. Each user
// declares one table of the functions it calls and the error class it raises.
#pragma once

#include <string>

namespace SharedLibrary {

// Raises the error class E with a message.
using TRaise = void (*)(std::string message);
template <class E> [[noreturn]] void Raise(std::string message) { throw E(std::move(message)); }

// The library file (its name as the dynamic loader finds it), or raise with
// "owner: cannot load the client library: " and the loader's reason, which
// names the file; owner says who needs it ("PostgreSQL").
void *Open(const char *owner, const char *file, TRaise raise);
// A function of an opened library, or raise naming owner and the function.
void *Function(void *library, const char *owner, const char *name, TRaise raise);

} // namespace SharedLibrary

// Declares the struct Type with a pointer for each function that list names
// (list(X) expands to X(name) for each).
#define VLX_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
#define VLX_LIBRARY_TABLE(Type, list)                                                              \
  struct Type {                                                                                    \
    list(VLX_LIBRARY_MEMBER)                                                                       \
  };

// Defines Getter(), which loads file on its first call and finds every
// function of Type's list in it, raising Error when one is missing.
#define VLX_LIBRARY_RESOLVE(name)                                                                  \
  l.name = reinterpret_cast<decltype(&::name)>(                                                    \
      ::SharedLibrary::Function(handle, ownerName, #name, raise));
#define VLX_LIBRARY_LOADER(Type, Getter, list, Error, owner, file)                                 \
  const Type &Getter() {                                                                           \
    static const Type library = [] {                                                               \
      const char *ownerName = owner;                                                               \
      ::SharedLibrary::TRaise raise = &::SharedLibrary::Raise<Error>;                              \
      void *handle = ::SharedLibrary::Open(ownerName, file, raise);                                \
      Type l;                                                                                      \
      list(VLX_LIBRARY_RESOLVE) return l;                                                          \
    }();                                                                                           \
    return library;                                                                                \
  }

// Both in one: the table and its getter, for a library used by one file.
#define VLX_SHARED_LIBRARY(Type, Getter, list, Error, owner, file)                                 \
  VLX_LIBRARY_TABLE(Type, list)                                                                    \
  VLX_LIBRARY_LOADER(Type, Getter, list, Error, owner, file)
