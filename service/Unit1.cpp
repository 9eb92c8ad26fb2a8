// The web module of the report server, its request handler and the helpers
// the handler uses to read the request string.
#include "service/Unit1.h"

#include "platform/system/Files.h"
#include "platform/system/Process.h"
#include "platform/system/Strings.h"
#include "platform/web/Forms.h"
#include "service/UDados.h"
#include "service/UFormataExtenso.h"
#include "service/run_time_arquivos.h"

namespace Unit1 {

// Takes one request string through to a saved document. The module's constructor builds the SOAP
// and WSDL components, the writers and the action handlers; ProcessaPedido then splits the string,
// settles the output extension, compares the credentials and checks the report name before it
// connects to the database and starts the runner. The extension goes to the runner, and the
// document's name comes back, through process-wide variables of run_time_arquivos, so requests
// must run one at a time.
TWebModule1 *WebModule1 = nullptr;

std::string UsuarioRede() {
  std::string name = NetworkUserName();
  // The room the designed call had, its terminator aside.
  if (name.size() > 127)
    return std::string();
  // Works on bytes a to z alone, so accented letters keep their case whatever the locale.
  for (char &c : name)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return name;
}

void SeparaPedido(const std::string &sSource, TStrings &itens) {
  ExtractStrings("@", "", sSource, itens);
}

// Walks the name component by component and compares each one whole: "a/../b" is refused at its
// second component, while "a..b" passes.
bool NomeRelatorioAceito(const std::string &nome) {
  if (nome.empty() || nome[0] == '/' || nome[0] == '\\' || nome.find('\0') != std::string::npos)
    return false;
  size_t start = 0;
  // The bound includes the size, so a name ending in a separator yields one last empty component;
  // a start beyond the size would make compare throw.
  while (start <= nome.size()) {
    size_t end = nome.find_first_of("/\\", start);
    if (end == std::string::npos)
      end = nome.size();
    if (nome.compare(start, end - start, "..") == 0)
      return false;
    start = end + 1;
  }
  return true;
}

std::string CaminhoRelatorio(const std::string &diretorio, const std::string &nome) {
  std::string relatorio = nome;
  for (char &c : relatorio)
    if (c == '\\')
      c = '/';
  return UDados::DiretorioLocal(diretorio) + "/" + relatorio;
}

} // namespace Unit1

const TClassInfo &TWebModule1::StaticClass() {
  static const TClassInfo info = TClassBuilder<TWebModule1>("TWebModule1").Build();
  return info;
}

namespace {

// The owner passed to the constructor is what frees the component, which is why the module's
// destructor deletes none.
template <class T> T *Create(TComponent *owner, const char *name) {
  T *component = new T(owner);
  component->SetName(name);
  return component;
}

void ConfiguraXLS(TRLXLSFilter *filter) {
  filter->Options = XLSOption(foFindValueCells);
  filter->SetDisplayName("Planilha Excel");
}

} // namespace

// The writers enter the list of live filters in this order, after those of
// any module created before.
TWebModule1::TWebModule1(TComponent *owner) : TWebModule(owner) {
  WSDLHTMLPublish1 = Create<TWSDLHTMLPublish>(this, "WSDLHTMLPublish1");
  WSDLHTMLPublish1->WebDispatch.MethodType = mtAny;
  WSDLHTMLPublish1->WebDispatch.PathInfo = "wsdl*";
  WSDLHTMLPublish1->TargetNamespace = SOAPHTTPDisp::DefaultTargetNamespace;
  HTTPSoapPascalInvoker1 = Create<THTTPSoapPascalInvoker>(this, "HTTPSoapPascalInvoker1");
  HTTPSoapDispatcher1 = Create<THTTPSoapDispatcher>(this, "HTTPSoapDispatcher1");
  // The invoker is created before the dispatcher so that this link has an object to point to.
  HTTPSoapDispatcher1->Dispatcher = HTTPSoapPascalInvoker1;
  HTTPSoapDispatcher1->WebDispatch.MethodType = mtAny;
  HTTPSoapDispatcher1->WebDispatch.PathInfo = "soap*";

  RLPDFFilter1 = Create<TRLPDFFilter>(this, "RLPDFFilter1");
  RLRichFilter1 = Create<TRLRichFilter>(this, "RLRichFilter1");
  RLRichFilter1->SetDisplayName("Formato RichText p/Word ou OpenOffice");
  RLXLSFilter1 = Create<TRLXLSFilter>(this, "RLXLSFilter1");
  ConfiguraXLS(RLXLSFilter1);
  RLHTMLFilter1 = Create<TRLHTMLFilter>(this, "RLHTMLFilter1");
  RLHTMLFilter1->DocumentStyle = dsCSS2;
  // The accented letter is a single Latin-1 byte; the escape ends there because "g" is no
  // hexadecimal digit.
  RLHTMLFilter1->SetDisplayName("P\xE1gina da Web");
  RLXLSFilter2 = Create<TRLXLSFilter>(this, "RLXLSFilter2");
  ConfiguraXLS(RLXLSFilter2);

  DefaultHandlerAction = AddAction("DefaultHandlerAction", "", false);
  DefaultHandlerAction->OnAction.Set(
      "WebModule1DefaultHandlerActionAction",
      [this](TObject *sender, TWebRequest &request, TWebResponse &response, bool &handled) {
        WebModule1DefaultHandlerActionAction(sender, request, response, handled);
      });
  WebActionItem1 = AddAction("WebActionItem1", "/report1", true);
  WebActionItem1->OnAction.Set(
      "WebModule1WebActionItem1Action",
      [this](TObject *sender, TWebRequest &request, TWebResponse &response, bool &handled) {
        WebModule1WebActionItem1Action(sender, request, response, handled);
      });
  WebActionItem2 = AddAction("WebActionItem2", "/report2", false);

  // The handler uses RLPDFFilter1, so the event may fire only once the writers above exist.
  OnCreate.Set("WebModuleCreate", [this](TObject *sender) { WebModuleCreate(sender); });
}

