// The :NAME scanner: placeholders outside quotes, comments and casts, names
// several times and in any case, and the rewrite into driver placeholders.
#include <gtest/gtest.h>

#include "platform/data/SqlParams.h"

namespace {

// Checks the scan that finds :NAME placeholders in SQL text and the rewrite that replaces them.
// Scan yields the distinct names in order of first use, compared without case, plus a list of
// occurrences; Rewrite needs that scan together with the same text. A last test covers which names
// count as plain identifiers.
TEST(DataSqlParams, FindsPlaceholdersOnlyWhereTheyAre) {
  struct {
    const char *sql;
    std::vector<std::string> names;
    const char *rewritten;
  } cases[] = {
      {"SELECT * FROM t WHERE a = :A AND b = :b_2",
       {"A", "b_2"},
       "SELECT * FROM t WHERE a = ? AND b = ?"},
      {"WHERE a = :x OR b = :X", {"x"}, "WHERE a = ? OR b = ?"},
      {"WHERE a = ':no' AND b = \":nor\" AND c = :yes",
       {"yes"},
       "WHERE a = ':no' AND b = \":nor\" AND c = ?"},
      {"WHERE a = 'it''s :no' AND c = :c", {"c"}, "WHERE a = 'it''s :no' AND c = ?"},
      {"SELECT x::integer, :p::text", {"p"}, "SELECT x::integer, ?::text"},
      {"SELECT 1 -- :comment\n, :after", {"after"}, "SELECT 1 -- :comment\n, ?"},
      {"SELECT /* :block */ :v", {"v"}, "SELECT /* :block */ ?"},
      {"SELECT $$ :dollar $$, $q$ :q $q$, :z", {"z"}, "SELECT $$ :dollar $$, $q$ :q $q$, ?"},
      {"SELECT a$b, :n$1", {"n$1"}, "SELECT a$b, ?"},
      {"SELECT ':unterminated", {}, "SELECT ':unterminated"},
      {"SELECT : x, :1, :", {}, "SELECT : x, :1, :"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sql);
    SqlParams::TScan scan = SqlParams::Scan(c.sql);
    EXPECT_EQ(scan.Names, c.names);
    EXPECT_EQ(SqlParams::Rewrite(c.sql, scan, [](int) { return std::string("?"); }), c.rewritten);
  }
}

TEST(DataSqlParams, OccurrencesPointAtTheirName) {
  SqlParams::TScan scan = SqlParams::Scan("a = :One, b = :two, c = :ONE");
  ASSERT_EQ(scan.Occurrences.size(), 3u);
  EXPECT_EQ(scan.Occurrences[0].Index, 0);
  EXPECT_EQ(scan.Occurrences[1].Index, 1);
  // :ONE is the name of :One again, so its index is 0 and not 2.
  EXPECT_EQ(scan.Occurrences[2].Index, 0);
  // The callback receives the number of the occurrence, not the index of the name. The repeated
  // name therefore becomes $3, and a caller has to supply a value per occurrence.
  EXPECT_EQ(SqlParams::Rewrite("a = :One, b = :two, c = :ONE", scan,
                               [](int k) { return "$" + std::to_string(k + 1); }),
            "a = $1, b = $2, c = $3");
}

TEST(DataSqlParams, PlainIdentifiers) {
  // A dollar sign is accepted after the first character, but below not as the first.
  for (const char *ok : {"PEDIDOS", "t_1", "x$y", "_k", "a$$"})
    EXPECT_TRUE(SqlParams::IsPlainIdentifier(ok)) << ok;
  for (const char *bad :
       {"", "a b", "t;DROP", "a.b", "\"q\"", "a-b", "t\xE9", "123", "1", "$1", "$$", "$a", "\xC9t"})
    EXPECT_FALSE(SqlParams::IsPlainIdentifier(bad)) << bad;
}

} // namespace
