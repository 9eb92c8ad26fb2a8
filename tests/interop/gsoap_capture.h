// What the gSOAP clients of the interop tests send and receive, noted beside
// the library's own transport so that the envelopes can be saved and checked.
#pragma once

#include <fstream>
#include <string>

#include "stdsoap2.h"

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

// Puts the noting in place on a proxy's context.
static void NoteMessages(struct soap *soap) {
  BaseSend = soap->fsend;
  BaseRecv = soap->frecv;
  soap->fsend = NoteSend;
  soap->frecv = NoteRecv;
}

// The XML after the HTTP header of a noted message.
static void Save(const std::string &message, const std::string &file) {
  size_t body = message.find("\r\n\r\n");
  std::ofstream(file, std::ios::binary) << message.substr(body == std::string::npos ? 0 : body + 4);
}
