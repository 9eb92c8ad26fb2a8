// The SOAP operation end to end in the process: the request string's items,
// the answers, and the table of refused input, with a loopback listener named
// as the database host to show which requests reach the database.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/system/Process.h"
#include "platform/web/CGIApp.h"
#include "service/IVellixReportImpl.h"
#include "service/IVellixReportIntf.h"
#include "service/UDados.h"
#include "service/UExtensos.h"
#include "service/UFormataExtenso.h"
#include "service/URegistro.h"
#include "service/Unit1.h"
#include "service/run_time_arquivos.h"
#include "tests/service/ServiceTestTools.h"

using ServiceTestTools::AuthPacket;
using ServiceTestTools::TProgramDir;
using ServiceTestTools::TRow;
using ServiceTestTools::TScratchDir;
using ServiceTestTools::WriteFile;
using UFormataExtenso::Crypt;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Split(const std::string &text) {
  TStringList l;
  Unit1::SeparaPedido(text, l);
  return StringList::Lines(l);
}

TEST(RequestSplitter, Rules) {
  using V = std::vector<std::string>;
  const struct {
    std::string text;
    V items;
  } cases[] = {
      {"u@p@/rel@vendas", {"u", "p", "/rel", "vendas"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"\r\n\r\na@b", {"a", "b"}},
      {"a@\r\nb", {"a", "b"}},
      {"'p@w'@\"x\ry\"@z", {"'p@w'", "\"x\ry\"", "z"}},
      {"a@'open@to the end", {"a", "'open@to the end"}},
      {"@@a@@b@", {"a", "b"}},
      {" a @ b ", {" a ", " b "}},
      {"", {}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Split(c.text), c.items) << c.text;
}

TEST(RequestUser, NetworkNameUpperCased) {
  std::string expected = NetworkUserName();
  for (char &c : expected)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 32);
  EXPECT_EQ(Unit1::UsuarioRede(), expected.size() > 127 ? "" : expected);
}

TEST(RequestAnswers, GoldenTexts) {
  EXPECT_EQ(
      IVellixReportImpl::Sucesso("http://h:81/out", "T123.pdf"),
      "<html><meta http-equiv=\"refresh\" content=\"1;URL=http://h:81/out/T123.pdf\"></html>");
  EXPECT_EQ(
      IVellixReportImpl::Sucesso("B", "T1.pdf\"><b>"),
      "<html><meta http-equiv=\"refresh\" content=\"1;URL=B/T1.pdf&quot;&gt;&lt;b&gt;\"></html>");
  EXPECT_EQ(std::string(IVellixReportImpl::Rejeicao),
            "<title>Vellix Report Tool by Kalvo SOFTWARE</tile> <HTML>  <font face=\"verdana\" "
            "color=\"red\"><center><h1>User or Password not accepted<h1></center></font></HTML>");
}

// Accepts connections on a loopback port and counts them.
class TListener {
public:
  TListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&a), len) != 0 ||
        ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
      throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
          int c = ::accept(fd_, nullptr, nullptr);
          if (c >= 0) {
            ++count_;
            ::close(c);
          }
        }
      }
    });
  }
  ~TListener() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int Port() const { return port_; }
  int Count() const { return count_; }

private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> count_{0};
  std::thread thread_;
};

// A program folder, a request directory with the sample definition and its
// database, and an output folder that is the current directory.
class Request : public testing::Test {
public:
  TScratchDir scratch;
  std::string bin = scratch.Make("bin");
  std::string rel = scratch.Make("rel");
  std::string out = scratch.Make("out");
  TProgramDir program{bin};
  fs::path cwd = fs::current_path();

