// Settings files: reading values as the private profile does, typed values,
// sections and keys, and writing that keeps the rest of the file and its mode.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "platform/system/IniFiles.h"
#include "platform/system/StringList.h"
#include "tests/TestTools.h"

namespace {

class SystemIniFiles : public ::testing::Test {
protected:
  std::string path = std::string(VLX_BINARY_DIR) + "/ini-test-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
  void SetUp() override { std::remove(path.c_str()); }
  void TearDown() override { std::remove(path.c_str()); }
  void Put(const std::string &bytes) { TestTools::WriteFile(path, bytes); }
  std::string Get() { return TestTools::ReadFile(path); }
};

using StringList::Lines;
using V = std::vector<std::string>;

} // namespace

TEST_F(SystemIniFiles, ReadsValuesLikeThePrivateProfile) {
  struct Case {
    const char *file, *section, *key, *expected;
  } cases[] = {
      {"[Lang]\r\nipserv=http://h/p\r\n", "Lang", "ipserv", "http://h/p"},
      {"[LANG]\nIPSERV=x\n", "lang", "IpServ", "x"},                      // names ignore case
      {"[\xc9tat]\n\xc9t\xe9=1\n", "\xe9TAT", "\xe9T\xc9", "1"},          // accented letters too
      {"[s]\n  key  =   spaced value  \t\n", "s", "key", "spaced value"}, // blanks trimmed
      {"[s]\nk=\"quoted \"\n", "s", "k", "quoted "},                      // one pair of quotes
      {"[s]\nk='single'\n", "s", "k", "single"},
      {"[s]\nk=\"\"x\"\"\n", "s", "k", "\"x\""}, // only one pair
      {"[s]\nk=\"open\n", "s", "k", "\"open"},   // no closing quote
      {"[s]\nk=\"mixed'\n", "s", "k", "\"mixed'"},
      {"[s]\nk=\"\n", "s", "k", "\""},
      {"[s]\nk=first\nk=second\n", "s", "k", "first"},         // first key wins
      {"[s]\nk=one\n[S]\nk=two\nother=3\n", "s", "k", "one"},  // first section wins
      {"[s]\nk=one\n[S]\nother=3\n", "s", "other", "default"}, // later copy is not read
      {"[s]\n;k=commented\nk=real\n", "s", "k", "real"},
      {"[s]\n  ;k=commented\n", "s", "k", "default"},
      {"[s]\nk=a;b\n", "s", "k", "a;b"}, // ";" inside a value stays
      {"[s]\nk=\n", "s", "k", ""},
      {"[s]\nk\n", "s", "k", "default"}, // a key line without "="
      {"k=before\n[s]\n", "s", "k", "default"},
      {"[s]\r\nk=1\r\n[t]\r\nk=2", "t", "k", "2"}, // no final line break
      {"  [ Lang ]  \nk=1\n", "Lang", "k", "1"},
      {"[s]\nk=a=b\n", "s", "k", "a=b"},
      {"[s]\rk=cr only\r", "s", "k", "cr only"},
      {"", "s", "k", "default"},
      {"\xEF\xBB\xBF[Crypt]\r\nKey=k\r\n", "Crypt", "Key", "k"}, // an editor's byte-order mark
      {"\xEF\xBB\xBF\r\n[s]\r\nk=1\r\n", "s", "k", "1"},
      {"[s]\n\xEF\xBB\xBFk=1\n", "s", "k", "default"}, // a mark elsewhere is text
  };
  for (const auto &c : cases) {
    Put(c.file);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.expected) << c.file;
  }
}

TEST_F(SystemIniFiles, MissingFileGivesDefaults) {
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("BANCO", "CAMINHO", ""), "");
  EXPECT_EQ(ini.ReadInteger("s", "n", 7), 7);
  EXPECT_TRUE(ini.ReadBool("s", "b", true));
  EXPECT_FALSE(ini.SectionExists("BANCO"));
  EXPECT_FALSE(ini.ValueExists("BANCO", "CAMINHO"));
  TStringList list;
  list.Add("stale");
  ini.ReadSections(list);
  EXPECT_EQ(list.Count(), 0);
}

// A folder where the file should be is an error naming it, never the defaults.
TEST_F(SystemIniFiles, AFolderInPlaceOfTheFileRaises) {
  ASSERT_TRUE(std::filesystem::create_directory(path));
  TIniFile ini(path);
  try {
    ini.ReadString("Crypt", "Key", "default");
    ADD_FAILURE() << "read";
  } catch (const EFOpenError &e) {
    EXPECT_NE(e.Message.find(path), std::string::npos) << e.Message;
  }
  EXPECT_THROW(ini.SectionExists("Crypt"), EFOpenError);
  std::filesystem::remove(path);
}

