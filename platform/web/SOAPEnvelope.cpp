// Decoding of SOAP 1.1 rpc/encoded calls with pugixml, and the writing of
// response and fault envelopes.
#include "platform/web/SOAPEnvelope.h"

#include <pugixml.hpp>

#include <span>
#include <unordered_map>

#include "platform/system/Text1252.h"
#include "platform/system/XmlCheck.h"

std::string TSOAPCall::ParamValue(std::string_view name) const {
  for (const auto &p : Params)
    if (p.Name == name)
      return Values[p.Value];
  return {};
}

namespace SOAPEnvelope {
namespace {

// Schema years whose instance namespace a client may use for xsi:nil.
constexpr std::string_view InstanceNamespaces[] = {"http://www.w3.org/2001/XMLSchema-instance",
                                                   "http://www.w3.org/2000/10/XMLSchema-instance",
                                                   "http://www.w3.org/1999/XMLSchema-instance"};
constexpr std::string_view EncodingNamespaces[] = {EncodingNamespace};

// A multiref value may point on to another; a longer chain is a loop.
constexpr int MaxReferenceHops = 16;

std::string_view PrefixOf(std::string_view name) {
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

std::string_view LocalOf(std::string_view name) {
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The namespace bindings in force on the way down the tree. Each prefix
// points to its innermost binding, which points to the one it hides, so a
// look-up costs the same however many declarations enclose it.
class TNamespaceScope {
public:
  // Brings an element's declarations into force until the matching Leave.
  void Enter(pugi::xml_node element) {
    marks_.push_back(bindings_.size());
    for (pugi::xml_attribute a : element.attributes()) {
      std::string_view name = a.name();
      std::string_view prefix = name.starts_with("xmlns:") ? name.substr(6) : std::string_view();
      if (prefix.empty() && name != "xmlns")
        continue;
      auto [top, fresh] = innermost_.try_emplace(prefix, bindings_.size());
      bindings_.push_back({prefix, a.value(), fresh ? Unbound : top->second});
      top->second = bindings_.size() - 1;
    }
  }

  void Leave() {
    for (size_t mark = marks_.back(); bindings_.size() > mark; bindings_.pop_back()) {
      const TBinding &b = bindings_.back();
      if (b.hidden == Unbound)
        innermost_.erase(b.prefix);
      else
        innermost_[b.prefix] = b.hidden;
    }
    marks_.pop_back();
  }

  std::string_view Resolve(std::string_view prefix) const {
    auto it = innermost_.find(prefix);
    if (it != innermost_.end())
      return bindings_[it->second].uri;
    if (prefix.empty())
      return {};
    if (prefix == "xml")
      return "http://www.w3.org/XML/1998/namespace";
    throw ESOAPFormatError("Namespace prefix \"" + Text1252::FromUtf8(prefix) +
                           "\" is not declared");
  }

  // The namespace of an element in force.
  std::string_view Of(pugi::xml_node element) const { return Resolve(PrefixOf(element.name())); }

private:
  static constexpr size_t Unbound = static_cast<size_t>(-1);
  struct TBinding {
    std::string_view prefix, uri;
    size_t hidden;
  };
  std::vector<TBinding> bindings_;
  std::unordered_map<std::string_view, size_t> innermost_;
  std::vector<size_t> marks_;
};

bool IsElement(pugi::xml_node node, const TNamespaceScope &scope, std::string_view ns,
               std::string_view local) {
  return node.type() == pugi::node_element && LocalOf(node.name()) == local && scope.Of(node) == ns;
}

// An attribute by local name whose prefix is bound to one of the namespaces,
// with the node's own declarations in force.
pugi::xml_attribute QualifiedAttribute(pugi::xml_node node, const TNamespaceScope &scope,
                                       std::string_view local,
                                       std::span<const std::string_view> namespaces) {
  for (pugi::xml_attribute a : node.attributes()) {
    std::string_view name = a.name();
    std::string_view prefix = PrefixOf(name);
    if (prefix.empty() || prefix == "xmlns" || LocalOf(name) != local)
      continue;
    std::string_view ns = scope.Resolve(prefix);
    for (std::string_view candidate : namespaces)
      if (ns == candidate)
        return a;
  }
  return {};
}

bool IsNil(pugi::xml_node value, const TNamespaceScope &scope) {
  pugi::xml_attribute nil = QualifiedAttribute(value, scope, "nil", InstanceNamespaces);
  return nil && (std::string_view(nil.value()) == "true" || std::string_view(nil.value()) == "1");
}

// The root must be the only element, and no document type declaration may
// come with it; the scan has refused text around it.
pugi::xml_node DocumentElement(const pugi::xml_document &doc) {
  pugi::xml_node root;
  for (pugi::xml_node n : doc.children()) {
    if (n.type() == pugi::node_doctype)
      throw ESOAPFormatError("Document type declarations are not accepted");
    if (n.type() != pugi::node_element)
      continue;
    if (root)
      throw ESOAPFormatError("The request holds more than one document element");
    root = n;
  }
  if (!root)
    throw ESOAPFormatError("The request holds no XML document");
  return root;
}

// A multiref value: an independent element of the body with an id, and
// whether it is nil, decided in its own scope.
struct TMultiref {
  pugi::xml_node node;
  bool nil;
};

// What the body's children give: the method element and the multiref
// values. Only those are looked up by reference, so that a reference never
// leads deep into the document.
struct TBodyEntries {
  pugi::xml_node method;
  std::unordered_map<std::string_view, TMultiref> ids;
};

TBodyEntries ReadBody(pugi::xml_node body, TNamespaceScope &scope) {
  TBodyEntries entries;
  pugi::xml_node rooted, first;
  for (pugi::xml_node n : body.children()) {
    if (n.type() != pugi::node_element)
      continue;
    scope.Enter(n);
    pugi::xml_attribute root = QualifiedAttribute(n, scope, "root", EncodingNamespaces);
    pugi::xml_attribute id = n.attribute("id");
    if (!rooted && root && std::string_view(root.value()) == "1")
      rooted = n;
    if (!first && !(root && std::string_view(root.value()) == "0") && !id)
      first = n;
    if (id)
      entries.ids.try_emplace(id.value(), TMultiref{n, IsNil(n, scope)});
    scope.Leave();
  }
  entries.method = rooted ? rooted : first;
  if (!entries.method)
    throw ESOAPFormatError("The SOAP body holds no method element");
  return entries;
}

// The string an element holds: empty when nil, else its text and CDATA.
std::string ValueText(pugi::xml_node param, pugi::xml_node value, bool nil) {
  if (nil)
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

// The multiref values of a call decoded so far, by element.
using TDecodedValues = std::unordered_map<const void *, size_t>;

// The index in call.Values of a parameter's value; a multiref value is
// decoded once, however many parameters refer to it.
size_t ParamValueIndex(TSOAPCall &call, pugi::xml_node param, const TNamespaceScope &scope,
                       const TBodyEntries &body, TDecodedValues &decoded) {
  pugi::xml_attribute href = param.attribute("href");
  if (!href) {
    call.Values.push_back(ValueText(param, param, IsNil(param, scope)));
    return call.Values.size() - 1;
  }
  const TMultiref *value = nullptr;
  for (int hops = 0; href; ++hops) {
    if (hops == MaxReferenceHops)
      throw ESOAPFormatError("Multiref values refer to each other in a loop");
    std::string_view target = href.value();
    auto it = target.empty() || target[0] != '#' ? body.ids.end() : body.ids.find(target.substr(1));
    if (it == body.ids.end())
      throw ESOAPFormatError("Unresolved reference \"" + Text1252::FromUtf8(target) + "\"");
    value = &it->second;
    href = value->node.attribute("href");
  }
  auto [known, fresh] = decoded.try_emplace(value->node.internal_object(), call.Values.size());
  if (fresh)
    call.Values.push_back(ValueText(param, value->node, value->nil));
  return known->second;
}

constexpr char EnvelopeOpen[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">";
constexpr char EnvelopeClose[] = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

} // namespace

TSOAPCall ParseRequest(std::string_view body) {
  if (!Text1252::IsValidUtf8(body))
    throw ESOAPFormatError("The request is not valid UTF-8");
  // Counted before the tree is built, which takes a hundred bytes and more a
  // node where the body may spend four.
  XmlCheck::TXmlScan scan = XmlCheck::Scan(body);
  if (scan.Elements + scan.Attributes > MaxRequestNodes)
    throw ESOAPFormatError("The request holds more than " + std::to_string(MaxRequestNodes) +
                           " elements and attributes");
  pugi::xml_document doc;
  constexpr unsigned ParseFlags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                                  pugi::parse_wconv_attribute | pugi::parse_ws_pcdata |
                                  pugi::parse_doctype | pugi::parse_declaration;
  pugi::xml_parse_result parsed =
      doc.load_buffer(body.data(), body.size(), ParseFlags, pugi::encoding_utf8);
  if (!parsed)
    throw ESOAPFormatError(std::string("Malformed XML at offset ") + std::to_string(parsed.offset) +
                           ": " + parsed.description());
  if (!scan.Fault.empty())
    throw ESOAPFormatError("Malformed XML at offset " + std::to_string(scan.FaultOffset) + ": " +
                           scan.Fault);
  pugi::xml_node envelope = DocumentElement(doc);
  TNamespaceScope scope;
  scope.Enter(envelope);
  if (!IsElement(envelope, scope, EnvelopeNamespace, "Envelope"))
    throw ESOAPFormatError("The request is not a SOAP 1.1 envelope");
  pugi::xml_node body_element;
  for (pugi::xml_node n : envelope.children()) {
    if (n.type() != pugi::node_element)
      continue;
    scope.Enter(n);
    if (IsElement(n, scope, EnvelopeNamespace, "Body")) {
      body_element = n;
      break;
    }
    scope.Leave();
  }
  if (!body_element)
    throw ESOAPFormatError("The SOAP envelope has no body");

  TBodyEntries entries = ReadBody(body_element, scope);
  TSOAPCall call;
  scope.Enter(entries.method);
  call.MethodNamespace = scope.Of(entries.method);
  call.MethodName = LocalOf(entries.method.name());
  size_t count = 0;
  for (pugi::xml_node n : entries.method.children())
    count += n.type() == pugi::node_element;
  call.Params.reserve(count);
  call.Values.reserve(count);
  TDecodedValues decoded;
  for (pugi::xml_node n : entries.method.children()) {
    if (n.type() != pugi::node_element)
      continue;
    scope.Enter(n);
    call.Params.push_back(
        {std::string(LocalOf(n.name())), ParamValueIndex(call, n, scope, entries, decoded)});
    scope.Leave();
  }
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
  std::string out = EnvelopeOpen;
  out += "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
  out += "<" + element + " xmlns:NS1=\"" + XmlEscape(methodNamespace, true) + "\">";
  out += "<return xsi:type=\"xsd:string\">" + XmlEscape(Text1252::ToUtf8(result)) + "</return>";
  out += "</" + element + ">";
  out += EnvelopeClose;
  return out;
}

std::string FaultEnvelope(std::string_view message) {
  std::string out = EnvelopeOpen;
  out += "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>";
  out += XmlEscape(Text1252::ToUtf8(message));
  out += "</faultstring></SOAP-ENV:Fault>";
  out += EnvelopeClose;
  return out;
}

} // namespace SOAPEnvelope
