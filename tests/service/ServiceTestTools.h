// Helpers of the service tests: a private folder per test that stands in for
// the program's folder and the request's directory, and authentication files
// written as the client dataset stores them.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/Variant.h"
#include "platform/script/Scripter.h"
#include "platform/system/Process.h"
#include "platform/system/Text1252.h"
#include "tests/TestTools.h"

namespace ServiceTestTools {

// The folder a test stands in for the program's folder and the request's.
using TScratchDir = TestTools::TTempFolder;
using TestTools::WriteFile;

// Points the program's folder at dir for as long as it lives, with no
// command-line arguments.
class TProgramDir {
public:
  explicit TProgramDir(const std::string &dir) {
    SetProgramDir(dir);
    SetCommandLine({});
  }
  ~TProgramDir() {
    SetProgramDir("");
    SetCommandLine({});
  }
};

// One row: attribute name to its code page 1252 value; a missing name is null.
using TRow = std::map<std::string, std::string>;

inline std::string XmlAttribute(const std::string &text) {
  std::string out;
  for (char c : Text1252::ToUtf8(text)) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default: out += c;
    }
  }
  return out;
}

// The authentication packet with the given rows; fields names the FIELD
// entries to declare (all eight when empty).
inline std::string AuthPacket(const std::vector<TRow> &rows, std::vector<std::string> fields = {}) {
  static const std::vector<std::pair<std::string, std::string>> all = {
      {"servidor", "fieldtype=\"string\" WIDTH=\"100\""},
      {"Drive", "fieldtype=\"string\" WIDTH=\"40\""},
      {"Usuario", "fieldtype=\"string\" WIDTH=\"40\""},
      {"banco", "fieldtype=\"string\" WIDTH=\"100\""},
      {"porta", "fieldtype=\"i4\""},
      {"password", "fieldtype=\"string\" WIDTH=\"40\""},
      {"soap_password", "fieldtype=\"string\" WIDTH=\"30\""},
      {"soap_user", "fieldtype=\"string\" WIDTH=\"20\""}};
  if (fields.empty())
    for (const auto &f : all)
      fields.push_back(f.first);
  std::string xml = "<?xml version=\"1.0\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\">"
                    "<METADATA><FIELDS>";
  for (const auto &f : all)
    for (const auto &name : fields)
      if (name == f.first)
        xml += "<FIELD attrname=\"" + f.first + "\" " + f.second + "/>";
  xml += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
  for (const TRow &row : rows) {
    xml += "<ROW";
    for (const auto &[name, value] : row)
      xml += " " + name + "=\"" + XmlAttribute(value) + "\"";
    xml += "/>";
  }
  return xml + "</ROWDATA></DATAPACKET>\n";
}

// Runs the routine Test of a script in a scripter of its own: its result's
// type and text, or "!" and the message when the script does not compile or raises.
inline std::string RunScript(const std::string &script) {
  TOwned<TComponent> form{new TComponent(nullptr)};
  auto *scripter = new TatPascalScripter(form.get());
  scripter->SourceCode.SetText(script);
  try {
    std::vector<Variant> none;
    Variant v = scripter->CallRoutine("Test", none);
    return Variant::TypeName(v.Type()) + ":" + Variants::VarToStr(v);
  } catch (const Exception &e) {
    return "!" + e.Message;
  }
}

} // namespace ServiceTestTools
