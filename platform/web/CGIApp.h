// The CGI application object: it records the web module class at start-up,
// reads one request from the CGI environment and standard input, lets a web
// module of that class dispatch it and writes the response to standard output.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>

#include "platform/web/HTTPApp.h"

class TCGIApplication : public TComponent {
  VLX_CLASS(TCGIApplication, TComponent)
public:
  TCGIApplication() : TComponent(nullptr) {}

  using TEnvironment = std::function<const char *(const char *name)>;

  // A larger body is refused with status 413 without being read.
  static constexpr int64_t MaxContentLength = 8 * 1024 * 1024;

  void Initialize() {}

  // Records the class of the module that serves the request; Run makes the
  // instance, owned by the application. The reference stays unset.
  template <class T> void CreateForm(T *&) {
    static_assert(std::is_base_of_v<TWebModule, T>);
    webModuleClass_ = [](TComponent *owner) -> TWebModule * { return new T(owner); };
  }

  // Serves the one request of this process through the standard streams.
  void Run();
  // The same with the given streams and environment.
  void Run(std::istream &input, std::ostream &output, const TEnvironment &environment);

  // The module that dispatched the request; it lives as long as the application.
  TWebModule *WebModule() const { return webModule_; }

private:
  void HandleRequest(std::istream &input, const TEnvironment &environment, TWebResponse &response);

  std::function<TWebModule *(TComponent *owner)> webModuleClass_;
  TComponentRef<TWebModule> webModule_;
};

namespace CGIApp {

// The application object of the program.
TCGIApplication &Application();

// Reads the request's variables (not the body) from the environment; raises
// EConvertError for a CONTENT_LENGTH that is not a non-negative number.
TWebRequest RequestFromEnvironment(const TCGIApplication::TEnvironment &environment);

// CGI header lines, a blank line and the body.
void WriteResponse(std::ostream &output, const TWebResponse &response);

} // namespace CGIApp
