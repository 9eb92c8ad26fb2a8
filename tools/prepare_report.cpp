// Developer tool: runs a binary report definition the way the server's runner
// does (the "type" setting, marked controls hidden, the datasets opened with
// the NAME=VALUE arguments bound to the read-only queries, the scripts) and
// saves its first report once per output file; the extension chooses the
// writer (".pdf" the PDF writer), any other is written as a native page file.
// Usage: prepare_report [-d DIRECTORY] DEFINITION [NAME=VALUE...] OUTPUT...
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/RLReport.h"
#include "pagemodel/RLMetaFile.h"
#include "platform/data/DataClasses.h"
#include "platform/script/Scripter.h"
#include "platform/system/Files.h"
#include "platform/system/Process.h"
#include "service/UDados.h"
#include "service/UFormForma.h"
#include "service/Unit1.h"
#include "service/run_time_arquivos.h"
#include "writers/RLPDFFilter.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: prepare_report [-d DIRECTORY] DEFINITION [NAME=VALUE...] OUTPUT...\n"
               "Runs the definition as the server does and saves its first report to each\n"
               "OUTPUT; the extension chooses the writer (.pdf), any other gives a page file.\n"
               "The NAME=VALUE arguments are bound to the read-only queries as a request's\n"
               "parameters are. With -d, DIRECTORY stands for the request's directory and the\n"
               "server's folder: its Auvellix.xml and vellix.dat give the data module's\n"
               "connection (FormDados.VConnection) and its vlx.ini the \"type\" setting.\n");
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  std::string directory;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "-d") == 0) {
    directory = argv[2];
    first = 3;
  }
  if (argc - first < 2)
    return Usage();
  std::string definition = argv[first];
  TStringList parametros;
  std::vector<std::string> outputs;
  for (int i = first + 1; i < argc; ++i) {
    if (std::strchr(argv[i], '='))
      parametros.Add(argv[i]);
    else
      outputs.push_back(argv[i]);
  }
  if (outputs.empty())
    return Usage();
  try {
    DataClasses::RegisterClasses();
    RLReport::RegisterClasses();
    Scripting::RegisterClasses();
    // The writers are live before the definition is read, as in the server.
    TOwned<TRLPDFFilter> pdf{new TRLPDFFilter(nullptr)};
    TOwned<TWebModule1> web;
    if (!directory.empty()) {
      SetProgramDir(directory);
      // The tool's own arguments are not a web server's: the module sets itself up.
      SetCommandLine({});
      web.reset(new TWebModule1(nullptr));
      web->DiretorioRelatorios = directory;
      Unit1::WebModule1 = web.get();
      Forms::Application().CreateForm(UDados::FormDados);
      UDados::FormDados->Conecta();
    }
    if (!FileExists(definition)) {
      std::fprintf(stderr, "prepare_report: cannot open %s\n", definition.c_str());
      return 1;
    }
    TOwned<TFormForma1> form{new TFormForma1(nullptr)};
    run_time_arquivos::LeDefinicao(definition, form.get());
    TRLReport *report = run_time_arquivos::PreparaExecucao(form.get(), true, parametros);
    if (!report) {
      std::fprintf(stderr, "prepare_report: %s holds no report\n", definition.c_str());
      return 1;
    }
    for (const std::string &output : outputs) {
      report->SaveToFile(output);
      std::printf("%s: %d pages\n", output.c_str(), report->Pages()->PageCount());
    }
  } catch (const Exception &e) {
    std::fprintf(stderr, "prepare_report: %s\n", e.Message.c_str());
    return 1;
  }
  return 0;
}
