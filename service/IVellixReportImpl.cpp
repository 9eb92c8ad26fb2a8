// The SOAP operation of the report server.
#include "service/IVellixReportImpl.h"

#include "platform/system/IniFiles.h"
#include "platform/system/Process.h"
#include "platform/system/Text1252.h"
#include "platform/web/Forms.h"
#include "service/Unit1.h"

namespace IVellixReportImpl {

// Builds a page whose meta refresh opens base address, slash and name after one second. The name
// is escaped first and then converted from UTF-8 to code page 1252; the base address goes in as it
// stands.
std::string Sucesso(const std::string &baseAddress, const std::string &arquivo) {
  return "<html><meta http-equiv=\"refresh\" content=\"1;URL=" + baseAddress + "/" +
         Text1252::FromUtf8(HTTPApp::HtmlEscape(arquivo)) + "\"></html>";
}

std::string BaseAddress() {
  return TIniFile(GetProgramDir() + "vlx.ini").ReadString("Lang", "ipserv", "localhost");
}

void InitializeUnit() {
  InvokeRegistry::RegisterInvokableClass<TIVellixReport, IIVellixReport>(
      IVellixReportIntf::InterfaceName);
}

} // namespace IVellixReportImpl

std::string TIVellixReport::VlxFile(std::string sSource) {
  Forms::Application().CreateForm(Unit1::WebModule1);
  // ArquivoGerado is read only after ProcessaPedido has run on the module created just above; an
  // empty name is what selects Rejeicao.
  Unit1::WebModule1->ProcessaPedido(sSource);
  std::string baseAddress = IVellixReportImpl::BaseAddress();
  if (Unit1::WebModule1->ArquivoGerado().empty())
    return std::string(IVellixReportImpl::Rejeicao);
  return IVellixReportImpl::Sucesso(baseAddress, Unit1::WebModule1->ArquivoGerado());
}
