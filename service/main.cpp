// The report server's program: the start-up steps of the engine and of the
// service's units, in one explicit order, then the CGI application object
// that reads the one request, dispatches it and writes the response.
#include <cstdio>
#include <exception>

#include "pagemodel/RLUtils.h"
#include "platform/web/CGIApp.h"
#include "platform/web/Forms.h"
#include "service/IVellixReportImpl.h"
#include "service/IVellixReportIntf.h"
#include "service/UAceitaNumeroLote.h"
#include "service/UArquivos1.h"
#include "service/UConstantes.h"
#include "service/UErro.h"
#include "service/UExtensos.h"
#include "service/UFormataExtenso.h"
#include "service/UPergunta.h"
#include "service/URegistro.h"
#include "service/Unit1.h"
#include "writers/RLSpoolFilter.h"

namespace {

void IniciaConstantes() { UConstantes::TipoBanco = "fbdParadox"; }

// The runner's classes and its automatic libraries; the list's last call
// registers TRLDraftFilter once more, which changes nothing.
void RegistraRunner() {
  URegistro::Registra(URegistro::PrimeiraLista());
  URegistro::RegistraBibliotecas(1);
}

// The script-binding units of UExtensos and UFormataExtenso.
void RegistraBibliotecasExtenso() {
  UExtensos::RegistraBiblioteca();
  UFormataExtenso::RegistraBiblioteca();
}

void RegistraWebModule() {
  URegistro::Registra(URegistro::SegundaLista());
  URegistro::RegistraBibliotecas(2);
}

// The service's start-up steps, in the order their units run them.
void (*const Inicializacao[])() = {
    IniciaConstantes,                  // UConstantes
    UExtensos::InitializeUnit,         // pExtensoValor
    IVellixReportIntf::InitializeUnit, // the SOAP interface
    UErro::InitializeUnit,             // pMsgErro, its library explicit
    UPergunta::InitializeUnit,         // pMsgPergunta, its library explicit
    UAceitaNumeroLote::InitializeUnit, // pAceitaNumeroLote, its library explicit
    RegistraRunner,                    // run_time_arquivos
    UArquivos1::InitializeUnit,        // the dataset routines' variables
    IVellixReportImpl::InitializeUnit, // the class of the interface
    RegistraBibliotecasExtenso,        // the amounts' libraries, explicit
    RegistraWebModule,                 // Unit1
};

// The modules live until the process ends; they go before the process-wide
// lists their writers are entered in.
void Finaliza() {
  CGIApp::Application().DestroyComponents();
  Forms::Application().DestroyComponents();
  UConstantes::TipoBanco.clear();
  RLUtils::FinalizeUnit();
}

} // namespace

int main() {
  try {
    // The engine's and the platform's packs start before the service's units.
    RLUtils::InitializeUnit();
    URegistro::RegistraControlesPadrao();
    RLSpoolFilter::RegisterSpoolFilter();
    for (auto passo : Inicializacao)
      passo();
    TCGIApplication &application = CGIApp::Application();
    application.Initialize();
    application.CreateForm(Unit1::WebModule1);
    application.Run();
  } catch (const std::exception &e) {
    // Only a start-up failure gets here; the response has not begun.
    std::fprintf(stderr, "VellixReportServer: %s\n", e.what());
    Finaliza();
    return 1;
  }
  Finaliza();
  return 0;
}
