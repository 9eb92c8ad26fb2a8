// The whole cost of one request: alternates the report server as a CGI
// process (a POST of the SOAP envelope to "/soap/IIVellixReport", the sample
// definition over its SQLite database, one page, a fresh output folder as
// the current directory) with /bin/true, each started by fork and exec and
// waited for, and prints on one line the runs, the median request in ms, the
// median /bin/true in ms, their ratio and the peak resident memory of a
// request in kB. Every answer must be a success link.
//
//   cgi_request [RUNS [BUILD_DIR]]    RUNS defaults to 50; BUILD_DIR to the
//                                     tree this program was built in
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TRun {
  double ms;
  long maxRssKb;
};

// Starts program with the environment, stdin from input and stdout to output
// (both optional), in dir, and waits for it.
TRun Start(const std::string &program, const std::vector<std::string> &environment,
           const std::string &input, const std::string &output, const std::string &dir) {
  std::vector<char *> envp;
  for (const auto &e : environment)
    envp.push_back(const_cast<char *>(e.c_str()));
  envp.push_back(nullptr);
  char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (!dir.empty() && chdir(dir.c_str()) != 0)
      _exit(126);
    if (!input.empty()) {
      int in = open(input.c_str(), O_RDONLY);
      if (in < 0 || dup2(in, 0) < 0)
        _exit(126);
    }
    if (!output.empty()) {
      int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || dup2(out, 1) < 0)
        _exit(126);
    }
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(program + " did not end well");
  auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

std::string Read(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 50;
  fs::path build =
      argc > 2 ? fs::path(argv[2]) : fs::canonical("/proc/self/exe").parent_path().parent_path();
  if (runs < 1) {
    std::fprintf(stderr, "usage: cgi_request [RUNS [BUILD_DIR]]\n");
    return 2;
  }
  try {
    std::string pattern = (fs::temp_directory_path() / "vlx-cgi-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make a work folder");
    fs::path work = pattern;
    fs::create_directories(work / "bin");
    fs::create_directories(work / "reports");
    fs::create_directories(work / "tmp");
    fs::copy_file(build / "service/VellixReportServer", work / "bin/VellixReportServer");
    fs::permissions(work / "bin/VellixReportServer", fs::perms::owner_all);
    Write(work / "bin/vellix.dat", "");
    Write(work / "bin/vlx.ini", "[Lang]\nipserv=http://127.0.0.1/docs\n[Crypt]\nKey=bench-key\n");
    fs::copy_file(build / "samples/service_report.def", work / "reports/service_report.def");
    fs::copy_file(build / "samples/sample.db", work / "reports/sample.db");
    std::string tool = (build / "tools/write_auth").string();
    std::string command = tool + " " + (work / "bin/vlx.ini").string() + " " +
                          (work / "reports/Auvellix.xml").string() +
                          " Drive=sqlite-3 banco=" + (work / "reports/sample.db").string() +
                          " soap_user=vlx soap_password=bench";
    if (std::system(command.c_str()) != 0)
      throw std::runtime_error("write_auth failed");
    std::string source =
        "vlx@bench@" + (work / "reports").string() + "@service_report.def@TITULO=Bench@.pdf";
    std::string envelope = "<?xml version=\"1.0\" encoding=\"utf-8\"?><SOAP-ENV:Envelope "
                           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>"
                           "<NS1:VlxFile xmlns:NS1=\"urn:IVellixReportIntf-IIVellixReport\">"
                           "<sSource xsi:type=\"xsd:string\">" +
                           source + "</sSource></NS1:VlxFile></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    Write(work / "request.xml", envelope);
    std::vector<std::string> environment = {
        "REQUEST_METHOD=POST",
        "PATH_INFO=/soap/IIVellixReport",
        "SCRIPT_NAME=/cgi-bin/vlx.cgi",
        "SERVER_NAME=127.0.0.1",
        "SERVER_PORT=80",
        "CONTENT_TYPE=text/xml; charset=utf-8",
        "CONTENT_LENGTH=" + std::to_string(envelope.size()),
        "TMPDIR=" + (work / "tmp").string(),
        "PATH=/usr/bin:/bin",
    };
    std::vector<double> request, bare;
    long peak = 0;
    for (int i = 0; i < runs; ++i) {
      fs::path out = work / ("out" + std::to_string(i));
      fs::create_directories(out);
      TRun r = Start((work / "bin/VellixReportServer").string(), environment,
                     (work / "request.xml").string(), (work / "answer.xml").string(), out.string());
      if (Read(work / "answer.xml").find("content=\"1;URL=http://127.0.0.1/docs/T") ==
          std::string::npos)
        throw std::runtime_error("a request did not answer with a link: " +
                                 Read(work / "answer.xml"));
      request.push_back(r.ms);
      peak = std::max(peak, r.maxRssKb);
      fs::remove_all(out);
      bare.push_back(Start("/bin/true", {}, "", "", "").ms);
    }
    double mr = Median(request), mb = Median(bare);
    std::printf("runs %d  request %.2f ms  /bin/true %.2f ms  ratio %.1f  peak %ld kB\n", runs, mr,
                mb, mr / mb, peak);
    fs::remove_all(work);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "cgi_request: %s\n", e.what());
    return 1;
  }
  return 0;
}
