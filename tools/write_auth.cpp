// Developer tool: writes an authentication file ("Auvellix.xml") for a report
// directory, enciphering the database password and the caller's user and
// password with the key of the given vlx.ini, so that no fixture is
// enciphered by hand.
// Usage: write_auth VLX_INI OUTPUT NAME=value...
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "platform/system/Random.h"
#include "platform/system/Text1252.h"
#include "platform/web/SOAPEnvelope.h"
#include "service/UFormataExtenso.h"

namespace {

// Builds a one-row XML data packet from the NAME=value arguments and writes it out. The table of
// fields drives every stage: it decides which names are accepted, supplies the metadata, fixes the
// order of the row's attributes and marks the values to encipher. The key is read and the XML
// completed before OUTPUT is opened, so an exception up to that point leaves an existing file
// untouched.
struct TCampo {
  const char *Nome;
  const char *Tipo;
  bool Cifrado;
};

// The fields of the file, in the order the data module declares them.
const TCampo Campos[] = {
    {"servidor", "fieldtype=\"string\" WIDTH=\"100\"", false},
    {"Drive", "fieldtype=\"string\" WIDTH=\"40\"", false},
    {"Usuario", "fieldtype=\"string\" WIDTH=\"40\"", false},
    {"banco", "fieldtype=\"string\" WIDTH=\"100\"", false},
    {"porta", "fieldtype=\"i4\"", false},
    {"password", "fieldtype=\"string\" WIDTH=\"40\"", true},
    {"soap_password", "fieldtype=\"string\" WIDTH=\"30\"", true},
    {"soap_user", "fieldtype=\"string\" WIDTH=\"20\"", true},
};

} // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: write_auth VLX_INI OUTPUT NAME=value...\n"
                 "Writes the authentication file OUTPUT with one row. NAME is one of servidor,\n"
                 "Drive, Usuario, banco, porta (default 0), password, soap_password and\n"
                 "soap_user; the last three are enciphered with the key of VLX_INI.\n"
                 "Values are taken as UTF-8.\n");
    return 2;
  }
  std::map<std::string, std::string> valores = {{"porta", "0"}};
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    size_t eq = arg.find('=');
    bool conhecido = false;
    // The text before the first '=' must equal a field name in full and in the same case:
    // "porta=1" passes, while "Porta=1", "port=1" and "=1" are refused.
    for (const TCampo &c : Campos)
      conhecido = conhecido || (eq != std::string::npos && arg.compare(0, eq, c.Nome) == 0);
    if (!conhecido) {
      std::fprintf(stderr, "write_auth: '%s' names no field of the file\n", argv[i]);
      return 2;
    }
    // Only the first '=' separates, so "banco=a=b" stores "a=b". A repeated name keeps its last
    // value, which is also how an argument replaces the default porta.
    valores[arg.substr(0, eq)] = arg.substr(eq + 1);
  }
  try {
    std::string key = UFormataExtenso::CryptKey(argv[1]);
    std::string xml = "<?xml version=\"1.0\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\">"
                      "<METADATA><FIELDS>";
    for (const TCampo &c : Campos)
      xml += std::string("<FIELD attrname=\"") + c.Nome + "\" " + c.Tipo + "/>";
    xml += "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW";
    for (const TCampo &c : Campos) {
      auto v = valores.find(c.Nome);
      // A field that was not given is still declared in the metadata but gets no attribute in the
      // row; one given as "NAME=" gets an empty attribute.
      if (v == valores.end())
        continue;
      std::string valor = v->second;
      // Enciphering works on the Windows-1252 bytes, with a new Random byte for each value. An
      // empty value stays empty, and plain fields keep their UTF-8 bytes.
      if (c.Cifrado && !valor.empty())
        valor = UFormataExtenso::Encipher(Text1252::FromUtf8(valor), key,
                                          static_cast<uint8_t>(Random(256)));
      xml += std::string(" ") + c.Nome + "=\"" + SOAPEnvelope::XmlEscape(valor, true) + "\"";
    }
    xml += "/></ROWDATA></DATAPACKET>\n";
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << xml;
    if (!out.flush()) {
      std::fprintf(stderr, "write_auth: cannot write %s\n", argv[2]);
      return 1;
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "write_auth: %s\n", e.what());
    return 1;
  }
  return 0;
}