  static void SetUpTestSuite() {
    UExtensos::InitializeUnit();
    URegistro::Registra(URegistro::PrimeiraLista());
    URegistro::Registra(URegistro::SegundaLista());
  }
  void SetUp() override {
    WriteFile(bin + "/vellix.dat", "");
    WriteFile(bin + "/vlx.ini", "[Lang]\r\nipserv=http://h/docs\r\n");
    fs::create_directories(rel + "/sub");
    for (const char *to : {"/service_report.def", "/sub/rel"})
      fs::copy_file(VLX_BINARY_DIR "/samples/service_report.def", rel + to);
    fs::copy_file(VLX_BINARY_DIR "/samples/sample.db", rel + "/sample.db");
    WriteSqlite();
    fs::current_path(out);
    run_time_arquivos::ArquivoSaida.clear();
  }
  // A data module left by a refused request would be the one that
  // "FormDados.VConnection" names in the next test.
  void TearDown() override {
    fs::current_path(cwd);
    Forms::Application().DestroyComponents();
  }

  void WriteAuth(const TRow &row) { WriteFile(rel + "/Auvellix.xml", AuthPacket({row})); }
  TRow Credentials() {
    return {{"soap_user", Crypt("C", "vlx")}, {"soap_password", Crypt("C", "s3nha")}};
  }
  void WriteSqlite() {
    TRow row = Credentials();
    row["Drive"] = "sqlite-3";
    row["banco"] = rel + "/sample.db";
    row["porta"] = "0";
    WriteAuth(row);
  }
  void WriteListener(int port) {
    TRow row = Credentials();
    row["Drive"] = "postgresql";
    row["servidor"] = "127.0.0.1";
    row["porta"] = std::to_string(port);
    row["banco"] = "vellix";
    row["Usuario"] = "vellix";
    row["password"] = Crypt("C", "x");
    WriteAuth(row);
  }
  std::string Call(const std::string &source) { return TIVellixReport().VlxFile(source); }
  std::vector<std::string> Written() {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(out))
      names.push_back(e.path().filename().string());
    return names;
  }
};

TEST_F(Request, FieldsOfTheRequestString) {
  std::string source = "vlx@s3nha@" + rel + "@service_report.def@TITULO=Relat\xF3rio@X=1@.xls";
  Call(source);
  TWebModule1 *m = Unit1::WebModule1;
  ASSERT_TRUE(m && m->ParametrosPedido());
  EXPECT_EQ(StringList::Lines(*m->ParametrosPedido()),
            (std::vector<std::string>{"TITULO=Relat\xF3rio", "X=1"}));
  EXPECT_EQ(m->ExtensaoPedida(), ".xls");
  EXPECT_EQ(m->DiretorioRelatorios, rel);
  EXPECT_EQ(m->ArquivoGerado().substr(m->ArquivoGerado().size() - 4), ".xls");

  // ".pdf" is added when the last item is no extension; a parameter stays one.
  Call("vlx@s3nha@" + rel + "@service_report.def@TITULO=x");
  EXPECT_EQ(Unit1::WebModule1->ExtensaoPedida(), ".pdf");
  EXPECT_EQ(StringList::Lines(*Unit1::WebModule1->ParametrosPedido()),
            std::vector<std::string>{"TITULO=x"});
  // 'u@p@d@.x': the extension takes the report's place, which names no file.
  EXPECT_EQ(Call("vlx@s3nha@" + rel + "@.x"), IVellixReportImpl::Rejeicao);
  // An empty item is dropped, so the directory becomes the password.
  EXPECT_EQ(Call("vlx@@" + rel + "@" + rel + "@service_report.def"), IVellixReportImpl::Rejeicao);
  // A drive letter is the data module's error: a fault.
  EXPECT_THROW(Call("vlx@s3nha@C:\\rel@vendas"), EInOutError);
  // The user's case counts.
  EXPECT_EQ(Call("VLX@s3nha@" + rel + "@service_report.def"), IVellixReportImpl::Rejeicao);
}

TEST_F(Request, SuccessLinksTheDocument) {
  std::string answer = Call("vlx@s3nha@" + rel + "@service_report.def@TITULO=Jo\xE3o@.pdf");
  auto written = Written();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(answer, IVellixReportImpl::Sucesso("http://h/docs", written[0]));
  EXPECT_EQ(written[0].substr(written[0].size() - 4), ".pdf");
}

