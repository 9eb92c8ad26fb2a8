// The report runner: one definition file read into a fresh container form,
// run with the request's parameters and saved under a reserved output name.
#include "service/run_time_arquivos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/RLReport.h"
#include "pagemodel/RLUtils.h"
#include "platform/data/ZDataset.h"
#include "platform/script/Scripter.h"
#include "platform/streaming/ComponentReader.h"
#include "platform/system/Files.h"
#include "platform/system/Format.h"
#include "platform/system/FormatSettings.h"
#include "platform/system/IniFiles.h"
#include "platform/system/Process.h"
#include "platform/system/Random.h"
#include "platform/system/Streams.h"
#include "platform/system/Strings.h"
#include "service/UFormForma.h"

namespace run_time_arquivos {

std::string ArquivoSaida;
std::string ExtensaoSaida;
std::function<int32_t()> SorteiaNumeroSaida = [] { return Random(2147483647); };

namespace {

// Controls of this Tag are hidden while a definition runs.
constexpr int TagMarcado = 65000;
// Names drawn before the runner gives up on finding a free one.
constexpr int TentativasNome = 100;

// The output file created for a run. It is removed when the run fails, as
// long as the name still holds the file created here.
class TSaidaReservada {
public:
  TSaidaReservada() {
    for (int attempt = 0; attempt < TentativasNome; ++attempt) {
      std::string name = "T" + IntToStr(SorteiaNumeroSaida()) + ExtensaoSaida;
      // Readable by all: the web server serves the document.
      fd_ = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
      if (fd_ >= 0) {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
          int error = errno;
          ::close(fd_);
          ::unlink(name.c_str());
          throw EFCreateError("Cannot create file \"" + name + "\". " + std::strerror(error));
        }
        name_ = name;
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        return;
      }
      if (errno != EEXIST)
        throw EFCreateError("Cannot create file \"" + name + "\". " + std::strerror(errno));
    }
    throw EFCreateError("Cannot create an output file: " + IntToStr(TentativasNome) +
                        " names drawn were all taken");
  }
  ~TSaidaReservada() {
    if (!kept_) {
      struct stat st {};
      if (::stat(name_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
        ::unlink(name_.c_str());
    }
    ::close(fd_);
  }
  TSaidaReservada(const TSaidaReservada &) = delete;
  TSaidaReservada &operator=(const TSaidaReservada &) = delete;

  const std::string &Name() const { return name_; }
  void Keep() { kept_ = true; }

private:
  int fd_ = -1;
  std::string name_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  bool kept_ = false;
};

// The "type" setting: exactly "," switches to the Brazilian separators and
// day-first dates; the date separator stays "/".
void AplicaTipo() {
  std::string tipo = TIniFile(GetProgramDir() + "vlx.ini").ReadString("Lang", "type", "");
  if (tipo != ",")
    return;
  FormatSettings.DecimalSeparator = ',';
  FormatSettings.ThousandSeparator = '.';
  FormatSettings.ShortDateFormat = "DD/MM/YYYY";
}

// Every line "NAME=value" gives its value to the parameters of that name;
// later lines win.
void AtribuiParametros(TZAbstractRODataset &query, const TStrings &parametros) {
  for (int i = 0; i < parametros.Count(); ++i) {
    std::string line = parametros[i];
    size_t equals = line.find('=');
    if (equals == std::string::npos)
      continue;
    std::string nome = AnsiUpperCase(line.substr(0, equals));
    std::string valor = line.substr(equals + 1);
    for (int k = 0; k < query.Params.Count(); ++k) {
      TParam *param = query.Params.Items(k);
      if (AnsiUpperCase(param->Name) != nome)
        continue;
      // As a value: a parameter of a stored kind keeps it (a date parameter
      // stays a date), one of no kind takes the value's.
      param->SetValue(EhData(valor) ? Variant::FromDate(StrToDateTime(valor)) : Variant(valor));
    }
  }
}

// Queries and tables open in component order; the request's parameters reach
// only the read-only queries. One already open stays as it is.
void AbreDataSets(TComponent *form, const TStrings &parametros) {
  for (int i = 0; i < form->ComponentCount(); ++i) {
    TComponent *c = form->Components(i);
    if (auto *query = ClassCast<TZReadOnlyQuery>(c)) {
      AtribuiParametros(*query, parametros);
      query->SetActive(true);
    } else if (ClassCast<TZQuery>(c) || ClassCast<TZTable>(c)) {
      static_cast<TDataSet *>(c)->SetActive(true);
    }
  }
}

void SetInertFlag(TInertComponent &inert, const char *name, bool value) {
  for (auto it = inert.Properties.rbegin(); it != inert.Properties.rend(); ++it)
    if (SameName(it->Name, name)) {
      it->Value = TFormValue::Boolean(value);
      return;
    }
  inert.Properties.push_back({name, TFormValue::Boolean(value)});
}

// A reading that stopped at an unregistered class goes on when a report was
// read whole before the stop: stored definitions carry classes this system
// does not register after their report.
bool AceitaParada(TComponent *form, const TReader &reader, const Exception &error) {
  if (!dynamic_cast<const EClassNotFound *>(&error) || !LocalizaRelatorio(form))
    return false;
  for (const TReader::TEnclosing &e : reader.StoppedInside())
    if (e.Class->InheritsFrom(TRLReport::StaticClass()))
      return false;
  return true;
}

// The form scripters' main blocks, in component order; an event a script
// sets runs after the component's own handler.
void ExecutaScripts(TComponent *form) {
  std::vector<std::unique_ptr<TComponentRef<TatPascalFormScripter>>> scripters;
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (auto *scripter = ClassCast<TatPascalFormScripter>(form->Components(i)))
      scripters.push_back(std::make_unique<TComponentRef<TatPascalFormScripter>>(scripter));
  for (const auto &ref : scripters) {
    TatPascalFormScripter *scripter = ref->Get();
    if (!scripter) // freed by an earlier script
      continue;
    scripter->EventBroker().RestoreEvents();
    scripter->EventSetMode = esAddEventOnBottom;
    scripter->RunMainBlock();
  }
}

} // namespace

bool EhData(const std::string &Texto) {
  TDateTime value;
  return TryStrToDate(Texto, value);
}

void EscondeMarcados(TComponent *Owner, bool Value) {
  for (int i = Owner->ComponentCount() - 1; i >= 0; --i) {
    TComponent *c = Owner->Components(i);
    if (auto *control = ClassCast<TCustomControl>(c)) {
      if (control->Tag == TagMarcado) {
        control->SetVisible(Value);
        control->SetEnabled(Value);
      }
    } else if (auto *inert = ClassCast<TInertComponent>(c)) {
      const TFormValue *tag = inert->Property("Tag");
      if (tag && tag->IsInteger() && tag->AsInteger() == TagMarcado) {
        SetInertFlag(*inert, "Visible", Value);
        SetInertFlag(*inert, "Enabled", Value);
      }
    }
  }
}

TRLReport *LocalizaRelatorio(TComponent *Owner) {
  for (int i = 0; i < Owner->ComponentCount(); ++i)
    if (auto *report = ClassCast<TRLReport>(Owner->Components(i)))
      return report;
  return nullptr;
}

void VerificaExtensao(const std::string &Extensao) {
  bool valida = Extensao.size() >= 2 && Extensao[0] == '.';
  for (size_t i = 1; valida && i < Extensao.size(); ++i) {
    char c = Extensao[i];
    valida = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  if (!valida)
    throw EInOutError("Extens\xE3o de sa\xED"
                      "da inv\xE1lida: \"" +
                      Extensao + "\"");
}

void LeDefinicao(const std::string &NomeArquivo, TComponent *Form) {
  TFileStream file(NomeArquivo, fmOpenRead | fmShareDenyWrite);
  ComponentReader::ReadComponentRes(file, Form, Scripting::MethodLookup(),
                                    [Form](const TReader &reader, const Exception &error) {
                                      return AceitaParada(Form, reader, error);
                                    });
}

TRLReport *PreparaExecucao(TComponent *Form, bool ModoRelatorio, const TStrings &Parametros) {
  AplicaTipo();
  EscondeMarcados(Form, false);
  AbreDataSets(Form, Parametros);
  // A script may free the report it found.
  TComponentRef<TRLReport> report(LocalizaRelatorio(Form));
  bool semRelatorio = !report;
  ExecutaScripts(Form);
  if (semRelatorio && !ModoRelatorio)
    ExecutaScripts(Form);
  return report.Get();
}

TFormForma1 *ExecutaRelatorio(TFormForma1 *&Form, bool ModoRelatorio, const TStrings &Parametros,
                              const std::string &NomeArquivo) {
  TRLReport *report = PreparaExecucao(Form, ModoRelatorio, Parametros);
  if (!report)
    throw EInvalidOperation("Nenhum relat\xF3rio na defini\xE7\xE3o \"" +
                            ExtractFileName(NomeArquivo) + "\"");
  VerificaExtensao(ExtensaoSaida);
  {
    TSaidaReservada saida;
    // No writer claims ".HTML": the document is the native page file.
    if (ExtensaoSaida == ".HTML")
      report->ForcePrepare = true;
    report->SaveToFile(saida.Name());
    saida.Keep();
    ArquivoSaida = saida.Name();
  }
  RLUtils::ClearTempFiles();
  report->Free();
  TFormForma1 *form = Form;
  form->Close();
  Form = nullptr;
  return form;
}

TForm *FechaForma(TForm *Form) {
  if (!Form)
    return nullptr;
  if (auto *forma = ClassCast<TFormForma1>(Form))
    forma->FechaArquivos();
  Form->Close();
  Form->DestroyComponents();
  Form->Free();
  return nullptr;
}

TFormForma1 *RecriaForma(TFormForma1 *&Form) {
  FechaForma(Form);
  Form = nullptr;
  auto *forma = new TFormForma1(&Forms::Application());
  forma->AfterConstruction();
  forma->DestroyComponents();
  return forma;
}

TFormForma1 *CarregaRelatorio(const std::string &NomeArquivo, TFormForma1 *&Form, bool &Existe,
                              bool ModoRelatorio, const TStrings &Parametros) {
  Existe = false;
  if (!FileExists(NomeArquivo))
    return nullptr;
  Existe = true;
  TFormForma1 *forma = RecriaForma(Form);
  LeDefinicao(NomeArquivo, forma);
  return ExecutaRelatorio(forma, ModoRelatorio, Parametros, NomeArquivo);
}

bool ExecutaArquivoRelatorio(const std::string &NomeArquivo, bool ModoRelatorio,
                             const TStrings &Parametros) {
  bool existe = false;
  TFormForma1 *forma =
      CarregaRelatorio(NomeArquivo, UFormForma::FormForma1, existe, ModoRelatorio, Parametros);
  FechaForma(forma);
  return existe;
}

} // namespace run_time_arquivos
