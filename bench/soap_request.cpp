// Decodes hostile SOAP requests and prints, one line each, the body's size,
// the seconds the decoding takes and the peak memory it adds: envelopes of N
// namespace declarations and N parameters that each look a prefix up, and a
// body of the largest size accepted filled with empty parameters.
//
//   soap_request [N ...]    sizes of the first kind (default 40000 150000)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/web/CGIApp.h"
#include "platform/web/SOAPEnvelope.h"

namespace {

constexpr char RequestOpen[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                               "<SOAP-ENV:Envelope "
                               "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"";
constexpr char RequestMethod[] = "><SOAP-ENV:Body><m:Echo xmlns:m=\"urn:TestIntf-ITest\">";
constexpr char RequestClose[] = "</m:Echo></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// N declarations on the envelope, the instance prefix bound after them, so
// that finding it means passing them all, and N parameters carrying xsi:nil.
std::string DeclarationsAndParameters(long n) {
  std::string body = RequestOpen;
  body.reserve(static_cast<size_t>(n) * 32 + 256);
  for (long i = 0; i < n; ++i)
    body += " xmlns:a" + std::to_string(i) + "=\"u\"";
  body += " xmlns:x=\"http://www.w3.org/2001/XMLSchema-instance\"";
  body += RequestMethod;
  for (long i = 0; i < n; ++i)
    body += "<p x:nil=\"0\"/>";
  body += RequestClose;
  return body;
}

// As many empty parameters as the largest body the CGI layer accepts holds.
std::string EmptyParameters(long &count) {
  const size_t limit = static_cast<size_t>(TCGIApplication::MaxContentLength);
  std::string body = std::string(RequestOpen) + RequestMethod;
  body.reserve(limit);
  const std::string close = RequestClose;
  count = 0;
  while (body.size() + 4 + close.size() <= limit) {
    body += "<p/>";
    ++count;
  }
  body += close;
  return body;
}

// Resident kilobytes from /proc/self/status ("VmRSS" or "VmHWM").
long StatusKb(const char *key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0)
      return std::atol(line.c_str() + std::string(key).size() + 1);
  return -1;
}

// Decodes in a child process so that every case starts from the same memory;
// the peak is counted from the moment the body is built.
void Measure(const std::string &label, const std::string &body) {
  std::fflush(stdout);
  pid_t child = fork();
  if (child != 0) {
    int status = 0;
    waitpid(child, &status, 0);
    return;
  }
  long before = StatusKb("VmRSS:");
  // Resets the peak to what is resident now.
  std::ofstream("/proc/self/clear_refs") << "5";
  auto start = std::chrono::steady_clock::now();
  std::string outcome;
  try {
    TSOAPCall call = SOAPEnvelope::ParseRequest(body);
    outcome = std::to_string(call.Params.size()) + " parameters";
  } catch (const ESOAPFormatError &e) {
    outcome = "refused: " + e.Message;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double peakMb = static_cast<double>(StatusKb("VmHWM:") - before) / 1024.0;
  double bodyMb = static_cast<double>(body.size()) / (1024.0 * 1024.0);
  std::printf("%s: body %.2f MiB, %.3f s, peak %.1f MiB above the body (%.1f times its size), %s\n",
              label.c_str(), bodyMb, seconds, peakMb, peakMb / bodyMb, outcome.c_str());
  std::fflush(stdout);
  _exit(0);
}

} // namespace

int main(int argc, char **argv) {
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i)
    sizes.push_back(std::atol(argv[i]));
  if (sizes.empty())
    sizes = {40000, 150000};
  for (long n : sizes)
    Measure(std::to_string(n) + " declarations and " + std::to_string(n) + " parameters",
            DeclarationsAndParameters(n));
  long count = 0;
  std::string body = EmptyParameters(count);
  Measure(std::to_string(count) + " empty parameters", body);
  return 0;
}
