// The data module: its components, their stored settings, and the creation
// step that reads the authentication file and the settings files.
#include "service/UDados.h"

#include "platform/streaming/ComponentReader.h"
#include "platform/system/Files.h"
#include "platform/system/IniFiles.h"
#include "platform/system/Process.h"
#include "platform/system/Strings.h"
#include "service/UFormataExtenso.h"
#include "service/Unit1.h"

namespace UDados {

// The destructor clears this when the module it points to goes away, so users must expect null.
TFormDados *FormDados = nullptr;

// Turns a stored Windows-style directory into a local path: "\\srv\dados" becomes "/srv/dados",
// "rel\x" becomes "rel/x", and "C:\dados" raises.
std::string DiretorioLocal(const std::string &diretorio) {
  bool driveLetter = diretorio.size() >= 2 && diretorio[1] == ':' &&
                     ((diretorio[0] >= 'A' && diretorio[0] <= 'Z') ||
                      (diretorio[0] >= 'a' && diretorio[0] <= 'z'));
  if (driveLetter)
    throw EInOutError("The directory '" + diretorio +
                      "' names a drive letter, which has no meaning on this system");
  std::string local = diretorio;
  for (char &c : local)
    if (c == '\\')
      c = '/';
  // The test is on the original text, so a path that already starts with "/" is left alone. A run
  // of leading separators shrinks to a single "/", even when nothing follows it.
  if (!diretorio.empty() && diretorio[0] == '\\') {
    size_t first = local.find_first_not_of('/');
    local.erase(0, first == std::string::npos ? local.size() : first);
    local.insert(local.begin(), '/');
  }
  return local;
}

// Rethrows a conversion error with the field and file named, so the faulty entry can be found;
// other exceptions pass through unchanged.
std::string DecifraCampo(const TField &campo, const std::string &arquivo) {
  try {
    return UFormataExtenso::Crypt("D", campo.AsString());
  } catch (const EConvertError &e) {
    throw EConvertError("Field \"" + campo.FieldName + "\" of " + arquivo + ": " + e.Message);
  }
}

} // namespace UDados

namespace {

// Reads module->Autenticacao, so that dataset must be created before the first call. A size of 0,
// as for the integer field, leaves Size at its default.
template <class F>
F *AddField(TFormDados *module, const char *name, const char *fieldName, int size) {
  F *field = new F(module);
  field->SetName(name);
  field->FieldName = fieldName;
  if (size > 0)
    field->Size = size;
  field->SetDataSet(module->Autenticacao);
  return field;
}

// The stored name, or the next free one when another live module has it.
std::string ModuleName(const std::string &name) {
  // Gives "FormDados" first, then "FormDados_1", "FormDados_2" and so on until FindModule finds no
  // module of that name.
  std::string unique = name;
  for (int i = 1; ComponentReader::FindModule(unique); ++i)
    unique = name + "_" + std::to_string(i);
  return unique;
}

} // namespace

const TClassInfo &TFormDados::StaticClass() {
  static const TClassInfo info = TClassBuilder<TFormDados>("TFormDados").Build();
  return info;
}

