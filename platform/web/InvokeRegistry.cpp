// The process-wide invokable registry.
#include "platform/web/InvokeRegistry.h"

#include <algorithm>

#include "platform/system/Strings.h"

namespace {

std::vector<TIntfMetaData> &Registry() {
  static std::vector<TIntfMetaData> registry;
  return registry;
}

// Letters, digits and "_", not starting with a digit: valid as an XML name and
// as a part of a URN, so the names need no escaping where they are written.
void CheckName(const std::string &name, const char *what) {
  auto ok = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  };
  if (name.empty() || (name[0] >= '0' && name[0] <= '9') ||
      !std::all_of(name.begin(), name.end(), ok))
    throw EInvokeRegistryError(std::string("Invalid ") + what + " name \"" + name + "\"");
}

} // namespace

const TIntfMethEntry *TIntfMetaData::FindMethod(std::string_view name) const {
  for (const auto &m : Methods)
    if (m.Name == name)
      return &m;
  return nullptr;
}

namespace InvokeRegistry {

void RegisterInterface(std::string name, std::string unitName, std::string iid,
                       std::vector<TIntfMethEntry> methods) {
  CheckName(name, "interface");
  CheckName(unitName, "unit");
  for (const auto &m : methods) {
    CheckName(m.Name, "method");
    for (const auto &p : m.ParamNames)
      CheckName(p, "parameter");
  }
  if (FindInterface(name))
    throw EInvokeRegistryError("Interface " + name + " is already registered");
  TIntfMetaData entry;
  entry.Namespace = "urn:" + unitName + "-" + name;
  entry.Name = std::move(name);
  entry.UnitName = std::move(unitName);
  entry.IID = std::move(iid);
  entry.Methods = std::move(methods);
  Registry().push_back(std::move(entry));
}

void RegisterInvokableClass(std::string_view interfaceName,
                            std::function<std::unique_ptr<IInvokable>()> create) {
  for (auto &entry : Registry())
    if (SameText(entry.Name, interfaceName)) {
      entry.CreateInstance = std::move(create);
      return;
    }
  throw EInvokeRegistryError("Interface " + std::string(interfaceName) + " is not registered");
}

const std::vector<TIntfMetaData> &Interfaces() { return Registry(); }

const TIntfMetaData *FindInterface(std::string_view name) {
  for (const auto &entry : Registry())
    if (SameText(entry.Name, name))
      return &entry;
  return nullptr;
}

void Clear() { Registry().clear(); }

} // namespace InvokeRegistry
