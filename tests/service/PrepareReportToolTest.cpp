// prepare_report run as a program: a definition printed the runner's way,
// with NAME=VALUE arguments bound to its read-only queries, marked controls
// hidden, and the data module's connection taken from a directory holding
// the authentication file. The PDF is read back with pdftotext.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/streaming/FormData.h"
#include "platform/streaming/FormText.h"
#include "service/UFormataExtenso.h"
#include "tests/service/RunnerTestTools.h"
#include "tests/service/ServiceTestTools.h"

namespace {

std::string Output(const std::string &command) {
  FILE *pipe = popen((command + " 2>&1").c_str(), "r");
  std::string output;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, pipe))
    output.append(buf, n);
  pclose(pipe);
  return output;
}

// A report over a read-only query that echoes NOME, on the connection named.
std::string DefinitionText(const std::string &connectionName, const std::string &connection) {
  return "object Def: TForm\n" + connection +
         "  object Echo: TZReadOnlyQuery\n    Connection = " + connectionName +
         "\n    SQL.Strings = (\n      'select :NOME as NAME')\n"
         "    Params = <\n      item\n        DataType = ftString\n        Name = 'NOME'\n"
         "        ParamType = ptUnknown\n        Value = 'stored'\n      end>\n  end\n"
         "  object EchoSource: TDataSource\n    DataSet = Echo\n  end\n" +
         RunnerTestTools::ReportText("EchoSource", "NAME") + "end\n";
}

TEST(PrepareReportTool, RunsADefinitionAsTheRunnerDoes) {
  ServiceTestTools::TScratchDir dir{"vlx-prepare-tool"};
  std::string tool = std::string(VLX_BINARY_DIR) + "/tools/prepare_report";
  std::string def = (dir / "echo.vlx").string();
  ServiceTestTools::WriteFile(
      def, FormData::WriteResource(FormText::Parse(DefinitionText(
               "Conn", "  object Conn: TZConnection\n    Protocol = 'sqlite-3'\n    Database = '" +
                           (dir / "echo.db").string() + "'\n  end\n"))));
  std::string pdf = (dir / "echo.pdf").string();
  std::string out = Output(tool + " '" + def + "' nome=Bruno '" + pdf + "'");
  EXPECT_NE(out.find("echo.pdf: 1 pages"), std::string::npos) << out;
  std::string text = Output("pdftotext '" + pdf + "' -");
  EXPECT_NE(text.find("Bruno"), std::string::npos) << text;
  EXPECT_EQ(text.find("marked"), std::string::npos) << text;

  // The data module's connection, from the directory's authentication file.
  std::string rel = dir.Make("rel");
  ServiceTestTools::WriteFile(rel + "/vellix.dat", "");
  ServiceTestTools::WriteFile(
      rel + "/Auvellix.xml",
      ServiceTestTools::AuthPacket({{{"servidor", ""},
                                     {"Drive", "sqlite-3"},
                                     {"banco", rel + "/module.db"},
                                     {"porta", "0"},
                                     {"Usuario", "u"},
                                     {"password", UFormataExtenso::Crypt("C", "p")}}}));
  std::string moduleDef = rel + "/module.vlx";
  ServiceTestTools::WriteFile(moduleDef, FormData::WriteResource(FormText::Parse(
                                             DefinitionText("FormDados.VConnection", ""))));
  out = Output(tool + " -d '" + rel + "' '" + moduleDef + "' NOME=Ana '" + pdf + "'");
  EXPECT_NE(out.find("1 pages"), std::string::npos) << out;
  text = Output("pdftotext '" + pdf + "' -");
  EXPECT_NE(text.find("Ana"), std::string::npos) << text;
  // Without the directory there is no data module to name.
  out = Output(tool + " '" + moduleDef + "' '" + pdf + "'");
  EXPECT_NE(out.find("Invalid property value"), std::string::npos) << out;
}

} // namespace
