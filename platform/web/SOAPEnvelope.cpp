// Decoding of SOAP 1.1 rpc/encoded calls with pugixml, and the writing of
// response and fault envelopes.
#include "platform/web/SOAPEnvelope.h"

#include <pugixml.hpp>

#include <span>
#include <unordered_map>

#include "platform/system/Text1252.h"

std::string TSOAPCall::ParamValue(std::string_view name) const {
  for (const auto &p : Params)
    if (p.Name == name)
      return Values[p.Value];
  return {};
}

namespace SOAPEnvelope {
namespace {

// Schema years whose instance namespace a client may use for xsi:nil.
constexpr std::string_view kInstanceNamespaces[] = {"http://www.w3.org/2001/XMLSchema-instance",
                                                    "http://www.w3.org/2000/10/XMLSchema-instance",
                                                    "http://www.w3.org/1999/XMLSchema-instance"};
constexpr std::string_view kEncodingNamespaces[] = {EncodingNamespace};

// A multiref value may point on to another; a longer chain is a loop.
constexpr int kMaxReferenceHops = 16;

std::string_view PrefixOf(std::string_view name) {
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

std::string_view LocalOf(std::string_view name) {
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The namespace bound to a prefix in the scope of an element.
std::string NamespaceOfPrefix(pugi::xml_node node, std::string_view prefix) {
  std::string attr = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
  for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent())
    if (pugi::xml_attribute a = n.attribute(attr.c_str()))
      return a.value();
  if (prefix.empty())
    return {};
  if (prefix == "xml")
    return "http://www.w3.org/XML/1998/namespace";
  throw ESOAPFormatError("Namespace prefix \"" + Text1252::FromUtf8(prefix) + "\" is not declared");
}

std::string NamespaceOf(pugi::xml_node element) {
  return NamespaceOfPrefix(element, PrefixOf(element.name()));
}

bool IsElement(pugi::xml_node node, std::string_view ns, std::string_view local) {
  return node.type() == pugi::node_element && LocalOf(node.name()) == local &&
         NamespaceOf(node) == ns;
}

// An attribute by local name whose prefix is bound to one of the namespaces.
pugi::xml_attribute QualifiedAttribute(pugi::xml_node node, std::string_view local,
                                       std::span<const std::string_view> namespaces) {
  for (pugi::xml_attribute a : node.attributes()) {
    std::string_view name = a.name();
    std::string_view prefix = PrefixOf(name);
    if (prefix.empty() || prefix == "xmlns" || LocalOf(name) != local)
      continue;
    std::string ns = NamespaceOfPrefix(node, prefix);
    for (std::string_view candidate : namespaces)
      if (ns == candidate)
        return a;
  }
  return {};
}

// The root must be the only element, with nothing but markup around it, and
// no document type declaration may come with it.
pugi::xml_node DocumentElement(const pugi::xml_document &doc) {
  pugi::xml_node root;
  for (pugi::xml_node n : doc.children()) {
    switch (n.type()) {
    case pugi::node_doctype: throw ESOAPFormatError("Document type declarations are not accepted");
    case pugi::node_element:
      if (root)
        throw ESOAPFormatError("The request holds more than one document element");
      root = n;
      break;
    case pugi::node_pcdata:
    case pugi::node_cdata:
      if (std::string_view(n.value()).find_first_not_of(" \t\r\n") != std::string_view::npos)
        throw ESOAPFormatError("Text outside the document element");
      break;
    default: break;
    }
  }
  if (!root)
    throw ESOAPFormatError("The request holds no XML document");
  return root;
}

// Multiref values are independent elements of the body, each with an id.
// Only those are looked up, so that a reference never leads deep into the
// document, where every namespace look-up would climb a long way back up.
std::unordered_map<std::string, pugi::xml_node> CollectIds(pugi::xml_node body) {
  std::unordered_map<std::string, pugi::xml_node> ids;
  for (pugi::xml_node n : body.children())
    if (n.type() == pugi::node_element)
      if (pugi::xml_attribute id = n.attribute("id"))
        ids.emplace(id.value(), n);
  return ids;
}

pugi::xml_node MethodElement(pugi::xml_node body) {
  pugi::xml_node first;
  for (pugi::xml_node n : body.children()) {
    if (n.type() != pugi::node_element)
      continue;
    pugi::xml_attribute root = QualifiedAttribute(n, "root", kEncodingNamespaces);
    if (root && std::string_view(root.value()) == "1")
      return n;
    if (!first && !(root && std::string_view(root.value()) == "0") && !n.attribute("id"))
      first = n;
  }
  if (!first)
    throw ESOAPFormatError("The SOAP body holds no method element");
  return first;
}

// The string an element holds: empty when nil, else its text and CDATA.
std::string ValueText(pugi::xml_node param, pugi::xml_node value) {
  pugi::xml_attribute nil = QualifiedAttribute(value, "nil", kInstanceNamespaces);
  if (nil && (std::string_view(nil.value()) == "true" || std::string_view(nil.value()) == "1"))
    return {};
  std::string text;
  for (pugi::xml_node n : value.children()) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
      text += n.value();
    else if (n.type() == pugi::node_element)
      throw ESOAPFormatError("Parameter \"" + Text1252::FromUtf8(LocalOf(param.name())) +
                             "\" is not a string");
  }
  return Text1252::FromUtf8(text);
}

// The values of a call decoded so far, by element.
using TDecodedValues = std::unordered_map<const void *, size_t>;

// The index in call.Values of a parameter's value, decoded once per element.
size_t ParamValueIndex(TSOAPCall &call, pugi::xml_node param,
                       const std::unordered_map<std::string, pugi::xml_node> &ids,
                       TDecodedValues &decoded) {
  pugi::xml_node value = param;
  for (int hops = 0;; ++hops) {
    pugi::xml_attribute href = value.attribute("href");
    if (!href)
      break;
    if (hops == kMaxReferenceHops)
      throw ESOAPFormatError("Multiref values refer to each other in a loop");
    std::string_view target = href.value();
    auto it =
        target.empty() || target[0] != '#' ? ids.end() : ids.find(std::string(target.substr(1)));
    if (it == ids.end())
      throw ESOAPFormatError("Unresolved reference \"" + Text1252::FromUtf8(target) + "\"");
    value = it->second;
  }
  auto known = decoded.find(value.internal_object());
  if (known != decoded.end())
    return known->second;
  call.Values.push_back(ValueText(param, value));
  decoded.emplace(value.internal_object(), call.Values.size() - 1);
  return call.Values.size() - 1;
}

constexpr char kEnvelopeOpen[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">";
constexpr char kEnvelopeClose[] = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

} // namespace

TSOAPCall ParseRequest(std::string_view body) {
  if (!Text1252::IsValidUtf8(body))
    throw ESOAPFormatError("The request is not valid UTF-8");
  // pugixml lets these through, but no XML 1.0 document may hold them.
  for (char c : body)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
      throw ESOAPFormatError("The request holds a control character that XML does not allow");
  pugi::xml_document doc;
  constexpr unsigned kFlags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                              pugi::parse_wconv_attribute | pugi::parse_ws_pcdata |
                              pugi::parse_doctype | pugi::parse_declaration;
  pugi::xml_parse_result parsed =
      doc.load_buffer(body.data(), body.size(), kFlags, pugi::encoding_utf8);
  if (!parsed)
    throw ESOAPFormatError(std::string("Malformed XML at offset ") + std::to_string(parsed.offset) +
                           ": " + parsed.description());
  pugi::xml_node envelope = DocumentElement(doc);
  if (!IsElement(envelope, EnvelopeNamespace, "Envelope"))
    throw ESOAPFormatError("The request is not a SOAP 1.1 envelope");
  pugi::xml_node body_element;
  for (pugi::xml_node n : envelope.children())
    if (IsElement(n, EnvelopeNamespace, "Body")) {
      body_element = n;
      break;
    }
  if (!body_element)
    throw ESOAPFormatError("The SOAP envelope has no body");

  pugi::xml_node method = MethodElement(body_element);
  TSOAPCall call;
  call.MethodNamespace = NamespaceOf(method);
  call.MethodName = LocalOf(method.name());
  auto ids = CollectIds(body_element);
  TDecodedValues decoded;
  for (pugi::xml_node n : method.children())
    if (n.type() == pugi::node_element)
      call.Params.push_back(
          {std::string(LocalOf(n.name())), ParamValueIndex(call, n, ids, decoded)});
  return call;
}

std::string XmlEscape(std::string_view utf8, bool attribute) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '\r': out += "&#13;"; break;
    case '"': out += attribute ? "&quot;" : "\""; break;
    case '\t': out += attribute ? "&#9;" : "\t"; break;
    case '\n': out += attribute ? "&#10;" : "\n"; break;
    default: out += u < 0x20 ? '?' : c; break;
    }
  }
  return out;
}

std::string ResponseEnvelope(std::string_view methodNamespace, std::string_view methodName,
                             std::string_view result) {
  std::string element = "NS1:" + std::string(methodName) + "Response";
  std::string out = kEnvelopeOpen;
  out += "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
  out += "<" + element + " xmlns:NS1=\"" + XmlEscape(methodNamespace, true) + "\">";
  out += "<return xsi:type=\"xsd:string\">" + XmlEscape(Text1252::ToUtf8(result)) + "</return>";
  out += "</" + element + ">";
  out += kEnvelopeClose;
  return out;
}

std::string FaultEnvelope(std::string_view message) {
  std::string out = kEnvelopeOpen;
  out += "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>";
  out += XmlEscape(Text1252::ToUtf8(message));
  out += "</faultstring></SOAP-ENV:Fault>";
  out += kEnvelopeClose;
  return out;
}

} // namespace SOAPEnvelope
