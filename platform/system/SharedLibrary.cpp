// Opening shared libraries and finding their functions for the tables that
// SharedLibrary.h declares.
#include "platform/system/SharedLibrary.h"

#include <dlfcn.h>

namespace SharedLibrary {

void *Open(const char *owner, const char *file, TRaise raise) {
  void *library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!library)
    raise(std::string(owner) + ": cannot load the client library: " + dlerror());
  return library;
}

void *Function(void *library, const char *owner, const char *name, TRaise raise) {
  void *function = dlsym(library, name);
  if (!function)
    raise(std::string(owner) + ": the client library lacks " + name);
  return function;
}

} // namespace SharedLibrary
