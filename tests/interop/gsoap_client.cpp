// Calls the interop CGI program through a proxy that gSOAP generated from its
// WSDL: the echo must come back with the text outside ASCII intact, the
// raising operation as a SOAP fault. The envelopes of both directions are saved.
#include <cstdio>
#include <fstream>
#include <string>

#include "IInteropTestBinding.nsmap"
#include "gsoap_capture.h"
#include "soapIInteropTestBindingProxy.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gsoap_client OUTDIR\n");
    return 2;
  }
  std::string out = argv[1];
  IInteropTestBindingProxy proxy(SOAP_C_UTFSTRING);
  NoteMessages(proxy.soap);

  std::string result;
  if (proxy.Echo("Número ação", result) != SOAP_OK) {
    proxy.soap_stream_fault(std::cerr);
    return 1;
  }
  Save(Sent, out + "/gsoap-echo-request.xml");
  Save(Received, out + "/gsoap-echo-response.xml");
  if (result != "Ação: Número ação (11)") {
    std::fprintf(stderr, "gsoap echo answered \"%s\"\n", result.c_str());
    return 1;
  }
  std::printf("gsoap echo: ok\n");

  Sent.clear();
  Received.clear();
  int rc = proxy.Fail("ação", result);
  Save(Received, out + "/gsoap-fail-response.xml");
  const char *code =
      proxy.soap->fault && proxy.soap->fault->faultcode ? proxy.soap->fault->faultcode : "";
  const char *text = proxy.soap_fault_string() ? proxy.soap_fault_string() : "";
  if (rc != SOAP_SVR_FAULT || std::string(code) != "SOAP-ENV:Server" ||
      std::string(text) != "Falha na ação: ação") {
    std::fprintf(stderr, "gsoap fail gave rc %d, fault \"%s\" \"%s\"\n", rc, code, text);
    return 1;
  }
  std::printf("gsoap fault: ok\n");
  return 0;
}
