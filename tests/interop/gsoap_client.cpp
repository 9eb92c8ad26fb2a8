// Calls the interop CGI program through a proxy that gSOAP generated from its
// WSDL: the echo must come back with the text outside ASCII intact, the
// raising operation as a SOAP fault. The envelopes of both directions are saved.
#include <cstdio>
#include <fstream>
#include <string>

#include "IInteropTestBinding.nsmap"
#include "soapIInteropTestBindingProxy.h"

static std::string Sent, Received;
static int (*BaseSend)(struct soap *, const char *, size_t);
static size_t (*BaseRecv)(struct soap *, char *, size_t);

static int NoteSend(struct soap *soap, const char *bytes, size_t size) {
  Sent.append(bytes, size);
  return BaseSend(soap, bytes, size);
}

static size_t NoteRecv(struct soap *soap, char *bytes, size_t size) {
  size_t got = BaseRecv(soap, bytes, size);
  Received.append(bytes, got);
  return got;
}

// The XML after the HTTP header of a noted message.
static void Save(const std::string &message, const std::string &file) {
  size_t body = message.find("\r\n\r\n");
  std::ofstream(file, std::ios::binary) << message.substr(body == std::string::npos ? 0 : body + 4);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gsoap_client OUTDIR\n");
    return 2;
  }
  std::string out = argv[1];
  IInteropTestBindingProxy proxy(SOAP_C_UTFSTRING);
  BaseSend = proxy.soap->fsend;
  BaseRecv = proxy.soap->frecv;
  proxy.soap->fsend = NoteSend;
  proxy.soap->frecv = NoteRecv;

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
