// The SOAP server on a web module: the dispatcher that takes the requests of
// its paths, and the invoker that decodes the call, runs the registered
// interface's method on a new instance of its class and writes the answer.
#pragma once

#include <string>

#include "platform/web/HTTPApp.h"
#include "platform/web/InvokeRegistry.h"
#include "platform/web/SOAPEnvelope.h"

namespace SOAPHTTPDisp {
// The placeholder target namespace of published WSDL documents.
inline constexpr char DefaultTargetNamespace[] = "http://tempuri.org/";
} // namespace SOAPHTTPDisp

class THTTPSoapPascalInvoker : public TComponent {
  VLX_CLASS(THTTPSoapPascalInvoker, TComponent)
public:
  explicit THTTPSoapPascalInvoker(TComponent *owner) : TComponent(owner) {}

  // Method elements are accepted in the interface's namespace and in this one.
  std::string TargetNamespace = SOAPHTTPDisp::DefaultTargetNamespace;

  // Answers the request's envelope with a response, or with a fault and
  // status 500 when the envelope is not a call or the method raises.
  void DispatchSOAP(const TWebRequest &request, TWebResponse &response) const;

private:
  const TIntfMetaData &FindInterface(const TSOAPCall &call, std::string_view pathInfo) const;
};

class THTTPSoapDispatcher : public TComponent, public IWebDispatch {
  VLX_CLASS(THTTPSoapDispatcher, TComponent)
public:
  explicit THTTPSoapDispatcher(TComponent *owner) : TComponent(owner) {}

  TWebDispatch WebDispatch;
  TComponentRef<THTTPSoapPascalInvoker> Dispatcher;

  const TWebDispatch &DispatchInfo() const override { return WebDispatch; }
  bool DispatchRequest(TWebRequest &request, TWebResponse &response) override;
};
