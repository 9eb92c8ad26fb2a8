// SOAP 1.1 envelopes of the rpc/encoded style: decoding a call (method element,
// string parameters, multiref values) and writing the response and the fault.
// XML is UTF-8; the strings handed in and out are code page 1252.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exceptions.h"

// A request that is not a well-formed SOAP 1.1 envelope of one call.
VLX_DECLARE_EXCEPTION(ESOAPFormatError, Exception)

// One decoded call: the method element's namespace and local name (UTF-8, as
// in the document) and its parameters by local name. Values are code page
// 1252, kept once per element, since many parameters may share one multiref value.
struct TSOAPCall {
  struct TParam {
    std::string Name;
    size_t Value; // index into Values
  };
  std::string MethodNamespace;
  std::string MethodName;
  std::vector<TParam> Params;
  std::vector<std::string> Values;

  // The value of the first parameter of that local name; empty when absent.
  std::string ParamValue(std::string_view name) const;
};

namespace SOAPEnvelope {

inline constexpr char EnvelopeNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr char EncodingNamespace[] = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr char SchemaNamespace[] = "http://www.w3.org/2001/XMLSchema";
inline constexpr char SchemaInstanceNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";

// The most elements and attributes, together, that a request may hold: far
// more than any call needs, few enough that decoding the largest body the
// CGI layer accepts takes memory of a small multiple of its size.
inline constexpr size_t MaxRequestNodes = 500000;

// Decodes a request body; raises ESOAPFormatError for anything that is not a
// well-formed UTF-8 envelope with a method element (a document type
// declaration included, so that no outside or user entity is ever expanded),
// and for a request beyond MaxRequestNodes.
TSOAPCall ParseRequest(std::string_view body);

// <NS1:{method}Response xmlns:NS1="{ns}"><return xsi:type="xsd:string">...</return>
std::string ResponseEnvelope(std::string_view methodNamespace, std::string_view methodName,
                             std::string_view result);

// A fault with faultcode SOAP-ENV:Server and the message as faultstring.
std::string FaultEnvelope(std::string_view message);

// Escapes UTF-8 text for XML character data or, with attribute set, for a
// double-quoted attribute value. Characters that XML 1.0 cannot carry become
// "?"; carriage returns (and tabs and line feeds in attributes) are written as
// references so that they survive the reader's normalisation.
std::string XmlEscape(std::string_view utf8, bool attribute = false);

} // namespace SOAPEnvelope
