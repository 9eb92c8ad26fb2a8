// The report runner: reads a report definition file into a fresh container
// form, opens its datasets with the request's parameters bound to the
// read-only queries, runs its scripts and saves its first report under a new
// output name in the current directory. Every run loads the file anew; no
// form is kept between runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/system/StringList.h"

class TComponent;
class TRLReport;
class TFormForma1;
class TForm;

namespace run_time_arquivos {

// The document of the last run, a name in the current directory; empty until
// a run saves. The request handler reads it.
extern std::string ArquivoSaida;
// The output extension with its ".", set by the request handler before the run.
extern std::string ExtensaoSaida;

// Runs the definition file. False only when the file does not exist; any
// failure of the run reaches the caller with its message, and leaves no
// document behind.
bool ExecutaArquivoRelatorio(const std::string &NomeArquivo, bool ModoRelatorio,
                             const TStrings &Parametros);
// Loads the file into a fresh container form and runs it; nil with Existe
// False when the file does not exist. The form it answers is closed.
TFormForma1 *CarregaRelatorio(const std::string &NomeArquivo, TFormForma1 *&Form, bool &Existe,
                              bool ModoRelatorio, const TStrings &Parametros);
// Closes and frees the form held in Form (Form becomes nil) and answers a new,
// empty container form owned by the application object.
TFormForma1 *RecriaForma(TFormForma1 *&Form);
// Closes and frees a container form; answers nil.
TForm *FechaForma(TForm *Form);
// The run of a loaded form: format settings, marked controls hidden, datasets
// opened, scripts, the document saved, temporary files deleted, the report
// freed and the form closed. NomeArquivo names the definition in messages.
TFormForma1 *ExecutaRelatorio(TFormForma1 *&Form, bool ModoRelatorio, const TStrings &Parametros,
                              const std::string &NomeArquivo);

// Whether the date parser accepts Texto as a date with the current settings.
bool EhData(const std::string &Texto);
// Sets Visible and Enabled of every control that Owner owns with Tag 65000,
// last to first.
void EscondeMarcados(TComponent *Owner, bool Value);
// The first report Owner owns, or nil.
TRLReport *LocalizaRelatorio(TComponent *Owner);

// The steps of a run before the document is saved, shared with the tools that
// run a definition as the server does: the "type" setting of vlx.ini, the
// marked controls hidden, the datasets opened with Parametros bound to the
// read-only queries, and the scripts. Answers the form's first report.
TRLReport *PreparaExecucao(TComponent *Form, bool ModoRelatorio, const TStrings &Parametros);
// Reads a definition file into Form, by the runner's rules for a reading that
// stops at an unregistered class.
void LeDefinicao(const std::string &NomeArquivo, TComponent *Form);

// Raises EInOutError unless Extensao is "." followed by ASCII letters and
// digits: it becomes part of a file name and of the service's answer.
void VerificaExtensao(const std::string &Extensao);
// The source of the numbers that output names are made of; by default
// Random(2147483647) of the operating system's random source.
extern std::function<int32_t()> SorteiaNumeroSaida;

} // namespace run_time_arquivos