TFormDados::TFormDados(TComponent *owner) : TDataModule(owner) {
  // The name is settled before AddModule registers the module below; the other way round, the
  // search would meet this module itself.
  SetName(ModuleName("FormDados"));
  VConnection = new TZConnection(this);
  VConnection->SetName("VConnection");
  // Starting values. DataModuleCreate replaces protocol, host, user and database, but they stay in
  // force when it skips the set-up; the isolation level is not touched there.
  VConnection->Protocol = "firebird-1.5";
  VConnection->HostName = "localhost";
  VConnection->User = "SYSDBA";
  VConnection->Database = "vellix.fdb";
  VConnection->TransactIsolationLevel = tiReadCommitted;
  VConnection->DesignConnection = true;

  Autenticacao = new TClientDataSet(this);
  Autenticacao->SetName("Autenticacao");
  Autenticacao->ReadOnly = true;
  Autenticacaoservidor = AddField<TStringField>(this, "Autenticacaoservidor", "servidor", 100);
  AutenticacaoDrive = AddField<TStringField>(this, "AutenticacaoDrive", "Drive", 40);
  AutenticacaoUsuario = AddField<TStringField>(this, "AutenticacaoUsuario", "Usuario", 40);
  Autenticacaobanco = AddField<TStringField>(this, "Autenticacaobanco", "banco", 100);
  Autenticacaoporta = AddField<TIntegerField>(this, "Autenticacaoporta", "porta", 0);
  Autenticacaopassword = AddField<TStringField>(this, "Autenticacaopassword", "password", 40);
  Autenticacaosoap_password =
      AddField<TStringField>(this, "Autenticacaosoap_password", "soap_password", 30);
  Autenticacaosoap_user = AddField<TStringField>(this, "Autenticacaosoap_user", "soap_user", 20);

  OnCreate.Set("DataModuleCreate", [this](TObject *sender) { DataModuleCreate(sender); });
  // Definitions name the connection as FormDados.VConnection.
  ComponentReader::AddModule(this);
}

// The global must not outlive the module it names.
TFormDados::~TFormDados() {
  // The comparison matters when several modules live at once: destroying one must not clear a
  // global that names another.
  if (UDados::FormDados == this)
    UDados::FormDados = nullptr;
}

void TFormDados::DataModuleCreate(TObject * /*Sender*/) {
  // File names are appended to this without a separator, so it has to end in one, unlike diretorio
  // below.
  std::string programDir = GetProgramDir();
  // Read ahead of the argument test, so Caminho is set even when the rest is skipped; it is empty
  // when the key is missing.
  Caminho = TIniFile(programDir + "vellix.ini").ReadString("BANCO", "CAMINHO", "");
  // A web server passes arguments for a query without "=": the set-up is skipped then.
  if (!ParamStr(1).empty())
    return;

  if (!Unit1::WebModule1)
    throw EInvalidOperation("The data module is created without a web module to give it the "
                            "request's directory");
  // The member keeps the directory as the web module gave it; only the local copy is converted for
  // opening files.
  DiretorioRelatorios = Unit1::WebModule1->DiretorioRelatorios;
  std::string diretorio = UDados::DiretorioLocal(DiretorioRelatorios);

  const std::string arquivo = diretorio + "/Auvellix.xml";
  Autenticacao->LoadFromFile(arquivo);
  // Decoded before any connection setting changes, so a field that cannot be decoded leaves the
  // connection with its starting values.
  std::string password = UDados::DecifraCampo(*Autenticacaopassword, arquivo);
  if (password.size() > UDados::MaxPasswordLength)
    password.resize(UDados::MaxPasswordLength);

  VConnection->HostName = Autenticacaoservidor->AsString();
  VConnection->Protocol = AutenticacaoDrive->AsString();
  VConnection->Database = Autenticacaobanco->AsString();
  VConnection->User = AutenticacaoUsuario->AsString();
  // A port that is not a number raises here, when host, protocol, database and user have already
  // been replaced.
  VConnection->Port = StrToInt(Autenticacaoporta->AsString());
  VConnection->Password = password;

  VConnection->Properties.LoadFromFile(programDir + "vellix.dat");

  // This file is optional: without it Catalog keeps its value, while a file that lacks the key
  // sets it to empty.
  std::string schemaFile = diretorio + "/vellixschema.ini";
  if (FileExists(schemaFile))
    VConnection->Catalog = TIniFile(schemaFile).ReadString("BASE", "SCHEMA", "");
}

// DataModuleCreate only fills in the settings and does not call Connect, so the caller opens the
// connection here, after the creation step.
void TFormDados::Conecta() { VConnection->Connect(); }
