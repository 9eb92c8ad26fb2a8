// Decoding of SOAP request envelopes and the writing of responses and faults.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>

#include "platform/web/SOAPEnvelope.h"

namespace {

// Expected MethodNamespace of most rows below. The markup strings spell the same value out again,
// so a change here has to be made in them too.
const char Ns[] = "urn:TestIntf-ITest";

// An envelope whose body holds the given markup, with the usual prefixes bound.
std::string Envelope(const std::string &body, const std::string &extra = "") {
  // The body goes in verbatim, without escaping, so a case can pass broken markup, raw control
  // bytes or invalid UTF-8 and have it reach the parser unchanged.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"" +
         extra + "><SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Envelope, Body and Echo make three elements, and the four declarations of Envelope plus the one
// of NS1 make five attributes. RequestBeyondTheNodeLimitIsRefused counts on this sum of eight.
std::string Call(const std::string &params) {
  return Envelope("<NS1:Echo xmlns:NS1=\"urn:TestIntf-ITest\">" + params + "</NS1:Echo>");
}

} // namespace

// Every row must yield the same kind of result however the sender wrote the call. Absent, empty
// and nil parameters all read as an empty string and raise nothing.
TEST(WebSoapEnvelope, DecodesCallsOfEveryShape) {
  // In "multiref before the call" the value takes two hops, from #r1 to r2 and its "abc", and the
  // elements with an id ahead of Echo are not taken for the call. In "root marks the call" the
  // first element has no id, so only the root attribute makes Echo the method.
  struct Case {
    const char *name;
    // Request bytes in UTF-8. String pieces are split or joined so that a hex escape ends where it
    // should; a following hex digit would be read as part of it.
    std::string body;
    std::string ns;
    std::string method;
    // Expected bytes are in code page 1252, not UTF-8: &#231;, &#xE3; and &#8364; become E7, E3
    // and 80. Characters that XML allows but the code page lacks, such as U+2603 or U+10FFFF,
    // become one "?" each.
    std::string text; // value of parameter "text"
  } cases[] = {
      {"typed 2001", Call("<text xsi:type=\"xsd:string\">abc</text>"), Ns, "Echo", "abc"},
      {"type of 1999",
       Envelope("<m:Echo xmlns:m=\"urn:TestIntf-ITest\" "
                "xmlns:x9=\"http://www.w3.org/1999/XMLSchema-instance\" "
                "xmlns:s9=\"http://www.w3.org/1999/XMLSchema\"><text x9:type=\"s9:string\">"
                "abc</text></m:Echo>"),
       Ns, "Echo", "abc"},
      {"untyped", Call("<text>abc</text>"), Ns, "Echo", "abc"},
      {"other prefixes",
       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header/><s:Body>"
       "<tns:Echo xmlns:tns=\"urn:TestIntf-ITest\"><tns:text>abc</tns:text></tns:Echo>"
       "</s:Body></s:Envelope>",
       Ns, "Echo", "abc"},
      {"default namespaces",
       "<Envelope xmlns=\"http://schemas.xmlsoap.org/soap/envelope/\"><Body>"
       "<Echo xmlns=\"urn:TestIntf-ITest\"><text>abc</text></Echo></Body></Envelope>",
       Ns, "Echo", "abc"},
      {"target namespace",
       Envelope("<t:Echo xmlns:t=\"http://tempuri.org/\"><text>abc</text></t:Echo>"),
       "http://tempuri.org/", "Echo", "abc"},
      {"multiref",
       Envelope("<NS1:Echo xmlns:NS1=\"urn:TestIntf-ITest\"><text href=\"#1\"/></NS1:Echo>"
                "<NS2:string id=\"1\" SOAP-ENC:root=\"0\" xmlns:NS2=\"x\">abc</NS2:string>"),
       Ns, "Echo", "abc"},
      {"multiref before the call",
       Envelope("<v id=\"r2\">abc</v><v id=\"r1\" href=\"#r2\"/>"
                "<NS1:Echo xmlns:NS1=\"urn:TestIntf-ITest\"><text href=\"#r1\"/></NS1:Echo>"),
       Ns, "Echo", "abc"},
      {"root marks the call",
       Envelope("<x:Other xmlns:x=\"urn:y\"/><NS1:Echo xmlns:NS1=\"urn:TestIntf-ITest\" "
                "SOAP-ENC:root=\"1\"><text>abc</text></NS1:Echo>"),
       Ns, "Echo", "abc"},
      {"cdata", Call("<text><![CDATA[<a&b>]]></text>"), Ns, "Echo", "<a&b>"},
      {"text and cdata mixed", Call("<text>a<![CDATA[&]]>b</text>"), Ns, "Echo", "a&b"},
      {"entities", Call("<text>&lt;&amp;&gt;&quot;&apos;</text>"), Ns, "Echo", "<&>\"'"},
      {"character references", Call("<text>&#231;&#xE3;&#8364;</text>"), Ns, "Echo",
       "\xE7\xE3\x80"},
      {"UTF-8 into code page 1252", Call("<text>N\xC3\xBAmero a\xC3\xA7\xC3\xA3o</text>"), Ns,
       "Echo", "N\xFAmero a\xE7\xE3o"},
      {"beyond code page 1252", Call("<text>\xE2\x98\x83</text>"), Ns, "Echo", "?"},
      {"blanks kept", Call("<text>  a \n b  </text>"), Ns, "Echo", "  a \n b  "},
      {"carriage return by reference", Call("<text>a&#13;b</text>"), Ns, "Echo", "a\rb"},
      {"missing parameter", Call("<other>x</other>"), Ns, "Echo", ""},
      {"empty parameter", Call("<text/>"), Ns, "Echo", ""},
      {"nil", Call("<text xsi:nil=\"true\">ignored</text>"), Ns, "Echo", ""},
      {"first of two", Call("<text>a</text><text>b</text>"), Ns, "Echo", "a"},
      {"comments and instructions", Call("<!--c--><text>a<!--c-->b<?pi x?></text>"), Ns, "Echo",
       "ab"},
      {"unknown entity not expanded", Call("<text>&foo;</text>"), Ns, "Echo", "&foo;"},
      {"references at the edges of XML", Call("<text>&#9;&#xD7FF;&#xE000;&#x10FFFF;</text>"), Ns,
       "Echo", "\t???"},
      {"not a reference without its semicolon", Call("<text>&#0</text>"), Ns, "Echo", "&#0"},
      {"markup and blanks around the root",
       "\xEF\xBB\xBF" + Call("<text>a</text>") + "\r\n<?pi x?><!--d-->\t\n", Ns, "Echo", "a"},
      {"comment before the root",
       "\n<!--c-->\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
       "<t:Echo xmlns:t=\"urn:TestIntf-ITest\"><text>a</text></t:Echo></s:Body></s:Envelope>",
       Ns, "Echo", "a"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TSOAPCall call;
    // A row that throws ends the whole test here, since the fields compared below would mean
    // nothing. Later rows are then not run.
    ASSERT_NO_THROW(call = SOAPEnvelope::ParseRequest(c.body));
    EXPECT_EQ(call.MethodNamespace, c.ns);
    EXPECT_EQ(call.MethodName, c.method);
    // ParamValue returns the first parameter of that name, so the row with two "text" elements
    // expects "a".
    EXPECT_EQ(call.ParamValue("text"), c.text);
  }
}

// Each row must raise ESOAPFormatError. Another exception type is not caught in the loop and fails
// the test as a whole.
TEST(WebSoapEnvelope, RefusesWhatIsNotAnEnvelopeOfOneCall) {
  struct Case {
    const char *name;
    // Character checks cover the whole document and not just the parameter that is read, which is
    // why rows place bad references in an attribute and in another element. In "reference into a
    // value" the id exists, but on a child of v and not directly under Body, so it does not count
    // as a target.
    std::string body;
    // A fragment is enough because the full text can carry an offset, as in "Malformed XML at
    // offset 0: No document element found".
    const char *message; // part of the error text
  } cases[] = {
      {"empty", "", "Malformed XML"},
      {"blanks", "  \n", "Malformed XML"},
      {"not XML", "hello", "Malformed XML"},
      {"unclosed", Call("<text>abc"), "Malformed XML"},
      {"mismatched end", Call("<text>abc</txt>"), "Malformed XML"},
      {"invalid UTF-8", Call("<text>\xC3\x28</text>"), "not valid UTF-8"},
      {"truncated UTF-8", Call("<text>\xE2\x82</text>"), "not valid UTF-8"},
      {"control character", Call("<text>a\x01b</text>"), "control character"},
      {"overlong UTF-8", Call("<text>\xC0\xAF</text>"), "not valid UTF-8"},
      {"NUL by reference", Call("<text>a&#0;bcdef</text>"), "reference to a character"},
      {"control character by reference", Call("<text>&#1;</text>"), "reference to a character"},
      {"surrogate by reference", Call("<text>&#xD800;</text>"), "reference to a character"},
      {"non-character by reference", Call("<text>&#xFFFE;</text>"), "reference to a character"},
      {"beyond Unicode by reference", Call("<text>&#x110000;</text>"), "reference to a character"},
      {"reference that wraps", Call("<text>&#4294967297;</text>"), "reference to a character"},
      {"reference in an attribute", Call("<text a=\"x&#0;\">b</text>"), "reference to a character"},
      {"reference in another element", Call("<text>a</text><other>&#x1F;</other>"),
       "reference to a character"},
      {"non-character", Call("<text>\xEF\xBF\xBF</text>"), "character that XML does not allow"},
      {"text before the root", "junk" + Call("<text>a</text>"), "Text outside"},
      {"text after the root", Call("<text>a</text>") + "tail", "Text outside"},
      {"reference after the root", Call("<text>a</text>") + "&#65;", "Text outside"},
      {"CDATA before the root", "<![CDATA[x]]>" + Call("<text>a</text>"), "Text outside"},
      {"internal entity",
       "<!DOCTYPE e [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>" +
           Call("<text>&b;</text>"),
       "Document type"},
      {"external entity", "<!DOCTYPE e SYSTEM \"file:///etc/passwd\">" + Call("<text>x</text>"),
       "Document type"},
      {"SOAP 1.2",
       "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body>"
       "<m:Echo xmlns:m=\"urn:TestIntf-ITest\"/></e:Body></e:Envelope>",
       "not a SOAP 1.1 envelope"},
      {"no envelope", "<Echo xmlns=\"urn:TestIntf-ITest\"/>", "not a SOAP 1.1 envelope"},
      {"no body",
       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header/></s:Envelope>",
       "no body"},
      {"empty body", Envelope(""), "no method element"},
      {"only multirefs", Envelope("<v id=\"1\">x</v>"), "no method element"},
      {"two roots", Call("") + "<x/>", "more than one"},
      {"unbound prefix", Envelope("<q:Echo><text/></q:Echo>"), "prefix \"q\""},
      {"structured value", Call("<text><a>1</a></text>"), "not a string"},
      {"dangling reference", Call("<text href=\"#9\"/>"), "Unresolved reference"},
      {"outside reference", Call("<text href=\"http://host/x\"/>"), "Unresolved reference"},
      {"reference into a value",
       Envelope("<NS1:Echo xmlns:NS1=\"urn:TestIntf-ITest\"><text href=\"#in\"/></NS1:Echo>"
                "<v id=\"out\"><w id=\"in\">x</w></v>"),
       "Unresolved reference"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    try {
      SOAPEnvelope::ParseRequest(c.body);
      // Reached only if the parser raised nothing. The failure is not fatal, so the remaining rows
      // still run.
      ADD_FAILURE() << "accepted";
    } catch (const ESOAPFormatError &e) {
      EXPECT_NE(e.Message.find(c.message), std::string::npos) << e.Message;
    }
  }
}

TEST(WebSoapEnvelope, ReferenceLoopInTheCallIsRefused) {
  // The chain runs text to a, a to b and b back to a. Both ids exist, so this is not an unresolved
  // reference, and following it without a check would not end.
  std::string body = Envelope("<NS1:Echo xmlns:NS1=\"urn:TestIntf-ITest\"><text href=\"#a\"/>"
                              "</NS1:Echo><v id=\"a\" href=\"#b\"/><v id=\"b\" href=\"#a\"/>");
  // EXPECT_THROW looks at the type alone and swallows the exception, so the message has to be
  // checked inside the statement.
  EXPECT_THROW(
      {
        try {
          SOAPEnvelope::ParseRequest(body);
        } catch (const ESOAPFormatError &e) {
          EXPECT_NE(e.Message.find("loop"), std::string::npos) << e.Message;
          // Without the rethrow the outer macro would see no exception and report a failure.
          throw;
        }
      },
      ESOAPFormatError);
}

// Parsing or walking the tree with one stack frame per level would need 100000 frames here. The
// nesting sits in a multiref that no parameter points to, because a parameter with child elements
// is refused as "not a string".
TEST(WebSoapEnvelope, DeepNestingIsNoCrash) {
  std::string deep;
  for (int i = 0; i < 100000; ++i)
    deep += "<a>";
  for (int i = 0; i < 100000; ++i)
    deep += "</a>";
  // The request has 100011 elements and attributes: the 100000 nested ones, five other elements
  // and six attributes. MaxRequestNodes must stay at or above that, or this call is refused for
  // its size instead.
  TSOAPCall call = SOAPEnvelope::ParseRequest(
      Envelope("<NS1:Echo xmlns:NS1=\"urn:TestIntf-ITest\"><text>a</text></NS1:Echo><v id=\"x\">" +
               deep + "</v>"));
  EXPECT_EQ(call.MethodName, "Echo");
}

TEST(WebSoapEnvelope, RequestBeyondTheNodeLimitIsRefused) {
  // The envelope, its body and the call bring three elements and five attributes.
  const size_t fixed = 8;
  // Fills the request to exactly MaxRequestNodes, which must still be accepted; the loop further
  // down goes one over and must be refused.
  std::string params;
  for (size_t i = fixed; i < SOAPEnvelope::MaxRequestNodes; ++i)
    params += "<p/>";
  TSOAPCall call = SOAPEnvelope::ParseRequest(Call(params));
  EXPECT_EQ(call.Params.size(), SOAPEnvelope::MaxRequestNodes - fixed);
  // One element more, or one element in place of another with an attribute.
  for (const std::string &more : {params + "<p/>", params.substr(4) + "<text a=\"1\"/>"}) {
    // The second variant drops one "<p/>", which is four characters long, and adds an element with
    // an attribute. That is one node less and two more, so it passes the limit only if attributes
    // are counted as well.
    try {
      SOAPEnvelope::ParseRequest(Call(more));
      // The last 16 characters tell the two variants apart without printing the huge request.
      ADD_FAILURE() << "accepted with " << more.substr(more.size() - 16);
    } catch (const ESOAPFormatError &e) {
      EXPECT_EQ(e.Message, "The request holds more than " +
                               std::to_string(SOAPEnvelope::MaxRequestNodes) +
                               " elements and attributes");
    }
  }
}

// Declarations and parameters that each look a prefix up: decoding four times
// as many takes about four times as long, not sixteen.
TEST(WebSoapEnvelope, NamespaceLookUpsTakeLinearTime) {
  // Prefix x is declared after n others, and each of the n parameters uses it. Scanning the
  // declarations one by one for every parameter would cost about n times n steps: 25 million for
  // 5000, but 400 million for 20000.
  auto body = [](int n) {
    std::string xml =
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"";
    for (int i = 0; i < n; ++i)
      xml += " xmlns:a" + std::to_string(i) + "=\"u\"";
    xml += " xmlns:x=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>"
           "<m:Echo xmlns:m=\"urn:TestIntf-ITest\">";
    // The value "0" means not nil, so the prefix must be resolved and the text "v" still kept.
    for (int i = 0; i < n; ++i)
      xml += "<text x:nil=\"0\">v</text>";
    return xml + "</m:Echo></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  };
  // The best of three runs, so that a busy machine does not decide.
  auto seconds = [](const std::string &xml) {
    // Larger than a real run takes, so the first measurement replaces it.
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      // A steady clock is not moved by changes to the system time, which could otherwise give a
      // negative or inflated duration.
      auto start = std::chrono::steady_clock::now();
      TSOAPCall call = SOAPEnvelope::ParseRequest(xml);
      std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      // Makes sure that the timed run really decoded the parameters.
      EXPECT_EQ(call.ParamValue("text"), "v");
      best = std::min(best, took.count());
    }
    return best;
  };
  double small = seconds(body(5000));
  double large = seconds(body(20000));
  // Linear work gives a ratio near 4 and quadratic work one near 16. The bound of 8 lies a factor
  // of two from both, which leaves room for noise.
  EXPECT_LT(large, 8 * small) << small << " s for 5000, " << large << " s for 20000";
}

TEST(WebSoapEnvelope, ResponseIsTheRpcEncodedAnswer) {
  // The input is in code page 1252. FA must come out as the UTF-8 pair C3 BA, and 01, which XML
  // cannot carry even as a reference, as "?".
  std::string xml = SOAPEnvelope::ResponseEnvelope(Ns, "Echo", "N\xFAmero <&> a\rb\x01");
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
            " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
            " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
            " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
            "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
            "<NS1:EchoResponse xmlns:NS1=\"urn:TestIntf-ITest\">"
            "<return xsi:type=\"xsd:string\">N\xC3\xBAmero &lt;&amp;&gt; a&#13;b?</return>"
            "</NS1:EchoResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  // The carriage return survives only because it was written as &#13;. A parser turns a raw one
  // into a line feed.
  EXPECT_STREQ(doc.select_node("//return").node().child_value(), "N\xC3\xBAmero <&> a\rb?");
}

TEST(WebSoapEnvelope, FaultCarriesTheMessage) {
  std::string xml = SOAPEnvelope::FaultEnvelope("Falha na a\xE7\xE3o <x> & \"y\"");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  // pugixml does not resolve namespaces, so elements are found by their literal prefixed names.
  // Another prefix in the output would break this look-up even if the XML meant the same.
  pugi::xml_node fault =
      doc.child("SOAP-ENV:Envelope").child("SOAP-ENV:Body").child("SOAP-ENV:Fault");
  EXPECT_STREQ(fault.child_value("faultcode"), "SOAP-ENV:Server");
  EXPECT_STREQ(fault.child_value("faultstring"), "Falha na a\xC3\xA7\xC3\xA3o <x> & \"y\"");
}

TEST(WebSoapEnvelope, EscapedTextReadsBackUnchanged) {
  // Holds the characters that change on reading when written raw: a tab or line break in an
  // attribute becomes a blank, and a carriage return in text becomes a line feed.
  std::string text = "a\tb\nc\rd\"e'f<g>&h";
  // The flag true selects escaping for an attribute value, and the plain call escapes element
  // text.
  std::string xml = "<r a=\"" + SOAPEnvelope::XmlEscape(text, true) + "\">" +
                    SOAPEnvelope::XmlEscape(text) + "</r>";
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata));
  EXPECT_EQ(doc.child("r").child_value(), text);
  EXPECT_EQ(std::string(doc.child("r").attribute("a").value()), text);
}

// A copy for each reference would take 20000 times 100000 characters, about 2 GB. The test holds
// the decoder to storing the shared text once.
TEST(WebSoapEnvelope, SharedMultirefIsDecodedOnce) {
  std::string params;
  for (int i = 0; i < 20000; ++i)
    params += "<text href=\"#big\"/>";
  std::string body = Envelope("<NS1:Echo xmlns:NS1=\"urn:TestIntf-ITest\">" + params +
                              "</NS1:Echo><v id=\"big\">" + std::string(100000, 'x') + "</v>");
  TSOAPCall call = SOAPEnvelope::ParseRequest(body);
  EXPECT_EQ(call.Params.size(), 20000u);
  // Params has one entry per element, while Values has one per distinct decoded text. The
  // parameters therefore share an entry, and ParamValue has to look it up there.
  EXPECT_EQ(call.Values.size(), 1u);
  EXPECT_EQ(call.ParamValue("text").size(), 100000u);
}
