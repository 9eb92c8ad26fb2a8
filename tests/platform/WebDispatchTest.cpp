// Dispatch by path and method on a web module, and the CGI application's
// reading of the request and writing of the response.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/web/CGIApp.h"
#include "platform/web/HTTPApp.h"

namespace {

// A dispatching component that notes the requests it is given.
class TNotingDispatcher : public TComponent, public IWebDispatch {
public:
  // The owner is the only link to the module, which finds the dispatcher among its components. The
  // log is borrowed and has to outlive the calls to DispatchRequest.
  TNotingDispatcher(TComponent *owner, std::string name, std::string pathInfo, std::string *log)
      : TComponent(owner), name_(std::move(name)), log_(log) {
    WebDispatch.PathInfo = std::move(pathInfo);
  }
  TWebDispatch WebDispatch;
  const TWebDispatch &DispatchInfo() const override { return WebDispatch; }
  // Returning true reports the request as answered, so the default action does not run after it.
  bool DispatchRequest(TWebRequest &, TWebResponse &response) override {
    *log_ += name_;
    response.Content = name_;
    return true;
  }

private:
  std::string name_;
  std::string *log_;
};

// The service's layout: an action without a path, a default action at
// "/report1", a plain one at "/report2", a POST-only one and the SOAP and
// WSDL dispatchers.
class TLayoutModule : public TWebModule {
public:
  std::string Log;
  // The third argument of AddAction marks the default action and the fourth limits the method.
  // Names end up in Log in the order the handlers run, which is what the dispatch table compares.
  explicit TLayoutModule(TComponent *owner = nullptr) : TWebModule(owner) {
    // An empty pattern matches no path, not even an empty one, so this handler is not expected in
    // any log.
    Note(AddAction("DefaultHandlerAction", ""));
    Note(AddAction("WebActionItem1", "/report1", true));
    AddAction("WebActionItem2", "/report2"); // no handler: handled, empty answer
    Note(AddAction("PostOnly", "/post*", false, mtPost));
    // Clearing the handled flag lets the search go on to the default action, so "/pass" logs
    // "PassesWebActionItem1". The other handlers leave the flag alone, and their requests count as
    // handled.
    TWebActionItem *passes = AddAction("Passes", "/pass");
    passes->OnAction.Handler = [this](TObject *, TWebRequest &, TWebResponse &, bool &handled) {
      Log += "Passes";
      handled = false;
    };
    // The pointers are not kept: the module owns both dispatchers and frees them.
    new TNotingDispatcher(this, "soap", "soap*", &Log);
    new TNotingDispatcher(this, "wsdl", "wsdl*", &Log);
  }

private:
  // One handler body serves several actions because the sender is the action that matched. The
  // cast relies on that.
  void Note(TWebActionItem *item) {
    item->OnAction.Handler = [this](TObject *sender, TWebRequest &, TWebResponse &, bool &) {
      Log += static_cast<TWebActionItem *>(sender)->Name;
    };
  }
};

std::string Dispatch(TWebModule &module, const std::string &method, const std::string &path) {
  TWebRequest request;
  request.Method = method;
  request.PathInfo = path;
  TWebResponse response;
  module.DispatchAction(request, response);
  return response.Content;
}

// Runs a CGI request through the application and splits the output.
struct TCGIOutput {
  std::map<std::string, std::string> Headers;
  std::string Body;
};

// The environment is taken by value so that the character pointers handed out by the lookup stay
// valid for the whole run. A variable that is not in the map reads as null, as with getenv.
TCGIOutput RunCGI(TCGIApplication &app, std::map<std::string, std::string> env,
                  std::istream &input) {
  std::ostringstream out;
  app.Run(input, out, [&env](const char *name) -> const char * {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
  std::string text = out.str();
  TCGIOutput result;
  // The first empty line separates headers from body; the body starts after its four bytes and may
  // itself contain line breaks.
  size_t end = text.find("\r\n\r\n");
  EXPECT_NE(end, std::string::npos) << text;
  std::istringstream head(text.substr(0, end));
  for (std::string line; std::getline(head, line);) {
    // getline splits at LF only, so the CR of each header line is still there.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    size_t colon = line.find(": ");
    EXPECT_NE(colon, std::string::npos) << line;
    result.Headers[line.substr(0, colon)] = line.substr(colon + 2);
  }
  result.Body = text.substr(end + 4);
  // Checked on each run, error pages included: the announced length must be the body's size in
  // bytes. A missing header reads as "" and fails as well.
  EXPECT_EQ(result.Headers["Content-Length"], std::to_string(result.Body.size()));
  return result;
}

// For tests that have no interest in the input afterwards; the overload above leaves the stream
// with the caller, who can then see how much was read.
TCGIOutput RunCGI(TCGIApplication &app, std::map<std::string, std::string> env,
                  const std::string &input = "") {
  std::istringstream in(input);
  return RunCGI(app, std::move(env), in);
}

} // namespace

// A pattern has to cover the whole path, in any case; "*" stands for any run of characters and "?"
// for exactly one. A pattern without a leading slash matches paths with or without one, but
// "/report1" does not match "report1".
TEST(WebDispatch, PathPatterns) {
  struct Case {
    const char *pattern;
    const char *path;
    bool matches;
  } cases[] = {
      {"soap*", "/soap", true},
      {"soap*", "/soap/IIVellixReport", true},
      {"soap*", "/SOAP/x", true},
      {"soap*", "/soapy", true},
      {"soap*", "soap", true},
      {"soap*", "/x/soap", false},
      {"soap*", "", false},
      {"soap*", "/", false},
      {"/report1", "/report1", true},
      {"/report1", "/REPORT1", true},
      {"/report1", "/report10", false},
      {"/report1", "report1", false},
      {"/report1", "/report", false},
      {"", "", false},
      {"", "/", false},
      {"/r?p", "/rep", true},
      {"/r?p", "/rp", false},
      {"/a*b*c", "/aXXbYYc", true},
      {"/a*b*c", "/aXXbYY", false},
      {"*", "/anything/at/all", true},
      {"/\xC7*", "/\xC7\xE3o", true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(HTTPApp::PathMatches(c.pattern, c.path), c.matches) << c.pattern << " vs " << c.path;
}

// The last column is the whole log, not just one name. "/report2" logs nothing because its action
// counts as handled without a handler, and "GET /post/it" fails the method test and falls to the
// default action.
TEST(WebDispatch, DispatchTable) {
  struct Case {
    const char *method;
    const char *path;
    const char *handler;
  } cases[] = {
      {"GET", "/report1", "WebActionItem1"},
      {"POST", "/Report1", "WebActionItem1"},
      {"GET", "/report2", ""},
      {"POST", "/soap", "soap"},
      {"GET", "/soap/IIVellixReport", "soap"},
      {"PUT", "/SOAP/x", "soap"},
      {"POST", "/soapaction", "soap"},
      {"GET", "/wsdl", "wsdl"},
      {"DELETE", "/WSDL/IIVellixReport", "wsdl"},
      {"POST", "/post/it", "PostOnly"},
      {"GET", "/post/it", "WebActionItem1"},
      {"GET", "/pass", "PassesWebActionItem1"},
      {"GET", "/unknown", "WebActionItem1"},
      {"GET", "", "WebActionItem1"},
      {"GET", "/x/soap", "WebActionItem1"},
      {"HEAD", "/", "WebActionItem1"},
  };
  for (const auto &c : cases) {
    // A new module for each case starts with an empty log.
    TLayoutModule module;
    Dispatch(module, c.method, c.path);
    EXPECT_EQ(module.Log, c.handler) << c.method << " " << c.path;
  }
}

TEST(WebDispatch, DisabledActionsAndNoDefault) {
  TWebModule module(nullptr);
  std::string log;
  TWebActionItem *item = module.AddAction("A", "/a");
  item->OnAction.Handler = [&](TObject *, TWebRequest &, TWebResponse &, bool &) { log += "A"; };
  TWebRequest request;
  request.Method = "GET";
  request.PathInfo = "/a";
  TWebResponse response;
  EXPECT_TRUE(module.DispatchAction(request, response));
  // The same request is sent again, so the disabled action is the only difference. With no default
  // action to fall back on, nothing takes it.
  item->WebDispatch.Enabled = false;
  EXPECT_FALSE(module.DispatchAction(request, response));
  request.PathInfo = "/elsewhere";
  EXPECT_FALSE(module.DispatchAction(request, response));
  EXPECT_EQ(log, "A");
  // An unhandled request leaves the response as it was, so only the false result tells the caller
  // that nobody answered.
  EXPECT_EQ(response.StatusCode, 200);
  EXPECT_EQ(response.Content, "");
}

TEST(WebCGIApplication, ReadsTheEnvironment) {
  TWebRequest request = CGIApp::RequestFromEnvironment([](const char *name) -> const char * {
    // The map is static because the lookup returns pointers into its strings, which must stay
    // valid after the lambda returns.
    static const std::map<std::string, std::string> env = {
        {"REQUEST_METHOD", "POST"},    {"PATH_INFO", "/soap/I"},
        {"QUERY_STRING", "a=1"},       {"CONTENT_TYPE", "text/xml"},
        {"CONTENT_LENGTH", "12"},      {"HTTP_SOAPACTION", "\"urn:x#M\""},
        {"SCRIPT_NAME", "/cgi-bin/s"}, {"SERVER_NAME", "localhost"},
        {"SERVER_PORT", "8080"},       {"HTTPS", "ON"}};
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
  EXPECT_EQ(request.MethodType(), mtPost);
  EXPECT_EQ(request.PathInfo, "/soap/I");
  EXPECT_EQ(request.Query, "a=1");
  EXPECT_EQ(request.ContentType, "text/xml");
  EXPECT_EQ(request.ContentLength, 12);
  // The quotes around the SOAP action are kept as they were sent.
  EXPECT_EQ(request.SoapAction, "\"urn:x#M\"");
  EXPECT_EQ(request.ScriptName, "/cgi-bin/s");
  EXPECT_EQ(request.ServerName, "localhost");
  EXPECT_EQ(request.ServerPort, "8080");
  EXPECT_TRUE(request.Secure);
}

// "1" counts as on too, but an empty value or a mere beginning such as "o" does not.
TEST(WebCGIApplication, SecureWhenHttpsIsOnInAnyCase) {
  const std::pair<const char *, bool> cases[] = {{"on", true},   {"On", true}, {"1", true},
                                                 {"off", false}, {"", false},  {"o", false}};
  for (const auto &[https, secure] : cases) {
    TWebRequest request = CGIApp::RequestFromEnvironment([&](const char *name) -> const char * {
      // All other variables are null, so this also shows that a request can be built with nearly
      // everything missing.
      return std::string_view(name) == "HTTPS" ? https : nullptr;
    });
    EXPECT_EQ(request.Secure, secure) << https;
  }
}

namespace {

// Answers every request with its method, path and body, or raises.
class TEchoModule : public TWebModule {
public:
  // The echo action is the default and repeats the request body, so a test can tell from the
  // answer exactly how many bytes were taken from the input.
  explicit TEchoModule(TComponent *owner) : TWebModule(owner) {
    AddAction("Echo", "/echo", true)->OnAction.Handler = [](TObject *, TWebRequest &request,
                                                            TWebResponse &response, bool &) {
      response.ContentType = "text/plain";
      response.Content = request.Method + " " + request.PathInfo + " " + request.Content;
    };
    AddAction("Fail", "/fail")->OnAction.Handler = [](TObject *, TWebRequest &, TWebResponse &,
                                                      bool &) {
      // The message mixes code page bytes, a tag and a ready-made entity, so the error page has to
      // both convert and escape it.
      throw Exception("A\xE7\xE3o <b>&amp;</b>");
    };
  }
};

class TFailingModule : public TWebModule {
public:
  // The constructor only sets the handler. The exception comes when the creation event fires,
  // after the object is built.
  explicit TFailingModule(TComponent *owner) : TWebModule(owner) {
    OnCreate.Handler = [](TObject *) { throw Exception("module could not start"); };
  }
};

} // namespace

TEST(WebCGIApplication, ServesOneRequest) {
  TCGIApplication app;
  TEchoModule *reference = nullptr;
  app.Initialize();
  // The CGI application only records the class here and makes the module while serving a request,
  // so the reference is still null.
  app.CreateForm(reference);
  EXPECT_EQ(reference, nullptr);
  // The declared length of 5 decides where the body ends: "hello" is taken and the rest of the
  // input left.
  TCGIOutput out =
      RunCGI(app, {{"REQUEST_METHOD", "POST"}, {"PATH_INFO", "/echo"}, {"CONTENT_LENGTH", "5"}},
             "hello, and more that is not read");
  EXPECT_EQ(out.Headers["Status"], "200 OK");
  EXPECT_EQ(out.Headers["Content-Type"], "text/plain");
  EXPECT_EQ(out.Body, "POST /echo hello");
  EXPECT_NE(app.WebModule(), nullptr);
}

// The length must be a whole decimal number that is not negative and does not overflow, and that
// many bytes must arrive. 8388609 is 8 * 1024 * 1024 + 1. Its body is empty, so answering 413
// instead of 400 shows that the size is judged before any bytes are missed.
TEST(WebCGIApplication, RefusesBadBodies) {
  struct Case {
    const char *length;
    const char *body;
    const char *status;
  } cases[] = {
      {"10", "short", "400 Bad Request"},
      {"-1", "", "400 Bad Request"},
      {"12abc", "", "400 Bad Request"},
      {"99999999999999999999", "", "400 Bad Request"},
      {"8388609", "", "413 Payload Too Large"},
      {"0", "ignored", "200 OK"},
      {"", "ignored", "200 OK"},
  };
  for (const auto &c : cases) {
    // Adds the length to failures reported from inside RunCGI too, where the case is not known.
    SCOPED_TRACE(c.length);
    TCGIApplication app;
    TEchoModule *reference = nullptr;
    app.CreateForm(reference);
    std::istringstream in(c.body);
    TCGIOutput out = RunCGI(
        app, {{"REQUEST_METHOD", "POST"}, {"PATH_INFO", "/echo"}, {"CONTENT_LENGTH", c.length}},
        in);
    EXPECT_EQ(out.Headers["Status"], c.status);
    // A zero or empty length means no body even though the input holds bytes, so the echo ends
    // after the blank that follows the path.
    if (std::string(c.status) == "200 OK") {
      EXPECT_EQ(out.Body, "POST /echo ");
    }
  }
}

TEST(WebCGIApplication, LargeBodyIsNotRead) {
  TCGIApplication app;
  TEchoModule *reference = nullptr;
  app.CreateForm(reference);
  std::istringstream in("abc");
  TCGIOutput out = RunCGI(
      app, {{"REQUEST_METHOD", "POST"}, {"PATH_INFO", "/echo"}, {"CONTENT_LENGTH", "9000000"}}, in);
  EXPECT_EQ(out.Headers["Status"], "413 Payload Too Large");
  // The input still stands at its start: the request was refused by its declared length alone.
  EXPECT_EQ(in.tellg(), 0);
  // The refusal also comes before the module is made, so an oversized request does not run its
  // creation handler.
  EXPECT_EQ(app.WebModule(), nullptr);
}

// The three blocks fail at different stages: in an action's handler, while the module is created,
// and with no module class to create. Each must still give a complete response.
TEST(WebCGIApplication, ExceptionsBecomeStatus500Pages) {
  {
    TCGIApplication app;
    TEchoModule *reference = nullptr;
    app.CreateForm(reference);
    TCGIOutput out = RunCGI(app, {{"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/fail"}});
    EXPECT_EQ(out.Headers["Status"], "500 Internal Server Error");
    EXPECT_EQ(out.Headers["Content-Type"], "text/html; charset=utf-8");
    // 0xE7 becomes the UTF-8 pair C3 A7, as the page's charset promises. The "&" of "&amp;" is
    // escaped again, giving "&amp;amp;", so the reader sees the message exactly as it was raised.
    EXPECT_NE(out.Body.find("<p>A\xC3\xA7\xC3\xA3o &lt;b&gt;&amp;amp;&lt;/b&gt;</p>"),
              std::string::npos)
        << out.Body;
  }
  {
    TCGIApplication app;
    TFailingModule *reference = nullptr;
    // Nothing is raised here, since the module is not made yet; its exception appears as the
    // answer to the request below.
    app.CreateForm(reference);
    TCGIOutput out = RunCGI(app, {{"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/"}});
    EXPECT_EQ(out.Headers["Status"], "500 Internal Server Error");
    EXPECT_NE(out.Body.find("module could not start"), std::string::npos);
  }
  {
    TCGIApplication app; // no web module class recorded
    TCGIOutput out = RunCGI(app, {{"REQUEST_METHOD", "GET"}});
    EXPECT_EQ(out.Headers["Status"], "500 Internal Server Error");
  }
}

namespace {

// A data module whose creation handler looks at its global variable, as a
// module's handler may read the module made just before it.
class TProbeModule : public TDataModule {
public:
  // The creation handler compares this with its own object, so it must be the very variable passed
  // to CreateForm. Like the other static members it outlasts a test, so each test has to set what
  // it relies on.
  static inline TProbeModule *Global = nullptr;
  static inline bool SawItself = false;
  // Goes up in the constructor and down in the destructor, so zero means that no module was
  // leaked.
  static inline int Live = 0;
  static inline bool FailOnCreate = false;
  explicit TProbeModule(TComponent *owner) : TDataModule(owner) {
    ++Live;
    new TComponent(this); // a component of its own, freed with it
    OnCreate.Handler = [this](TObject *sender) {
      // True only if the variable was stored before the event fired and the component made in the
      // constructor is already owned by the module.
      SawItself = Global == this && sender == this && ComponentCount() == 1;
      if (FailOnCreate)
        throw EDatabaseError("no connection");
    };
  }
  ~TProbeModule() override { --Live; }
};

} // namespace

TEST(WebForms, CreateFormStoresTheModuleBeforeItsCreationHandler) {
  {
    TApplication app;
    // Set before CreateForm, because a plain application runs the creation handler inside that
    // call.
    TProbeModule::FailOnCreate = false;
    app.CreateForm(TProbeModule::Global);
    ASSERT_NE(TProbeModule::Global, nullptr);
    EXPECT_TRUE(TProbeModule::SawItself);
    EXPECT_EQ(TProbeModule::Global->Owner(), &app);
    // Only the module counts here; the component it made for itself belongs to the module, not to
    // the application.
    EXPECT_EQ(app.ComponentCount(), 1);
    EXPECT_EQ(TProbeModule::Live, 1);
  }
  EXPECT_EQ(TProbeModule::Live, 0); // the application frees its modules
  // The variable still points to the freed module and would otherwise carry that pointer into
  // later tests.
  TProbeModule::Global = nullptr;
}

// A failed creation is undone completely: the variable is null again, the application owns nothing
// and the module is destroyed, while the exception keeps its type.
TEST(WebForms, ExceptionFromTheCreationHandlerReachesTheCaller) {
  TApplication app;
  TProbeModule::FailOnCreate = true;
  EXPECT_THROW(app.CreateForm(TProbeModule::Global), EDatabaseError);
  // Switched off before the checks so that no later test inherits the failure.
  TProbeModule::FailOnCreate = false;
  EXPECT_EQ(TProbeModule::Global, nullptr);
  EXPECT_EQ(app.ComponentCount(), 0);
  EXPECT_EQ(TProbeModule::Live, 0);
}

TEST(WebForms, DispatchingModuleIsOwnedByTheCGIApplication) {
  TCGIApplication app;
  TEchoModule *reference = nullptr;
  app.CreateForm(reference);
  // The module exists only once a request has been served, so one has to run before its owner can
  // be checked.
  RunCGI(app, {{"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/echo"}});
  ASSERT_NE(app.WebModule(), nullptr);
  EXPECT_EQ(app.WebModule()->Owner(), &app);
}
