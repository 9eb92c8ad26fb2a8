// Registration of the report server's SOAP interface.
#include "service/IVellixReportIntf.h"

namespace IVellixReportIntf {

void InitializeUnit() {
  InvokeRegistry::RegisterInterface(
      InterfaceName, UnitName, InterfaceGUID,
      {InvokeRegistry::Method("VlxFile", &IIVellixReport::VlxFile, {"sSource"})});
}

} // namespace IVellixReportIntf
