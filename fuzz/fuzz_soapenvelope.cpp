// Fuzzes the SOAP request decoder; a decoded call must also survive being
// written back as a response envelope and read again.
#include <cstddef>
#include <cstdint>

#include "platform/web/SOAPEnvelope.h"

// Characters that XML cannot carry are written as "?", so such text cannot come back unchanged.
static bool HasControl(const std::string &text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
      return true;
  return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char *>(data), size);
  TSOAPCall call;
  try {
    call = SOAPEnvelope::ParseRequest(bytes);
  } catch (const ESOAPFormatError &) {
    return 0;
  }
  std::string value = call.Params.empty() ? std::string() : call.ParamValue(call.Params[0].Name);
  std::string answer = SOAPEnvelope::ResponseEnvelope(call.MethodNamespace, "Echo", value);
  TSOAPCall back = SOAPEnvelope::ParseRequest(answer);
  if (back.MethodName != "EchoResponse")
    __builtin_trap();
  if (!HasControl(call.MethodNamespace) && back.MethodNamespace != call.MethodNamespace)
    __builtin_trap();
  if (!HasControl(value) && back.ParamValue("return") != value)
    __builtin_trap();
  SOAPEnvelope::FaultEnvelope(value);
  return 0;
}
