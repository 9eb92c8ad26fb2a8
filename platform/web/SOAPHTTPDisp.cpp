// Finding the interface and method of a call, invoking it, and faults.
#include "platform/web/SOAPHTTPDisp.h"

#include "platform/system/Text1252.h"
#include "platform/web/SOAPEnvelope.h"

const TClassInfo &THTTPSoapPascalInvoker::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<THTTPSoapPascalInvoker>("THTTPSoapPascalInvoker").Build();
  return info;
}

const TClassInfo &THTTPSoapDispatcher::StaticClass() {
  static const TClassInfo info = TClassBuilder<THTTPSoapDispatcher>("THTTPSoapDispatcher").Build();
  return info;
}

const TIntfMetaData &THTTPSoapPascalInvoker::FindInterface(const TSOAPCall &call,
                                                           std::string_view pathInfo) const {
  const TIntfMetaData *found = nullptr;
  const TIntfMetaData *named = InvokeRegistry::FindInterface(HTTPApp::SecondPathSegment(pathInfo));
  for (const auto &intf : InvokeRegistry::Interfaces()) {
    bool inNamespace = call.MethodNamespace == intf.Namespace ||
                       (!TargetNamespace.empty() && call.MethodNamespace == TargetNamespace);
    if (!inNamespace || !intf.FindMethod(call.MethodName))
      continue;
    // The path decides between interfaces that share a method in the target namespace.
    if (!found || &intf == named)
      found = &intf;
  }
  if (!found)
    throw ESOAPFormatError("No method \"" + Text1252::FromUtf8(call.MethodName) +
                           "\" is registered in namespace \"" +
                           Text1252::FromUtf8(call.MethodNamespace) + "\"");
  return *found;
}

void THTTPSoapPascalInvoker::DispatchSOAP(const TWebRequest &request,
                                          TWebResponse &response) const {
  response.ContentType = "text/xml; charset=utf-8";
  try {
    TSOAPCall call = SOAPEnvelope::ParseRequest(request.Content);
    const TIntfMetaData &intf = FindInterface(call, request.PathInfo);
    const TIntfMethEntry &method = *intf.FindMethod(call.MethodName);
    if (!intf.CreateInstance)
      throw EInvokeRegistryError("No class implements " + intf.Name);
    std::vector<std::string> values;
    for (const auto &name : method.ParamNames)
      values.push_back(call.ParamValue(name));
    std::unique_ptr<IInvokable> instance = intf.CreateInstance();
    std::string result = method.Invoke(*instance, values);
    instance.reset();
    response.StatusCode = 200;
    response.Content = SOAPEnvelope::ResponseEnvelope(intf.Namespace, method.Name, result);
  } catch (const std::exception &e) {
    response.StatusCode = 500;
    response.Content = SOAPEnvelope::FaultEnvelope(e.what());
  } catch (...) {
    response.StatusCode = 500;
    response.Content = SOAPEnvelope::FaultEnvelope("Unknown error");
  }
}

bool THTTPSoapDispatcher::DispatchRequest(TWebRequest &request, TWebResponse &response) {
  if (!Dispatcher)
    throw EInvalidOperation("The SOAP dispatcher has no invoker");
  Dispatcher->DispatchSOAP(request, response);
  return true;
}
