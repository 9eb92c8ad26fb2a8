// The invokable registry, the SOAP invoker behind its dispatcher and the
// WSDL publisher, with a test interface of string methods.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "platform/web/InvokeRegistry.h"
#include "platform/web/SOAPHTTPDisp.h"
#include "platform/web/WSDLPub.h"

namespace {

// The methods take strings both by value and by const reference, so registering them shows that
// InvokeRegistry::Method accepts either form.
class ITestService : public IInvokable {
public:
  virtual std::string Echo(std::string text) = 0;
  virtual std::string Concat(const std::string &first, const std::string &second) = 0;
  virtual std::string Fail(std::string text) = 0;
};

// The invoker creates an instance of this class for each call. The counters let the tests see from
// outside how many were made and whether they were destroyed.
class TTestService : public TInvokableClass, public ITestService {
public:
  // Goes up in the constructor and down in the destructor, so it is 0 whenever no call is running.
  static inline int Live = 0;
  // Only goes up and is not reset between tests, so a test must compare it with a value taken
  // beforehand.
  static inline int Created = 0;
  TTestService() { ++Live, ++Created; }
  ~TTestService() override { --Live; }
  std::string Echo(std::string text) override { return "[" + text + "]"; }
  std::string Concat(const std::string &first, const std::string &second) override {
    // Live is part of the answer to show the count while the method runs: "1|2|1" means that
    // exactly one instance existed.
    return first + "|" + second + "|" + std::to_string(Live);
  }
  // The exception has to leave the method, since the invoker turns its message into the fault
  // string.
  std::string Fail(std::string text) override { throw Exception("Falhou: " + text); }
};

class WebSoapServer : public ::testing::Test {
protected:
  // The registry is shared by the whole process and refuses a second registration of the same
  // name, so it is cleared before the interface is registered again for each test.
  void SetUp() override {
    InvokeRegistry::Clear();
    InvokeRegistry::RegisterInterface(
        "ITestService", "TestServiceIntf", "{11111111-2222-3333-4444-555555555555}",
        {InvokeRegistry::Method("Echo", &ITestService::Echo, {"text"}),
         InvokeRegistry::Method("Concat", &ITestService::Concat, {"first", "second"}),
         InvokeRegistry::Method("Fail", &ITestService::Fail, {"text"})});
    // Must follow RegisterInterface, because registering a class for an unknown interface raises
    // EInvokeRegistryError.
    InvokeRegistry::RegisterInvokableClass<TTestService, ITestService>("ITestService");
    dispatcher.Dispatcher = &invoker;
    // The pattern has to cover both "/soap" and "/soap/ITestService", as the tests post to either.
    dispatcher.WebDispatch.PathInfo = "soap*";
  }
  void TearDown() override { InvokeRegistry::Clear(); }

  // Sends one request through the dispatcher and returns the response. The content type is checked
  // here for answers and faults alike, so the tests need not repeat it.
  TWebResponse Post(const std::string &body, const std::string &path = "/soap/ITestService") {
    TWebRequest request;
    request.Method = "POST";
    request.PathInfo = path;
    request.Content = body;
    TWebResponse response;
    EXPECT_TRUE(dispatcher.DispatchRequest(request, response));
    EXPECT_EQ(response.ContentType, "text/xml; charset=utf-8");
    return response;
  }

  static std::string CallOf(const std::string &ns, const std::string &method,
                            const std::string &params) {
    // Parameters are inserted as markup, so callers must escape text themselves. Quotes or angle
    // brackets in ns or method would break the envelope.
    return "<?xml version=\"1.0\"?><s:Envelope "
           "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><m:" +
           method + " xmlns:m=\"" + ns + "\">" + params + "</m:" + method +
           "></s:Body></s:Envelope>";
  }

  // The return value, or the fault string prefixed with "fault: ".
  static std::string Answer(const TWebResponse &response) {
    pugi::xml_document doc;
    // parse_ws_pcdata keeps text made of blanks alone, which pugixml drops by default.
    EXPECT_TRUE(
        doc.load_string(response.Content.c_str(), pugi::parse_default | pugi::parse_ws_pcdata))
        << response.Content;
    // The presence of a fault string decides which status is expected: 500 with the code
    // SOAP-ENV:Server for a fault, 200 for a result. A mismatch fails the test that asked for the
    // answer.
    if (pugi::xml_node fault = doc.select_node("//faultstring").node()) {
      EXPECT_EQ(response.StatusCode, 500);
      EXPECT_STREQ(doc.select_node("//faultcode").node().child_value(), "SOAP-ENV:Server");
      return std::string("fault: ") + fault.child_value();
    }
    EXPECT_EQ(response.StatusCode, 200);
    return doc.select_node("//return").node().child_value();
  }

