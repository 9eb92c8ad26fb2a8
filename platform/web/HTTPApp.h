// The web application framework: the request and response of one HTTP call,
// web actions, the dispatcher interface of components that serve paths, and
// the web module that dispatches a request by path and method.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/web/Forms.h"

enum TMethodType { mtAny, mtGet, mtPut, mtPost, mtHead };

class TWebRequest {
public:
  std::string Method; // as the client sent it
  std::string PathInfo;
  std::string Query;
  std::string ContentType;
  int64_t ContentLength = 0;
  std::string Content;
  std::string SoapAction;
  std::string ScriptName;
  std::string ServerName;
  std::string ServerPort;
  bool Secure = false; // reached through HTTPS

  // mtAny for a method other than GET, PUT, POST and HEAD.
  TMethodType MethodType() const;
};

class TWebResponse {
public:
  int StatusCode = 200;
  std::string ContentType;
  std::string Content; // the body's bytes, in the encoding ContentType names
};

// Which requests a dispatching component or an action serves.
struct TWebDispatch {
  TMethodType MethodType = mtAny;
  std::string PathInfo;
  bool Enabled = true;

  bool Matches(const TWebRequest &request) const;
};

// What a component of a web module implements to serve requests of its own paths.
class IWebDispatch {
public:
  virtual ~IWebDispatch() = default;
  virtual const TWebDispatch &DispatchInfo() const = 0;
  // Fills the response; false when the request was left to others.
  virtual bool DispatchRequest(TWebRequest &request, TWebResponse &response) = 0;
};

// Sender is the action item; Handled starts true, and a handler that sets it
// false leaves the request to the next action or dispatcher.
using THTTPMethodEvent =
    TEvent<void(TObject *Sender, TWebRequest &Request, TWebResponse &Response, bool &Handled)>;

class TWebActionItem : public TObject {
public:
  std::string Name;
  TWebDispatch WebDispatch;
  bool Default = false;
  THTTPMethodEvent OnAction;
};

// The module of a web application: its actions, and the components it owns
// that implement IWebDispatch, serve the requests.
class TWebModule : public TDataModule {
  VLX_CLASS(TWebModule, TDataModule)
public:
  explicit TWebModule(TComponent *owner) : TDataModule(owner) {}

  // Appends an action to the collection; the module owns it.
  TWebActionItem *AddAction(std::string name, std::string pathInfo, bool isDefault = false,
                            TMethodType methodType = mtAny);
  const std::vector<std::unique_ptr<TWebActionItem>> &Actions() const { return actions_; }

  // Actions whose path matches, in collection order, then the dispatching
  // components in creation order, then the default action. True when one of
  // them handled it; otherwise the response is left as it was (empty, status 200).
  bool DispatchAction(TWebRequest &request, TWebResponse &response);

private:
  std::vector<std::unique_ptr<TWebActionItem>> actions_;
};

namespace HTTPApp {

// Matches a path pattern with "*" and "?" against PATH_INFO, ignoring letter
// case. A pattern without a leading "/" is matched against the path after its
// leading "/"; an empty pattern matches nothing.
bool PathMatches(std::string_view pattern, std::string_view pathInfo);

// The second segment of PATH_INFO, where the interface of a call is named:
// "/wsdl/IName" and "/soap/IName/more" give "IName"; empty without one.
std::string_view SecondPathSegment(std::string_view pathInfo);

// Escapes code page 1252 text for HTML, as UTF-8.
std::string HtmlEscape(std::string_view text);

// The reason phrase of a status code, for the CGI "Status:" line.
std::string ReasonPhrase(int statusCode);

// Turns the response into an HTML error page with that status and message.
void ErrorPage(TWebResponse &response, int statusCode, std::string_view message);

} // namespace HTTPApp
