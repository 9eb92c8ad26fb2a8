// WSDL documents and the HTML list of interfaces.
#include "platform/web/WSDLPub.h"

#include "platform/system/Text1252.h"
#include "platform/web/SOAPEnvelope.h"

namespace {

// Request text is code page 1252; into XML it goes as escaped UTF-8.
std::string Attr(std::string_view text) {
  return SOAPEnvelope::XmlEscape(Text1252::ToUtf8(text), true);
}

} // namespace

const TClassInfo &TWSDLHTMLPublish::StaticClass() {
  static const TClassInfo info = TClassBuilder<TWSDLHTMLPublish>("TWSDLHTMLPublish").Build();
  return info;
}

namespace WSDLPub {

std::string ServiceAddress(const TWebRequest &request, const TIntfMetaData &intf) {
  std::string scheme = request.Secure ? "https" : "http";
  std::string address = scheme + "://" + request.ServerName;
  if (!request.ServerPort.empty() &&
      request.ServerPort != (request.Secure ? std::string("443") : std::string("80")))
    address += ":" + request.ServerPort;
  return address + request.ScriptName + "/soap/" + intf.Name;
}

std::string InterfaceWSDL(const TIntfMetaData &intf, std::string_view targetNamespace,
                          std::string_view address) {
  const std::string &name = intf.Name; // checked as an XML name when registered
  std::string tns = Attr(targetNamespace);
  std::string ns = Attr(intf.Namespace);
  std::string body = "<soap:body use=\"encoded\" "
                     "encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" namespace=\"" +
                     ns + "\"/>";
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  out += "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\""
         " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\""
         " xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\""
         " xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\""
         " name=\"" +
         name + "Service\" targetNamespace=\"" + tns + "\" xmlns:tns=\"" + tns + "\">\n";
  for (const auto &m : intf.Methods) {
    out += "  <message name=\"" + m.Name + "Request\">\n";
    for (const auto &p : m.ParamNames)
      out += "    <part name=\"" + p + "\" type=\"xs:string\"/>\n";
    out += "  </message>\n";
    out += "  <message name=\"" + m.Name + "Response\">\n";
    out += "    <part name=\"return\" type=\"xs:string\"/>\n";
    out += "  </message>\n";
  }
  out += "  <portType name=\"" + name + "\">\n";
  for (const auto &m : intf.Methods) {
    out += "    <operation name=\"" + m.Name + "\">\n";
    out += "      <input message=\"tns:" + m.Name + "Request\"/>\n";
    out += "      <output message=\"tns:" + m.Name + "Response\"/>\n";
    out += "    </operation>\n";
  }
  out += "  </portType>\n";
  out += "  <binding name=\"" + name + "Binding\" type=\"tns:" + name + "\">\n";
  out += "    <soap:binding style=\"rpc\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>\n";
  for (const auto &m : intf.Methods) {
    out += "    <operation name=\"" + m.Name + "\">\n";
    out += "      <soap:operation soapAction=\"" + ns + "#" + m.Name + "\" style=\"rpc\"/>\n";
    out += "      <input>" + body + "</input>\n";
    out += "      <output>" + body + "</output>\n";
    out += "    </operation>\n";
  }
  out += "  </binding>\n";
  out += "  <service name=\"" + name + "Service\">\n";
  out += "    <port name=\"" + name + "Port\" binding=\"tns:" + name + "Binding\">\n";
  out += "      <soap:address location=\"" + Attr(address) + "\"/>\n";
  out += "    </port>\n";
  out += "  </service>\n";
  out += "</definitions>\n";
  return out;
}

std::string InterfaceList(const TWebRequest &request) {
  std::string out = "<html><head><meta charset=\"utf-8\"><title>Web services</title></head>"
                    "<body><h1>Registered interfaces</h1><table border=\"1\">"
                    "<tr><th>Interface</th><th>GUID</th><th>Namespace</th><th>Methods</th>"
                    "<th>WSDL</th></tr>";
  for (const auto &intf : InvokeRegistry::Interfaces()) {
    out += "<tr><td>" + HTTPApp::HtmlEscape(intf.Name) + "</td><td>" +
           HTTPApp::HtmlEscape(intf.IID) + "</td><td>" + HTTPApp::HtmlEscape(intf.Namespace) +
           "</td><td>";
    for (size_t i = 0; i < intf.Methods.size(); ++i)
      out += (i ? ", " : "") + HTTPApp::HtmlEscape(intf.Methods[i].Name);
    out += "</td><td><a href=\"" + HTTPApp::HtmlEscape(request.ScriptName + "/wsdl/" + intf.Name) +
           "\">WSDL</a></td></tr>";
  }
  out += "</table></body></html>";
  return out;
}

} // namespace WSDLPub

bool TWSDLHTMLPublish::DispatchRequest(TWebRequest &request, TWebResponse &response) {
  std::string_view name = HTTPApp::SecondPathSegment(request.PathInfo);
  if (name.empty()) {
    response.ContentType = "text/html; charset=utf-8";
    response.Content = WSDLPub::InterfaceList(request);
    return true;
  }
  const TIntfMetaData *intf = InvokeRegistry::FindInterface(name);
  if (!intf) {
    HTTPApp::ErrorPage(response, 404, "No interface named \"" + std::string(name) + "\"");
    return true;
  }
  response.ContentType = "text/xml; charset=utf-8";
  response.Content =
      WSDLPub::InterfaceWSDL(*intf, TargetNamespace, WSDLPub::ServiceAddress(request, *intf));
  return true;
}