  // Declared before the dispatcher, which holds a pointer to it. Members are destroyed in reverse
  // order, so the invoker outlives that pointer.
  THTTPSoapPascalInvoker invoker{nullptr};
  THTTPSoapDispatcher dispatcher{nullptr};
  // The registry builds this from unit and interface name as "urn:", the unit, a hyphen and the
  // interface. It must match what SetUp registers.
  const std::string ns = "urn:TestServiceIntf-ITestService";
};

} // namespace

TEST_F(WebSoapServer, RegistryDescribesTheInterface) {
  // Interface names are found regardless of case, unlike method names: "concat" finds nothing
  // below.
  const TIntfMetaData *intf = InvokeRegistry::FindInterface("itestservice");
  ASSERT_NE(intf, nullptr);
  EXPECT_EQ(intf->Name, "ITestService");
  EXPECT_EQ(intf->UnitName, "TestServiceIntf");
  EXPECT_EQ(intf->IID, "{11111111-2222-3333-4444-555555555555}");
  EXPECT_EQ(intf->Namespace, ns);
  ASSERT_NE(intf->FindMethod("Concat"), nullptr);
  EXPECT_EQ(intf->FindMethod("Concat")->ParamNames, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(intf->FindMethod("concat"), nullptr);
  EXPECT_EQ(InvokeRegistry::FindInterface("IOther"), nullptr);
}

TEST_F(WebSoapServer, RegistryRefusesBadRegistrations) {
  // SetUp has already registered this name, so a second registration is a duplicate.
  EXPECT_THROW(InvokeRegistry::RegisterInterface("ITestService", "U", "{}", {}),
               EInvokeRegistryError);
  // Names must be plain identifiers. This one has angle brackets, and the unit name in the next
  // check has a hyphen.
  EXPECT_THROW(InvokeRegistry::RegisterInterface("I<x>", "U", "{}", {}), EInvokeRegistryError);
  EXPECT_THROW(InvokeRegistry::RegisterInterface("IX", "U-1", "{}", {}), EInvokeRegistryError);
  // Echo takes one parameter but no name is given. The count of names has to match the method's
  // parameters.
  EXPECT_THROW(InvokeRegistry::Method("Echo", &ITestService::Echo, {}), EInvokeRegistryError);
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument in two.
  EXPECT_THROW((InvokeRegistry::RegisterInvokableClass<TTestService, ITestService>("INone")),
               EInvokeRegistryError);
}

TEST_F(WebSoapServer, AnswersCalls) {
  struct Case {
    const char *name;
    std::string body;
    // Both paths reach the same invoker. The method is looked up by the namespace and name in the
    // body.
    std::string path;
    // Expected text in UTF-8, as Answer returns it. Offsets in error texts count bytes from 0:
    // "<s:Envelope" has 11 bytes, so the error is reported at its last one, 10. Longer rows
    // compute the offset from CallOf and so follow changes to it.
    std::string answer;
  } cases[] = {
      {"interface namespace", CallOf(ns, "Echo", "<text>abc</text>"), "/soap/ITestService",
       "[abc]"},
      {"target namespace", CallOf("http://tempuri.org/", "Echo", "<text>abc</text>"), "/soap",
       "[abc]"},
      {"parameters by name", CallOf(ns, "Concat", "<second>2</second><first>1</first>"), "/soap",
       "1|2|1"},
      {"missing parameter", CallOf(ns, "Concat", "<second>2</second>"), "/soap", "|2|1"},
      {"text outside ASCII", CallOf(ns, "Echo", "<text>N\xC3\xBAmero a\xC3\xA7\xC3\xA3o</text>"),
       "/soap", "[N\xC3\xBAmero a\xC3\xA7\xC3\xA3o]"},
      {"raising method", CallOf(ns, "Fail", "<text>a\xC3\xA7\xC3\xA3o &lt;x&gt;</text>"), "/soap",
       "fault: Falhou: a\xC3\xA7\xC3\xA3o <x>"},
      {"unknown method", CallOf(ns, "Nope", ""), "/soap",
       "fault: No method \"Nope\" is registered in namespace \"" + ns + "\""},
      {"other namespace", CallOf("urn:other", "Echo", "<text>a</text>"), "/soap",
       "fault: No method \"Echo\" is registered in namespace \"urn:other\""},
      {"unqualified method",
       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><Echo/>"
       "</s:Body></s:Envelope>",
       "/soap", "fault: No method \"Echo\" is registered in namespace \"\""},
      {"malformed", "<s:Envelope", "/soap",
       "fault: Malformed XML at offset 10: Error parsing start element tag"},
      {"document type",
       "<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]>" + CallOf(ns, "Echo", "<text>&e;</text>"),
       "/soap", "fault: Document type declarations are not accepted"},
      {"invalid UTF-8", CallOf(ns, "Echo", "<text>\xFF</text>"), "/soap",
       "fault: The request is not valid UTF-8"},
      {"empty request", "", "/soap", "fault: Malformed XML at offset 0: No document element found"},
      {"NUL by reference", CallOf(ns, "Echo", "<text>a&#0;bcdef</text>"), "/soap",
       "fault: Malformed XML at offset " +
           std::to_string(CallOf(ns, "Echo", "<text>a&#0;bcdef</text>").find("&#0;")) +
           ": A reference to a character that XML does not allow"},
      {"text after the call", CallOf(ns, "Echo", "<text>a</text>") + "x", "/soap",
       "fault: Malformed XML at offset " +
           std::to_string(CallOf(ns, "Echo", "<text>a</text>").size()) +
           ": Text outside the document element"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Answer(Post(c.body, c.path)), c.answer);
  }
  // Covers the raising method as well: its instance must be destroyed even though the call ended
  // in an exception.
  EXPECT_EQ(TTestService::Live, 0);
}

TEST_F(WebSoapServer, EachCallGetsANewInstance) {
  int before = TTestService::Created;
  Post(CallOf(ns, "Echo", ""));
  // A call that ends in a fault also gets its own instance, hence the expected increase of two.
  Post(CallOf(ns, "Fail", ""));
  EXPECT_EQ(TTestService::Created, before + 2);
  EXPECT_EQ(TTestService::Live, 0);
}

TEST_F(WebSoapServer, InterfaceWithoutClassIsAFault) {
  // Registers a second interface without a class. The method pointer of ITestService serves only
  // to describe the signature, since no call gets as far as using it.
  InvokeRegistry::RegisterInterface("IBare", "BareIntf", "{}",
                                    {InvokeRegistry::Method("Echo", &ITestService::Echo, {"t"})});
  // Post still uses the path "/soap/ITestService", yet the fault names IBare: the namespace in the
  // body chooses the interface, not the path.
  EXPECT_EQ(Answer(Post(CallOf("urn:BareIntf-IBare", "Echo", ""))),
            "fault: No class implements IBare");
}

TEST_F(WebSoapServer, PublishesTheWSDL) {
  TWSDLHTMLPublish publisher(nullptr);
  publisher.WebDispatch.PathInfo = "wsdl*";
  TWebRequest request;
  request.Method = "GET";
  request.PathInfo = "/wsdl/ITestService";
  request.ServerName = "example.test";
  request.ServerPort = "8080";
  // The script name becomes part of the published address, between the host with its port and
  // "/soap/ITestService".
  request.ScriptName = "/cgi-bin/server.cgi";
  TWebResponse response;
  ASSERT_TRUE(publisher.DispatchRequest(request, response));
  EXPECT_EQ(response.ContentType, "text/xml; charset=utf-8");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(response.Content.c_str())) << response.Content;
  pugi::xml_node defs = doc.child("definitions");
  // The document's own namespace differs from the one in each soap:body, checked below, which is
  // that of the interface. AnswersCalls shows that the invoker accepts calls in both.
  EXPECT_STREQ(defs.attribute("targetNamespace").value(), "http://tempuri.org/");
  EXPECT_STREQ(defs.attribute("xmlns").value(), "http://schemas.xmlsoap.org/wsdl/");
  // Parts must keep the order of the names given at registration, first and then second.
  auto parts = defs.select_nodes("message[@name='ConcatRequest']/part");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_STREQ(parts[0].node().attribute("name").value(), "first");
  EXPECT_STREQ(parts[1].node().attribute("name").value(), "second");
  EXPECT_EQ(defs.select_nodes("portType[@name='ITestService']/operation").size(), 3u);
  pugi::xml_node op = defs.select_node("binding/operation[@name='Echo']").node();
  EXPECT_STREQ(op.child("input").child("soap:body").attribute("namespace").value(), ns.c_str());
  EXPECT_STREQ(op.child("input").child("soap:body").attribute("use").value(), "encoded");
  EXPECT_STREQ(defs.child("binding").child("soap:binding").attribute("style").value(), "rpc");
  EXPECT_STREQ(defs.select_node("service/port/soap:address").node().attribute("location").value(),
               "http://example.test:8080/cgi-bin/server.cgi/soap/ITestService");
}

