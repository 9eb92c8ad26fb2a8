// The web module of the report server: the SOAP dispatcher and the WSDL
// publisher that serve requests, the service's five writers, and the request
// handler that authenticates the caller and runs the named report.
#pragma once

#include <memory>
#include <string>

#include "platform/system/StringList.h"
#include "platform/web/HTTPApp.h"
#include "platform/web/SOAPHTTPDisp.h"
#include "platform/web/WSDLPub.h"
#include "writers/RLHTMLFilter.h"
#include "writers/RLPDFFilter.h"
#include "writers/RLRichFilter.h"
#include "writers/RLXLSFilter.h"

class TWebModule1 : public TWebModule {
  VLX_CLASS(TWebModule1, TWebModule)
public:
  explicit TWebModule1(TComponent *owner);
  ~TWebModule1() override;

  TWSDLHTMLPublish *WSDLHTMLPublish1;
  THTTPSoapPascalInvoker *HTTPSoapPascalInvoker1;
  THTTPSoapDispatcher *HTTPSoapDispatcher1;
  TRLPDFFilter *RLPDFFilter1;
  TRLRichFilter *RLRichFilter1;
  TRLXLSFilter *RLXLSFilter1;
  TRLHTMLFilter *RLHTMLFilter1;
  TRLXLSFilter *RLXLSFilter2;
  TWebActionItem *DefaultHandlerAction;
  TWebActionItem *WebActionItem1;
  TWebActionItem *WebActionItem2;

  // The request's directory: where the report definitions and the
  // authentication file lie, as the request named it.
  std::string DiretorioRelatorios;

  // The module's OnCreate: the PDF writer's author is the account's name.
  void WebModuleCreate(TObject *Sender);
  // Both leave the request unanswered, so the response stays empty.
  void WebModule1DefaultHandlerActionAction(TObject *Sender, TWebRequest &Request,
                                            TWebResponse &Response, bool &Handled);
  void WebModule1WebActionItem1Action(TObject *Sender, TWebRequest &Request, TWebResponse &Response,
                                      bool &Handled);

  // Serves one request string "user@password@directory@report[@NAME=value...][@.ext]".
  // Its outcome is ArquivoGerado: the document's name, or empty when the
  // caller or the report name was refused or nothing was written. Raises for
  // a refused extension and whatever the data module and the runner raise.
  void ProcessaPedido(const std::string &sSource);

  const std::string &ArquivoGerado() const { return arquivoGerado_; }
  const std::string &ExtensaoPedida() const { return extensaoPedida_; }
  // Null until the caller was accepted.
  const TStringList *ParametrosPedido() const { return parametrosPedido_.get(); }

private:
  std::string arquivoGerado_;
  std::string extensaoPedida_;
  std::unique_ptr<TStringList> parametrosPedido_;
};

namespace Unit1 {

// The web module that the SOAP operation creates; the platform's dispatching
// module is another instance and leaves this unset. Cleared when the module goes.
extern TWebModule1 *WebModule1;

// The network user name of the process with a to z upper-cased; empty when
// it has none or it is longer than the 127 characters that were room for it.
std::string UsuarioRede();

// The request string's items: they end at "@", CR and LF, quotes protect
// them, and empty items are dropped.
void SeparaPedido(const std::string &sSource, TStrings &itens);

// Whether a report name stays inside the request's directory: not empty, not
// absolute, with no ".." component and no NUL byte ("\" and "/" both separate).
bool NomeRelatorioAceito(const std::string &nome);

// The report file's path here: the directory as UDados::DiretorioLocal reads
// it, "/", and the name with every "\" turned into "/".
std::string CaminhoRelatorio(const std::string &diretorio, const std::string &nome);

} // namespace Unit1
