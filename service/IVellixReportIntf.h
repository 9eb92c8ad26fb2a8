// The report server's SOAP interface: one operation that takes the request
// string and answers an HTML text with the document's link or the rejection.
#pragma once

#include <string>

#include "platform/web/InvokeRegistry.h"

class IIVellixReport : public IInvokable {
public:
  // The parameter's name is part of the contract: envelopes carry it.
  virtual std::string VlxFile(std::string sSource) = 0;
};

namespace IVellixReportIntf {

inline constexpr char InterfaceName[] = "IIVellixReport";
inline constexpr char UnitName[] = "IVellixReportIntf";
inline constexpr char InterfaceGUID[] = "{E845E6D6-1210-49B2-BFB6-FA6CFEAE5D0D}";

// Registers IIVellixReport, whose namespace becomes
// urn:IVellixReportIntf-IIVellixReport.
void InitializeUnit();

} // namespace IVellixReportIntf