TEST_F(Request, RefusedInput) {
  TListener listener;
  WriteListener(listener.Port());
  enum TAnswer { Rejection, Fault, Connects };
  const struct {
    std::string report, extension, user, password;
    TAnswer answer;
  } cases[] = {
      {"../x", ".pdf", "vlx", "s3nha", Rejection},
      {"..\\x", ".pdf", "vlx", "s3nha", Rejection},
      {"a/../../x", ".pdf", "vlx", "s3nha", Rejection},
      {"/etc/x", ".pdf", "vlx", "s3nha", Rejection},
      {"\\x", ".pdf", "vlx", "s3nha", Rejection},
      {"..", ".pdf", "vlx", "s3nha", Rejection},
      {"missing.def", ".pdf", "vlx", "s3nha", Rejection},
      {"service_report.def", ".p/x", "vlx", "s3nha", Fault},
      {"service_report.def", "..", "vlx", "s3nha", Fault},
      {"service_report.def", ".", "vlx", "s3nha", Fault},
      {"service_report.def", ".pdf\"><b>", "vlx", "s3nha", Fault},
      {"service_report.def", ".pdf", "vlx", "wrong", Rejection},
      {"service_report.def", ".pdf", "other", "s3nha", Rejection},
      {"sub\\rel", ".pdf", "vlx", "s3nha", Connects},
      {"service_report.def", ".htm", "vlx", "s3nha", Connects},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.report + " " + c.extension + " " + c.user + "/" + c.password);
    int before = listener.Count();
    std::string source = c.user + "@" + c.password + "@" + rel + "@" + c.report + "@" + c.extension;
    if (c.answer == Rejection) {
      EXPECT_EQ(Call(source), IVellixReportImpl::Rejeicao);
    } else {
      // The listener is no database: a connection attempt fails too.
      try {
        Call(source);
        ADD_FAILURE() << "no fault";
      } catch (const Exception &e) {
        if (c.answer == Fault) {
          EXPECT_NE(e.Message.find(c.extension), std::string::npos) << e.Message;
        }
      }
    }
    EXPECT_EQ(listener.Count() - before, c.answer == Connects ? 1 : 0);
    EXPECT_TRUE(Written().empty());
  }
  // An empty report name: the request has only three items.
  EXPECT_EQ(Call("vlx@s3nha@" + rel), IVellixReportImpl::Rejeicao);
  EXPECT_EQ(listener.Count(), 2);
}

TEST_F(Request, CommandLineArgumentSkipsTheSetUp) {
  TListener listener;
  WriteListener(listener.Port());
  SetCommandLine({".XLS"});
  EXPECT_THROW(Call("vlx@s3nha@" + rel + "@service_report.def"), Exception);
  SetCommandLine({});
  EXPECT_EQ(listener.Count(), 0);
}

// The web module's paths through the CGI application.
TEST_F(Request, Paths) {
  IVellixReportIntf::InitializeUnit();
  IVellixReportImpl::InitializeUnit();
  TCGIApplication application;
  application.CreateForm(Unit1::WebModule1);
  for (const char *path : {"/report1", "/report2", "/elsewhere", "/wsdl"}) {
    std::istringstream in;
    std::ostringstream response;
    application.Run(in, response, [&](const char *name) -> const char * {
      if (std::string(name) == "REQUEST_METHOD")
        return "GET";
      if (std::string(name) == "PATH_INFO")
        return path;
      return nullptr;
    });
    std::string r = response.str();
    std::string body = r.substr(r.find("\r\n\r\n") + 4);
    EXPECT_EQ(r.substr(0, 15), "Status: 200 OK\r") << path;
    if (std::string(path) == "/wsdl") {
      EXPECT_NE(body.find("IIVellixReport"), std::string::npos);
    } else {
      EXPECT_EQ(body, "") << path;
    }
  }
  InvokeRegistry::Clear();
}

} // namespace
