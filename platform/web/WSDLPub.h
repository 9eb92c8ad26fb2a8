// The WSDL publisher: at "wsdl" an HTML list of the registered interfaces, at
// "wsdl/{interface}" the interface's WSDL 1.1 document (rpc/encoded) whose
// service address is built from the request.
#pragma once

#include <string>

#include "platform/web/HTTPApp.h"
#include "platform/web/InvokeRegistry.h"
#include "platform/web/SOAPHTTPDisp.h"

class TWSDLHTMLPublish : public TComponent, public IWebDispatch {
  VLX_CLASS(TWSDLHTMLPublish, TComponent)
public:
  explicit TWSDLHTMLPublish(TComponent *owner) : TComponent(owner) {}

  TWebDispatch WebDispatch;
  std::string TargetNamespace = SOAPHTTPDisp::DefaultTargetNamespace;

  const TWebDispatch &DispatchInfo() const override { return WebDispatch; }
  bool DispatchRequest(TWebRequest &request, TWebResponse &response) override;
};

namespace WSDLPub {

// scheme://SERVER_NAME[:port]SCRIPT_NAME/soap/{interface}; the port is left
// out when it is the scheme's own.
std::string ServiceAddress(const TWebRequest &request, const TIntfMetaData &intf);

// The WSDL document, UTF-8.
std::string InterfaceWSDL(const TIntfMetaData &intf, std::string_view targetNamespace,
                          std::string_view address);

// The HTML list of the registered interfaces with links to their documents.
std::string InterfaceList(const TWebRequest &request);

} // namespace WSDLPub
