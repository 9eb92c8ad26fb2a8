// Reader of the client dataset's XML data packet: DATAPACKET with METADATA
// (FIELDS of FIELD attrname / fieldtype / WIDTH / DECIMALS / SUBTYPE) and
// ROWDATA (ROW elements carrying each field as an attribute).
#pragma once

#include <string>
#include <vector>

#include "platform/data/DbDriver.h"

VLX_DECLARE_EXCEPTION(EDataPacketError, EDatabaseError)

namespace DataPacket {

struct TPacket {
  std::vector<DbDriver::TDbColumn> Columns;
  std::vector<std::vector<DbDriver::TDbValue>> Rows;
};

// Reads a packet from its bytes. The encoding is the one the XML declaration
// names, else UTF-8 when the bytes are valid UTF-8, else code page 1252.
// Texts come out in code page 1252. Raises EDataPacketError on anything that
// is not a well-formed packet; for a value that does not read as its field's
// kind, the error names the field and the row, never the value.
TPacket Read(const std::string &bytes);

} // namespace DataPacket
