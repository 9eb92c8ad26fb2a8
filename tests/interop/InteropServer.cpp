// A small CGI program on the web layer for the interoperability tests: it
// offers a test interface with one string operation and one that raises,
// the WSDL listing and an action with an exact path.
#include "platform/web/CGIApp.h"
#include "platform/web/InvokeRegistry.h"
#include "platform/web/SOAPHTTPDisp.h"
#include "platform/web/WSDLPub.h"

class IInteropTest : public IInvokable {
public:
  virtual std::string Echo(std::string text) = 0;
  virtual std::string Fail(std::string text) = 0;
};

// Text arrives and leaves in code page 1252: the answer carries the byte
// count of what arrived and words of its own outside ASCII.
class TInteropTest : public TInvokableClass, public IInteropTest {
public:
  std::string Echo(std::string text) override {
    return "A\xE7\xE3o: " + text + " (" + std::to_string(text.size()) + ")";
  }
  std::string Fail(std::string text) override { throw Exception("Falha na a\xE7\xE3o: " + text); }
};

class TInteropModule : public TWebModule {
public:
  explicit TInteropModule(TComponent *owner) : TWebModule(owner) {
    AddAction("ReportAction", "/report1", true);
    auto *wsdl = new TWSDLHTMLPublish(this);
    wsdl->WebDispatch.PathInfo = "wsdl*";
    auto *invoker = new THTTPSoapPascalInvoker(this);
    auto *soap = new THTTPSoapDispatcher(this);
    soap->WebDispatch.PathInfo = "soap*";
    soap->Dispatcher = invoker;
  }
};

TInteropModule *InteropModule = nullptr;

int main() {
  InvokeRegistry::RegisterInterface(
      "IInteropTest", "InteropTestIntf", "{7D3C1E52-9A4B-4F0E-8C61-2B5D9E0A7F13}",
      {InvokeRegistry::Method("Echo", &IInteropTest::Echo, {"text"}),
       InvokeRegistry::Method("Fail", &IInteropTest::Fail, {"text"})});
  InvokeRegistry::RegisterInvokableClass<TInteropTest, IInteropTest>("IInteropTest");
  TCGIApplication &application = CGIApp::Application();
  application.Initialize();
  application.CreateForm(InteropModule);
  application.Run();
  return 0;
}