// The port is left out when it is empty or the default of the scheme, 80 for http and 443 for
// https. Port 443 without a secure connection is therefore written out.
TEST_F(WebSoapServer, ServiceAddressFollowsTheRequest) {
  struct Case {
    bool secure;
    const char *port;
    const char *address;
  } cases[] = {
      {false, "80", "http://h/s.cgi/soap/ITestService"},
      {false, "443", "http://h:443/s.cgi/soap/ITestService"},
      {true, "443", "https://h/s.cgi/soap/ITestService"},
      {true, "8443", "https://h:8443/s.cgi/soap/ITestService"},
      {false, "", "http://h/s.cgi/soap/ITestService"},
  };
  TWebRequest base;
  base.ServerName = std::string("h");
  base.ScriptName = std::string("/s.cgi");
  for (const auto &c : cases) {
    TWebRequest request = base;
    request.Secure = c.secure;
    request.ServerPort = c.port;
    EXPECT_EQ(WSDLPub::ServiceAddress(request, *InvokeRegistry::FindInterface("ITestService")),
              c.address);
  }
}

TEST_F(WebSoapServer, RequestTextIsEscapedInTheDocuments) {
  TWSDLHTMLPublish publisher(nullptr);
  TWebRequest request;
  request.Method = "GET";
  // The quote and bracket would end the attribute that holds the address, and E7 is a code page
  // 1252 byte that must become C3 A7 in UTF-8.
  request.ServerName = "h\"><x a='1'>&\xE7";
  request.ScriptName = "/s<script>alert(1)</script>";
  // The first path gives the WSDL document and the other two, with and without the final slash,
  // the HTML list of interfaces. Both kinds of output contain the request's text.
  for (const char *path : {"/wsdl/ITestService", "/wsdl", "/wsdl/"}) {
    SCOPED_TRACE(path);
    request.PathInfo = path;
    TWebResponse response;
    publisher.DispatchRequest(request, response);
    EXPECT_EQ(response.Content.find("<script>"), std::string::npos);
    EXPECT_EQ(response.Content.find("<x a"), std::string::npos);
    if (std::string(path) == "/wsdl/ITestService") {
      pugi::xml_document doc;
      ASSERT_TRUE(doc.load_string(response.Content.c_str()));
      // Reading the attribute back must give the original characters, which shows that they were
      // escaped and not dropped.
      EXPECT_STREQ(doc.select_node("//soap:address").node().attribute("location").value(),
                   "http://h\"><x a='1'>&\xC3\xA7/s<script>alert(1)</script>/soap/ITestService");
    } else {
      EXPECT_EQ(response.ContentType, "text/html; charset=utf-8");
      EXPECT_NE(response.Content.find("ITestService"), std::string::npos);
      EXPECT_NE(response.Content.find(ns), std::string::npos);
      // The link in the list starts with the script name, so that part has to appear in its
      // escaped form.
      EXPECT_NE(response.Content.find("/s&lt;script&gt;alert(1)&lt;/script&gt;/wsdl/ITestService"),
                std::string::npos);
    }
  }
  // No interface has this name. The 404 page repeats it, and there too it must be escaped.
  request.PathInfo = "/wsdl/I<b>";
  TWebResponse response;
  publisher.DispatchRequest(request, response);
  EXPECT_EQ(response.StatusCode, 404);
  EXPECT_NE(response.Content.find("I&lt;b&gt;"), std::string::npos);
}
