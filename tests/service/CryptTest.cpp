// The credential cipher: round trips, fixed vectors computed independently
// of this code, odd and bad cipher texts, and the key setting in vlx.ini.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "service/UFormataExtenso.h"
#include "tests/service/ServiceTestTools.h"

using namespace UFormataExtenso;
using ServiceTestTools::TProgramDir;
using ServiceTestTools::TScratchDir;
using ServiceTestTools::WriteFile;

namespace {

// Each test gets a program folder of its own, without vlx.ini unless it writes one.
class Crypt : public testing::Test {
protected:
  TScratchDir scratch;
  TProgramDir program{scratch.Path()};
};

} // namespace

TEST_F(Crypt, RoundTripsEveryCodeFrom1To255) {
  std::mt19937 gen(20081);
  std::uniform_int_distribution<int> code(1, 255), length(1, 300);
  for (int i = 0; i < 200; ++i) {
    std::string plain(static_cast<size_t>(length(gen)), ' ');
    for (char &c : plain)
      c = static_cast<char>(code(gen));
    std::string cipher = UFormataExtenso::Crypt("C", plain);
    ASSERT_EQ(cipher.size(), 2 + 2 * plain.size());
    ASSERT_EQ(cipher.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    ASSERT_EQ(UFormataExtenso::Crypt("D", cipher), plain);
  }
  // Every start value against the one that used to come back wrong (code 255
  // when the running value is 255), and every code after every start.
  for (int start = 0; start < 256; ++start)
    for (int c = 1; c < 256; ++c) {
      std::string plain{static_cast<char>(c), static_cast<char>(255), static_cast<char>(c)};
      ASSERT_EQ(
          Decipher(Encipher(plain, DefaultCryptKey, static_cast<uint8_t>(start)), DefaultCryptKey),
          plain)
          << "start " << start << " code " << c;
    }
}

TEST_F(Crypt, StartValueIsRandom) {
  std::set<std::string> starts;
  for (int i = 0; i < 64; ++i)
    starts.insert(UFormataExtenso::Crypt("C", "SYSDBA").substr(0, 2));
  EXPECT_GT(starts.size(), 16u);
}

TEST_F(Crypt, FixedVectors) {
  const std::string x97(97, 'x');
  struct Case {
    std::string plain, key;
    uint8_t start;
    std::string cipher;
  } cases[] = {
      {"a", std::string(DefaultCryptKey), 0, "0031"},
      {"SYSDBA", std::string(DefaultCryptKey), 0x5A, "5AFD264EC057FA"},
      {"masterkey", std::string(DefaultCryptKey), 255, "FF3DEF549A54A4479E40"},
      {"\xFF", std::string(DefaultCryptKey), 0, "0050"},
      {"\xFF", std::string(DefaultCryptKey), 255, "FF50"},
      {"\xE9\xE7\xE3o", std::string(DefaultCryptKey), 0x80, "803A53003D"},
      {"Pre\xE7o 100%", std::string(DefaultCryptKey), 0x3C, "3CDC3E942EC98BEB2E0646"},
      {"xyz", "ab", 1, "0118F30F"}, // a short key is used again from its first character
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Encipher(c.plain, c.key, c.start), c.cipher) << c.plain;
    EXPECT_EQ(Decipher(c.cipher, c.key), c.plain) << c.cipher;
  }
  // Past the key's 95 characters the key starts again.
  std::string longer = Encipher(x97, DefaultCryptKey, 0x11);
  EXPECT_EQ(longer.size(), 196u);
  EXPECT_EQ(longer.substr(0, 8), "11D923AC");
  EXPECT_EQ(longer.substr(188), "7EA77099");
  EXPECT_EQ(Decipher(longer, DefaultCryptKey), x97);
}

TEST_F(Crypt, OddAndBadInputs) {
  struct Case {
    std::string acao, texto, result; // result "!": EConvertError
  } cases[] = {
      {"C", "", ""},
      {"D", "", ""},
      {"c", "abc", ""},
      {"d", "5AFD264EC057FA", ""},
      {"X", "5AFD264EC057FA", ""},
      {"D", "5afd264ec057fa", "SYSDBA"},  // small hexadecimal digits
      {"D", "5AFD264EC057FA7", "SYSDBA"}, // odd length: the last character is ignored
      {"D", "5AFD264EC057FAZ", "SYSDBA"},
      {"D", "0031Q", "a"},
      {"D", "5", "!"},
      {"D", "5A", "!"},  // a start value alone
      {"D", "5A3", "!"}, // as its first two characters
      {"D", "5AFG", "!"},
      {"D", "ZZ00", "!"},
      {"D", "5AFD26 E", "!"},
      {"D", "5AFD-1", "!"},
      {"D", "5AFD+1", "!"},
  };
  for (const Case &c : cases) {
    if (c.result != "!") {
      EXPECT_EQ(UFormataExtenso::Crypt(c.acao, c.texto), c.result) << c.acao << " " << c.texto;
      continue;
    }
    try {
      UFormataExtenso::Crypt(c.acao, c.texto);
      ADD_FAILURE() << c.texto << " was accepted";
    } catch (const EConvertError &e) {
      // The message never repeats the stored credential.
      EXPECT_EQ(e.Message.find(c.texto), std::string::npos) << e.Message;
      EXPECT_NE(e.Message.find("cipher text"), std::string::npos) << e.Message;
    }
  }
}

TEST_F(Crypt, KeySetting) {
  std::string ini = (scratch / "vlx.ini").string();
  EXPECT_EQ(CryptKey(), DefaultCryptKey); // no vlx.ini

  struct Case {
    std::string lines, key; // key "!": ECryptKeyError
  } cases[] = {
      {"[Lang]\r\ntype=,\r\n", std::string(DefaultCryptKey)},
      {"[Crypt]\r\nKey=Outra chave 123\r\n", "Outra chave 123"},
      {"[crypt]\r\nkey = \" blanks at the ends \"\r\n", " blanks at the ends "},
      {"\xEF\xBB\xBF[Crypt]\r\nKey=Outra chave 123\r\n", "Outra chave 123"}, // saved by an editor
      {"[Crypt]\r\nKey=\r\n", "!"},
      {"[Crypt]\r\nKey=\"\"\r\n", "!"},
  };
  for (const Case &c : cases) {
    WriteFile(ini, c.lines);
    if (c.key == "!") {
      EXPECT_THROW(CryptKey(), ECryptKeyError) << c.lines;
      EXPECT_THROW(UFormataExtenso::Crypt("D", "5AFD264EC057FA"), ECryptKeyError);
      EXPECT_THROW(UFormataExtenso::Crypt("C", "x"), ECryptKeyError);
      continue;
    }
    EXPECT_EQ(CryptKey(), c.key) << c.lines;
    std::string cipher = UFormataExtenso::Crypt("C", "segredo");
    EXPECT_EQ(Decipher(cipher, c.key), "segredo");
  }
  // A file written under one key reads differently under another.
  WriteFile(ini, "[Crypt]\r\nKey=Outra chave 123\r\n");
  EXPECT_NE(UFormataExtenso::Crypt("D", "5AFD264EC057FA"), "SYSDBA");
  EXPECT_THROW(Encipher("x", "", 0), ECryptKeyError);
  EXPECT_THROW(Decipher("0031", ""), ECryptKeyError);
}
