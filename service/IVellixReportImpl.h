// The class that serves the SOAP operation: each call makes a web module of
// its own, hands it the request string and turns the outcome into the answer.
#pragma once

#include <string>
#include <string_view>

#include "service/IVellixReportIntf.h"

class TIVellixReport : public TInvokableClass, public IIVellixReport {
public:
  std::string VlxFile(std::string sSource) override;
};

namespace IVellixReportImpl {

// The answer for a request that was refused or produced nothing, byte for
// byte as clients have always seen it.
inline constexpr std::string_view Rejeicao =
    "<title>Vellix Report Tool by Kalvo SOFTWARE</tile> <HTML>  <font face=\"verdana\" "
    "color=\"red\"><center><h1>User or Password not accepted<h1></center></font></HTML>";

// The answer that sends the client to the document under the base address;
// the name is escaped for HTML.
std::string Sucesso(const std::string &baseAddress, const std::string &arquivo);

// "ipserv" of section "Lang" of vlx.ini beside the program; "localhost" without it.
std::string BaseAddress();

// Registers TIVellixReport as the class of IIVellixReport.
void InitializeUnit();

} // namespace IVellixReportImpl
