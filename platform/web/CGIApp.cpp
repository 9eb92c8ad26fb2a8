// One CGI request: environment and body in, dispatch, header lines and body out.
#include "platform/web/CGIApp.h"

#include <cstdlib>
#include <iostream>

#include "platform/system/Strings.h"

namespace {

// An unset variable comes back as a null pointer, from which a std::string must not be built; it
// reads as empty here, the same as a variable set to nothing.
std::string Variable(const TCGIApplication::TEnvironment &environment, const char *name) {
  const char *value = environment(name);
  return value ? value : "";
}

} // namespace

const TClassInfo &TCGIApplication::StaticClass() {
  static const TClassInfo info = TClassBuilder<TCGIApplication>("TCGIApplication").Build();
  return info;
}

namespace CGIApp {

// Constructed on the first call and destroyed at process exit, together with the web module it
// owns.
TCGIApplication &Application() {
  static TCGIApplication application;
  return application;
}

TWebRequest RequestFromEnvironment(const TCGIApplication::TEnvironment &environment) {
  TWebRequest request;
  request.Method = Variable(environment, "REQUEST_METHOD");
  request.PathInfo = Variable(environment, "PATH_INFO");
  request.Query = Variable(environment, "QUERY_STRING");
  request.ContentType = Variable(environment, "CONTENT_TYPE");
  request.SoapAction = Variable(environment, "HTTP_SOAPACTION");
  request.ScriptName = Variable(environment, "SCRIPT_NAME");
  request.ServerName = Variable(environment, "SERVER_NAME");
  request.ServerPort = Variable(environment, "SERVER_PORT");
  std::string https = Variable(environment, "HTTPS");
  request.Secure = SameText(https, "on") || https == "1";
  std::string length = Variable(environment, "CONTENT_LENGTH");
  if (!length.empty()) {
    // Eighteen digits stay below the 64-bit limit of about 9.2e18, so std::stoll cannot overflow.
    // Allowing digits alone also rules out signs and blanks, so the length is never negative. A
    // missing or empty variable leaves it at 0.
    if (length.size() > 18 || length.find_first_not_of("0123456789") != std::string::npos)
      throw EConvertError("Invalid CONTENT_LENGTH \"" + length + "\"");
    request.ContentLength = std::stoll(length);
  }
  return request;
}

// The length is taken from the body itself, and the body goes out through write, so zero bytes in
// it are kept.
void WriteResponse(std::ostream &output, const TWebResponse &response) {
  output << "Status: " << response.StatusCode << ' ' << HTTPApp::ReasonPhrase(response.StatusCode)
         << "\r\n";
  if (!response.ContentType.empty())
    output << "Content-Type: " << response.ContentType << "\r\n";
  output << "Content-Length: " << response.Content.size() << "\r\n\r\n";
  output.write(response.Content.data(), static_cast<std::streamsize>(response.Content.size()));
  output.flush();
}

} // namespace CGIApp

void TCGIApplication::Run() {
  // Must precede the first input or output on the standard streams; afterwards C stdio and the C++
  // streams must not be mixed.
  std::ios::sync_with_stdio(false);
  Run(std::cin, std::cout, [](const char *name) { return std::getenv(name); });
}

// The response is written once, after handling has ended, so a failure can still replace all of
// it.
void TCGIApplication::Run(std::istream &input, std::ostream &output,
                          const TEnvironment &environment) {
  TWebResponse response;
  try {
    HandleRequest(input, environment, response);
  } catch (const std::exception &e) {
    // A handler may have filled part of the response before it threw; starting afresh keeps its
    // leftovers out of the error page.
    response = TWebResponse();
    HTTPApp::ErrorPage(response, 500, e.what());
  } catch (...) {
    response = TWebResponse();
    HTTPApp::ErrorPage(response, 500, "Unknown error");
  }
  CGIApp::WriteResponse(output, response);
}

// Request errors are answered here with a 4xx page and a normal return, before a module is made.
// Later exceptions pass to Run, which turns them into status 500.
void TCGIApplication::HandleRequest(std::istream &input, const TEnvironment &environment,
                                    TWebResponse &response) {
  TWebRequest request;
  try {
    request = CGIApp::RequestFromEnvironment(environment);
  } catch (const EConvertError &e) {
    HTTPApp::ErrorPage(response, 400, e.Message);
    return;
  }
  // Checked before the resize below, so that a declared length alone cannot claim more memory than
  // the limit. A body of exactly MaxContentLength bytes is accepted.
  if (request.ContentLength > MaxContentLength) {
    HTTPApp::ErrorPage(response, 413,
                       "The request body exceeds " + std::to_string(MaxContentLength) + " bytes");
    return;
  }
  request.Content.resize(static_cast<size_t>(request.ContentLength));
  input.read(request.Content.data(), request.ContentLength);
  // With 10 bytes declared and 4 delivered, gcount is 4 and the request ends with status 400. A
  // length of 0 reads nothing and passes.
  if (input.gcount() != request.ContentLength) {
    HTTPApp::ErrorPage(response, 400,
                       "The request body ended after " + std::to_string(input.gcount()) + " of " +
                           std::to_string(request.ContentLength) + " bytes");
    return;
  }
  if (!webModuleClass_)
    throw EInvalidOperation("No web module class was created");
  // The application becomes the module's owner. If the creation handler throws, the module is
  // freed at once, and webModule_ is set only after the handler has succeeded.
  TWebModule *module = webModuleClass_(this);
  try {
    module->AfterConstruction();
  } catch (...) {
    module->Free();
    throw;
  }
  webModule_ = module;
  module->DispatchAction(request, response);
}