TEST_F(SystemIniFiles, TypedValues) {
  Put("[n]\nint=42\nhex=0x1F\ndollar=$10\nbad=12abc\nneg= -5 \nzero=0\nyes=1\nodd=2\nword=true\n");
  TIniFile ini(path);
  struct Case {
    const char *key;
    int32_t integer;
    bool boolean;
  } cases[] = {{"int", 42, true},   {"hex", 31, true},  {"dollar", 16, true}, {"bad", -1, false},
               {"neg", -5, true},   {"zero", 0, false}, {"yes", 1, true},     {"odd", 2, true},
               {"word", -1, false}, {"none", -1, false}};
  for (const auto &c : cases) {
    EXPECT_EQ(ini.ReadInteger("n", c.key, -1), c.integer) << c.key;
    EXPECT_EQ(ini.ReadBool("n", c.key, false), c.boolean) << c.key;
  }
  // A value that is not a number falls back to the default, even a true one.
  EXPECT_TRUE(ini.ReadBool("n", "word", true));

  Put("[f]\nplain=2.5\ncomma=2,5\nbad=x\n");
  EXPECT_EQ(ini.ReadFloat("f", "plain", -1), 2.5);
  EXPECT_EQ(ini.ReadFloat("f", "comma", -1), -1); // the settings say "."
  EXPECT_EQ(ini.ReadFloat("f", "bad", -1), -1);
  EXPECT_EQ(ini.ReadFloat("f", "none", -1), -1);
  ini.WriteFloat("f", "written", 0.125);
  EXPECT_EQ(ini.ReadString("f", "written", ""), "0.125");
}

TEST_F(SystemIniFiles, SectionsAndKeys) {
  Put("[A]\nk1=1\nK1=dup\nk2=\"q\"\nbare\n;note=x\n[b]\n[a]\nk3=3\n[C]\nz=9\n");
  TIniFile ini(path);
  TStringList list;
  ini.ReadSections(list);
  EXPECT_EQ(Lines(list), (V{"A", "b", "C"}));
  ini.ReadSection("a", list);
  EXPECT_EQ(Lines(list), (V{"k1", "k2", "bare"}));
  ini.ReadSectionValues("A", list);
  EXPECT_EQ(Lines(list), (V{"k1=1", "k2=q", "bare="}));
  EXPECT_TRUE(ini.SectionExists("c"));
  EXPECT_FALSE(ini.SectionExists("b")); // holds no key
  EXPECT_FALSE(ini.SectionExists("none"));
  EXPECT_TRUE(ini.ValueExists("A", "K2"));
  EXPECT_TRUE(ini.ValueExists("A", "bare"));
  EXPECT_FALSE(ini.ValueExists("A", "k3")); // only in the second copy of the section
  EXPECT_FALSE(ini.ValueExists("A", "note"));
}

TEST_F(SystemIniFiles, WritingKeepsTheRestOfTheFile) {
  Put("; settings\n[Lang]\ntype=,\n\n[BANCO]\nCAMINHO = c:\\x ; old\n");
  TIniFile ini(path);
  ini.WriteString("lang", "ipserv", "http://srv/rel"); // new key after the last key
  ini.WriteString("banco", "caminho", "/data");        // replaced, name kept as spelled
  ini.WriteInteger("New", "n", -3);                    // new section at the end
  ini.WriteBool("New", "b", true);
  EXPECT_EQ(Get(), "; settings\r\n[Lang]\r\ntype=,\r\nipserv=http://srv/rel\r\n\r\n[BANCO]\r\n"
                   "CAMINHO=/data\r\n\r\n[New]\r\nn=-3\r\nb=1\r\n");
  EXPECT_EQ(ini.ReadString("Lang", "type", ""), ",");
  EXPECT_EQ(ini.ReadInteger("new", "N", 0), -3);

  ini.DeleteKey("Lang", "type");
  ini.EraseSection("banco");
  ini.DeleteKey("none", "x");
  EXPECT_EQ(Get(), "; settings\r\n[Lang]\r\nipserv=http://srv/rel\r\n\r\n[New]\r\nn=-3\r\nb=1\r\n");

  // A byte-order mark stays where the editor put it.
  Put("\xEF\xBB\xBF[Crypt]\r\nKey=old\r\n");
  ini.WriteString("Crypt", "Key", "new");
  EXPECT_EQ(Get(), "\xEF\xBB\xBF[Crypt]\r\nKey=new\r\n");
}

TEST_F(SystemIniFiles, WritingCreatesTheFileAndKeepsItsMode) {
  TIniFile ini(path);
  ini.WriteString("s", "k", "v");
  EXPECT_EQ(Get(), "[s]\r\nk=v\r\n");
  chmod(path.c_str(), 0640);
  ini.WriteString("s", "k", "w");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(ini.ReadString("s", "k", ""), "w");

  TIniFile nowhere(std::string(VLX_BINARY_DIR) + "/no-such-folder/x.ini");
  try {
    nowhere.WriteString("s", "k", "v");
    FAIL() << "no exception";
  } catch (const EIniFileException &e) {
    EXPECT_NE(e.Message.find("Unable to write to "), std::string::npos) << e.Message;
  }
}
