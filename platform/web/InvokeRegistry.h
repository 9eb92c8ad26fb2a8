// The invokable registry: the interfaces that the SOAP server offers, with
// their GUID, unit, namespace and string methods, and the classes that
// implement them, one new instance of which serves each call.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Exceptions.h"

VLX_DECLARE_EXCEPTION(EInvokeRegistryError, Exception)

// Base of every interface that can be called remotely.
class IInvokable {
public:
  virtual ~IInvokable() = default;
};

// Base of the classes that implement invokable interfaces.
class TInvokableClass {
public:
  virtual ~TInvokableClass() = default;
};

// One method: its name, its parameter names in order and how to call it on an
// instance of the implementing class with the parameters' values.
struct TIntfMethEntry {
  std::string Name;
  std::vector<std::string> ParamNames;
  std::function<std::string(IInvokable &, const std::vector<std::string> &)> Invoke;
};

struct TIntfMetaData {
  std::string Name;
  std::string UnitName;
  std::string IID;
  std::string Namespace; // "urn:" + unit + "-" + interface
  std::vector<TIntfMethEntry> Methods;
  // Creates the implementing class for one call; empty until a class is registered.
  std::function<std::unique_ptr<IInvokable>()> CreateInstance;

  const TIntfMethEntry *FindMethod(std::string_view name) const;
};

namespace InvokeRegistry {

namespace Detail {
template <class Arg> using StringParam = std::string;

template <class Intf, class... Args, size_t... I>
TIntfMethEntry MakeEntry(std::string name, std::vector<std::string> params,
                         std::string (Intf::*method)(Args...), std::index_sequence<I...>) {
  return {std::move(name), std::move(params),
          [method](IInvokable &target, const std::vector<std::string> &values) {
            return (static_cast<Intf &>(target).*method)(values[I]...);
          }};
}
} // namespace Detail

// Describes a method of string parameters and string result; the parameter
// names are those of the declaration, which the envelope carries.
template <class Intf, class... Args>
TIntfMethEntry Method(std::string name, std::string (Intf::*method)(Args...),
                      std::vector<std::string> paramNames) {
  static_assert((std::is_convertible_v<const std::string &, Args> && ...),
                "invokable methods take string parameters");
  if (paramNames.size() != sizeof...(Args))
    throw EInvokeRegistryError("Method " + name + " declares " + std::to_string(sizeof...(Args)) +
                               " parameters but names " + std::to_string(paramNames.size()));
  return Detail::MakeEntry<Intf, Args...>(std::move(name), std::move(paramNames), method,
                                          std::index_sequence_for<Args...>());
}

// Registers an interface. Names must be XML names, since they become element
// names of envelopes and the WSDL; registering a name twice is refused.
void RegisterInterface(std::string name, std::string unitName, std::string iid,
                       std::vector<TIntfMethEntry> methods);

// Registers the class that implements an interface registered before.
void RegisterInvokableClass(std::string_view interfaceName,
                            std::function<std::unique_ptr<IInvokable>()> create);

template <class Impl, class Intf> void RegisterInvokableClass(std::string_view interfaceName) {
  static_assert(std::is_base_of_v<Intf, Impl> && std::is_base_of_v<IInvokable, Intf>);
  RegisterInvokableClass(interfaceName, [] { return std::unique_ptr<IInvokable>(new Impl()); });
}

// The registered interfaces, in registration order.
const std::vector<TIntfMetaData> &Interfaces();

// The interface of that name, compared without regard to case; null when none.
const TIntfMetaData *FindInterface(std::string_view name);

// Empties the registry; for tests that register interfaces of their own.
void Clear();

} // namespace InvokeRegistry
