// The data module of the report server: the database connection that report
// definitions use and the authentication dataset of the request's directory,
// both set up from the authentication file and the settings files when the
// module is created. It connects only when asked.
#pragma once

#include <string>

#include "platform/data/DBClient.h"
#include "platform/data/ZConnection.h"
#include "platform/web/Forms.h"

class TFormDados : public TDataModule {
  VLX_CLASS(TFormDados, TDataModule)
public:
  explicit TFormDados(TComponent *owner);
  ~TFormDados() override;

  TZConnection *VConnection;
  TClientDataSet *Autenticacao;
  TStringField *Autenticacaoservidor;
  TStringField *AutenticacaoDrive;
  TStringField *AutenticacaoUsuario;
  TStringField *Autenticacaobanco;
  TIntegerField *Autenticacaoporta;
  TStringField *Autenticacaopassword;
  TStringField *Autenticacaosoap_password;
  TStringField *Autenticacaosoap_user;

  // The request's directory as the request named it.
  std::string DiretorioRelatorios;
  // "CAMINHO" of section "BANCO" in vellix.ini; nothing reads it.
  std::string Caminho;

  // The module's OnCreate: reads the authentication file and the settings
  // files and configures VConnection, without connecting. With command-line
  // arguments it reads vellix.ini only.
  void DataModuleCreate(TObject *Sender);
  // Connects VConnection as configured; the request handler calls it once it
  // has accepted the caller. Raises EDatabaseError, never showing the password.
  void Conecta();
};

namespace UDados {

// The longest database password kept; a longer one is cut.
constexpr size_t MaxPasswordLength = 255;

// Set while the application object creates the module, before its OnCreate
// runs; cleared when the module goes.
extern TFormDados *FormDados;

// The request's directory as a folder here: every "\" becomes "/", and a
// leading "\" (a network share where the system was designed) gives an
// absolute path with one leading "/". A drive letter ("C:\rel") raises
// EInOutError, since no drive means anything here.
std::string DiretorioLocal(const std::string &diretorio);

// Crypt("D") of a stored credential. Its errors name the field and the file
// the field was read from, never the stored text.
std::string DecifraCampo(const TField &campo, const std::string &arquivo);

} // namespace UDados