// The global must not outlive the module it names.
TWebModule1::~TWebModule1() {
  if (Unit1::WebModule1 == this)
    Unit1::WebModule1 = nullptr;
}

void TWebModule1::WebModuleCreate(TObject * /*Sender*/) {
  RLPDFFilter1->DocumentInfo()->Author = Unit1::UsuarioRede();
}

void TWebModule1::WebModule1DefaultHandlerActionAction(TObject *, TWebRequest &, TWebResponse &,
                                                       bool &) {}

void TWebModule1::WebModule1WebActionItem1Action(TObject *, TWebRequest &, TWebResponse &, bool &) {
}

void TWebModule1::ProcessaPedido(const std::string &sSource) {
  TStringList itens;
  Unit1::SeparaPedido(sSource, itens);

  extensaoPedida_ = itens.Count() > 0 ? itens[itens.Count() - 1] : std::string();
  // The last item counts as the extension only if it starts with a dot: "ana@x@/rel@venda" gets
  // ".pdf" as a fifth item, so the list ends with an extension from here on.
  if (extensaoPedida_.empty() || extensaoPedida_[0] != '.')
    itens.Add(".pdf");
  extensaoPedida_ = itens[itens.Count() - 1];
  run_time_arquivos::ExtensaoSaida = extensaoPedida_;

  // A web server passes arguments for a query without "="; the last may name
  // the output kind.
  if (ParamCount() > 0) {
    static const std::pair<const char *, const char *> porArgumento[] = {
        {".HTML", ".htm"}, {".XLS", ".xls"}, {".RTF", ".rtf"}, {".ODS", ".rtf"}, {".ODT", ".xls"}};
    // An argument ".html" matches ".HTML" and gives ".htm". An extension in the request string
    // keeps its case, and the runner treats ".HTML" there as its native page file.
    std::string ultimo = UpperCase(ParamStr(ParamCount()));
    // A match replaces only the runner's extension; extensaoPedida_ keeps what the request asked
    // for. With no match the request's extension stands.
    for (const auto &[argumento, extensao] : porArgumento)
      if (ultimo == argumento)
        run_time_arquivos::ExtensaoSaida = extensao;
  }

  std::string usuario = itens.Count() > 0 ? itens[0] : std::string();
  std::string senha = itens.Count() > 1 ? itens[1] : std::string();
  if (itens.Count() > 2)
    DiretorioRelatorios = itens[2];
  std::string relatorio = itens.Count() > 3 ? itens[3] : std::string();

  // Creating the module reads and deciphers the authentication file; it does
  // not connect, so a refused caller reaches no database.
  Forms::Application().CreateForm(UDados::FormDados);
  TFormDados *dados = UDados::FormDados;
  dados->DiretorioRelatorios = DiretorioRelatorios;

  dados->Autenticacao->Open();
  // The stored value is deciphered and compared exactly, case included. A mismatch returns before
  // the parameters are stored, so ParametrosPedido stays null on a new module.
  if (senha != UFormataExtenso::Crypt("D", dados->Autenticacaosoap_password->AsString()))
    return;
  if (usuario != UFormataExtenso::Crypt("D", dados->Autenticacaosoap_user->AsString()))
    return;

  parametrosPedido_ = std::make_unique<TStringList>();
  // Parameters start at the fifth item and stop before the extension: with
  // "ana@x@/rel@venda@ANO=2024@.xls" only "ANO=2024" is copied.
  for (int i = 4; i + 1 < itens.Count(); ++i)
    parametrosPedido_->Add(itens[i]);
  RLPDFFilter1->DocumentInfo()->Author = Unit1::UsuarioRede();

  // The extension becomes part of the document's path and of the answer.
  run_time_arquivos::VerificaExtensao(run_time_arquivos::ExtensaoSaida);
  if (!Unit1::NomeRelatorioAceito(relatorio))
    return;
  std::string caminho = Unit1::CaminhoRelatorio(dados->DiretorioRelatorios, relatorio);
  if (!FileExists(caminho))
    return;

  // Connecting waits until the caller, extension, name and file have all passed.
  dados->Conecta();
  // With true, the runner executes the definition's scripts once, even if no report was found
  // before them.
  run_time_arquivos::ExecutaArquivoRelatorio(caminho, true, *parametrosPedido_);
  dados->Free();
  // Reached only when the runner did not raise; it sets ArquivoSaida after the document is saved.
  arquivoGerado_ = run_time_arquivos::ArquivoSaida;
}
