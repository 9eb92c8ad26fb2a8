// Calls the report server through a proxy that gSOAP generated from its WSDL:
// a request that succeeds (its link is printed for the script to fetch), one
// with a wrong password (the exact rejection text) and one with a refused
// extension (a SOAP fault naming it). The envelopes are saved.
// Usage: gsoap_service_client OUTDIR OK_SOURCE BAD_PASSWORD_SOURCE BAD_EXTENSION_SOURCE
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "IIVellixReportBinding.nsmap"
#include "gsoap_capture.h"
#include "soapIIVellixReportBindingProxy.h"

static const char Rejection[] =
    "<title>Vellix Report Tool by Kalvo SOFTWARE</tile> <HTML>  <font face=\"verdana\" "
    "color=\"red\"><center><h1>User or Password not accepted<h1></center></font></HTML>";

int main(int argc, char **argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: gsoap_service_client OUTDIR OK BAD_PASSWORD BAD_EXTENSION\n");
    return 2;
  }
  std::string out = argv[1];
  IIVellixReportBindingProxy proxy(SOAP_C_UTFSTRING);
  NoteMessages(proxy.soap);

  std::string result;
  if (proxy.VlxFile(argv[2], result) != SOAP_OK) {
    proxy.soap_stream_fault(std::cerr);
    return 1;
  }
  Save(Sent, out + "/gsoap-ok-request.xml");
  Save(Received, out + "/gsoap-ok-response.xml");
  const std::string head = "<html><meta http-equiv=\"refresh\" content=\"1;URL=";
  const std::string tail = "\"></html>";
  if (result.compare(0, head.size(), head) != 0 || result.size() < head.size() + tail.size() ||
      result.compare(result.size() - tail.size(), tail.size(), tail) != 0) {
    std::fprintf(stderr, "gsoap: the success answer is \"%s\"\n", result.c_str());
    return 1;
  }
  std::printf("%s\n",
              result.substr(head.size(), result.size() - head.size() - tail.size()).c_str());

  Sent.clear();
  Received.clear();
  if (proxy.VlxFile(argv[3], result) != SOAP_OK || result != Rejection) {
    std::fprintf(stderr, "gsoap: a wrong password answered \"%s\"\n", result.c_str());
    return 1;
  }
  Save(Received, out + "/gsoap-reject-response.xml");

  Sent.clear();
  Received.clear();
  int rc = proxy.VlxFile(argv[4], result);
  Save(Received, out + "/gsoap-fault-response.xml");
  const char *text = proxy.soap_fault_string() ? proxy.soap_fault_string() : "";
  if (rc != SOAP_SVR_FAULT || std::string(text).find(".p/x") == std::string::npos) {
    std::fprintf(stderr, "gsoap: a refused extension gave rc %d, \"%s\"\n", rc, text);
    return 1;
  }
  return 0;
}
