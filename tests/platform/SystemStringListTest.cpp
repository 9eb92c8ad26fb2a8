// String lists: name and value lines, line and comma texts, sorting and
// duplicates, objects and moves, files and streams, and splitting strings.
#include <gtest/gtest.h>

#include "platform/system/Streams.h"
#include "platform/system/StringList.h"

namespace {
using StringList::Lines;
using V = std::vector<std::string>;
} // namespace

// One list is edited from top to bottom, so the indexes expected further down depend on the edits
// before them.
TEST(SystemStringList, NameValueLines) {
  TStringList list;
  list.SetText("Title=First\r\ntitle=Second\r\nplain\r\nUrl=a=b=c\r\nEmpty=\r\n");
  EXPECT_EQ(list.Values("TITLE"), "First"); // any case, first line wins
  EXPECT_EQ(list.IndexOfName("title"), 0);
  EXPECT_EQ(list.Values("Url"), "a=b=c"); // the value keeps later "="
  EXPECT_EQ(list.Values("plain"), "");    // a line without "=" has no name
  EXPECT_EQ(list.IndexOfName("plain"), -1);
  // "Empty=" has a name with an empty value, while "plain" has no name at all. Values() would give
  // "" for both, so only IndexOfName tells them apart.
  EXPECT_EQ(list.IndexOfName("Empty"), 4);
  EXPECT_EQ(list.Names(3), "Url");
  EXPECT_EQ(list.ValueFromIndex(3), "a=b=c");
  EXPECT_EQ(list.Names(2), "");

  list.SetValues("TITLE", "Changed"); // replaces the first match, as named
  EXPECT_EQ(list[0], "TITLE=Changed");
  list.SetValues("title", ""); // removes the first match only
  EXPECT_EQ(Lines(list), (V{"title=Second", "plain", "Url=a=b=c", "Empty="}));
  list.SetValues("Missing", ""); // removing a missing name does nothing
  EXPECT_EQ(list.Count(), 4);
  // A value for a name not in the list appends a line; four lines were left, so this one gets
  // index 4.
  list.SetValues("PageNo", "3");
  EXPECT_EQ(list[4], "PageNo=3");
  list.SetValues("\xc9tat", "1"); // accented letters match without regard to case
  EXPECT_EQ(list.Values("\xe9TAT"), "1");

  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOfName("TITLE"), -1);
  EXPECT_EQ(list.IndexOfName("title"), 0);
}

// CR LF, a lone LF and a lone CR each end one line, and a break at the very end opens no further
// line. LF followed by CR is two breaks, so "a\n\rb" has an empty line in the middle.
TEST(SystemStringList, LineText) {
  struct Case {
    const char *text;
    V lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\n\rb", {"a", "", "b"}},
  };
  for (const auto &c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << c.text;
  }
  TStringList list;
  list.Add("x");
  list.Add("");
  // Each line gets its own CR LF, the last and the empty one too, so the text reads back as the
  // same two lines by the rules above.
  EXPECT_EQ(list.Text(), "x\r\n\r\n");
}

// An item is quoted when it holds a blank, a tab, the delimiter or a quote, and quotes inside it
// are doubled. A single empty line is written as two quotes, which keeps it apart from an empty
// list.
TEST(SystemStringList, CommaText) {
  struct Case {
    V lines;
    const char *text;
  } writes[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "b"}, "a,b"},
      {{"a b", "c"}, "\"a b\",c"},
      {{"x,y", "say \"hi\""}, "\"x,y\",\"say \"\"hi\"\"\""},
      {{"a", "", "b"}, "a,,b"},
      {{"tab\there"}, "\"tab\there\""},
  };
  for (const auto &c : writes) {
    TStringList list;
    for (const auto &l : c.lines)
      list.Add(l);
    EXPECT_EQ(list.CommaText(), c.text);
    TStringList back;
    back.SetCommaText(c.text);
    // The list of one empty line is checked in its written form only; the others must also read
    // back as the lines they came from.
    if (c.lines.size() != 1 || !c.lines[0].empty()) {
      EXPECT_EQ(Lines(back), c.lines) << c.text;
    }
  }
  // These texts are not in the form the list itself writes. A delimiter at either end adds an
  // empty item, an unclosed quote runs to the end, and a quote inside an unquoted item is an
  // ordinary character. A closing quote ends its item even with no delimiter after it, so
  // "\"q\"x,y" has three items.
  struct Read {
    const char *text;
    V lines;
  } reads[] = {
      {"  a , b ", {"a", "b"}},
      {"a b", {"a", "b"}}, // blanks separate outside quotes
      {"a,", {"a", ""}},
      {",a", {"", "a"}},
      {"\"open", {"open"}},
      {"a\"b,c", {"a\"b", "c"}},
      {"\"q\"x,y", {"q", "x", "y"}},
  };
  for (const auto &c : reads) {
    TStringList list;
    list.SetCommaText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << c.text;
  }
  // Blanks still separate when the delimiter is ";", so "b c" becomes two items. Only "d;e" is
  // quoted on the way out, because it holds the delimiter.
  TStringList semi;
  semi.Delimiter = ';';
  semi.SetDelimitedText("a;b c;\"d;e\"");
  EXPECT_EQ(Lines(semi), (V{"a", "b", "c", "d;e"}));
  EXPECT_EQ(semi.DelimitedText(), "a;b;c;\"d;e\"");
}

TEST(SystemStringList, SortedListsAndDuplicates) {
  TStringList list;
  list.SetSorted(true);
  // "apple" equals "Apple" when case is ignored, so five adds leave four lines.
  for (const char *s : {"pear", "Apple", "fig", "apple", "Banana"})
    list.Add(s);
  EXPECT_EQ(Lines(list), (V{"Apple", "Banana", "fig", "pear"})); // dupIgnore, any case
  EXPECT_EQ(list.IndexOf("PEAR"), 3);
  EXPECT_EQ(list.IndexOf("grape"), -1);
  int index;
  // A failed Find still sets the index to where the line would go: "cherry" belongs after "Banana"
  // at 1, so before "fig" at 2.
  EXPECT_FALSE(list.Find("cherry", index));
  EXPECT_EQ(index, 2);
  // Placing or replacing a line by index could break the order, so a sorted list refuses both.
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);
  EXPECT_THROW(list.Put(0, "x"), EStringListError);

  list.Duplicates = dupError;
  EXPECT_THROW(list.Add("APPLE"), EStringListError);
  list.Duplicates = dupAccept;
  list.Add("APPLE");
  list.Add("apple");
  // Four lines and the two accepted ones; the add that raised left nothing behind.
  EXPECT_EQ(list.Count(), 6);
  EXPECT_TRUE(list.Find("apple", index));
  EXPECT_EQ(index, 0); // the first of the equal lines

  // Sorting is switched on after the lines are in, so it has to order what is already there. With
  // case counting, "B" (0x42) comes before "a" (0x61) and is no duplicate of "b".
  TStringList plain;
  for (const char *s : {"b", "a", "B"})
    plain.Add(s);
  plain.SetCaseSensitive(true);
  plain.SetSorted(true);
  EXPECT_EQ(Lines(plain), (V{"B", "a", "b"}));
}

TEST(SystemStringList, ObjectsIndexesAndMoves) {
  TStringList list;
  int one = 1, two = 2;
  list.AddObject("one", &one);
  list.AddObject("two", &two);
  // Inserting at the front moves the other lines up by one together with their objects, so "two"
  // and its object go from index 1 to 2.
  list.Insert(0, "zero");
  EXPECT_EQ(list.Objects(0), nullptr);
  EXPECT_EQ(list.Objects(2), &two);
  EXPECT_EQ(list.IndexOfObject(&one), 1);
  list.Exchange(0, 2);
  EXPECT_EQ(Lines(list), (V{"two", "one", "zero"}));
  EXPECT_EQ(list.Objects(0), &two);
  // Unlike Exchange, Move shifts the lines in between: "two" goes from 0 to 2 and the other two
  // each drop by one.
  list.Move(0, 2);
  EXPECT_EQ(Lines(list), (V{"one", "zero", "two"}));
  EXPECT_EQ(list.Objects(2), &two);
  // The list is its own source here and grows while it is read, so only the three lines it had at
  // the start may be added.
  list.AddStrings(list);
  EXPECT_EQ(list.Count(), 6);
  for (int bad : {-1, 6}) {
    try {
      list.Get(bad);
      FAIL();
    } catch (const EStringListError &e) {
      EXPECT_EQ(e.Message, "List index out of bounds (" + std::to_string(bad) + ")");
    }
  }
  EXPECT_THROW(list.Delete(6), EStringListError);
  // Insert accepts an index equal to the count, which appends, while Get and Delete stop one
  // earlier. With six lines, 6 is allowed and 7 is not.
  EXPECT_THROW(list.Insert(7, "x"), EStringListError);
  list.Insert(6, "end");
  EXPECT_EQ(list[6], "end");
}

TEST(SystemStringList, FilesAndStreams) {
  std::string name = std::string(VLX_BINARY_DIR) + "/stringlist-test.txt";
  TStringList list;
  // The byte 0xE7 is not valid UTF-8 here, so the comparisons below also show that saving and
  // loading leave bytes unconverted.
  list.Add("user=\xe7");
  list.Add("host=db");
  list.SaveToFile(name);
  TStringList back;
  back.LoadFromFile(name);
  EXPECT_EQ(Lines(back), Lines(list));
  TMemoryStream mem;
  back.SaveToStream(mem);
  EXPECT_EQ(mem.AsString(), "user=\xe7\r\nhost=db\r\n");
  std::remove(name.c_str());
  EXPECT_THROW(back.LoadFromFile(name), EFOpenError);
}

// Quoted parts hide separators and line breaks and keep their quotes in the item. The return value
// is the number of items added.
TEST(SystemStringList, ExtractStrings) {
  struct Case {
    const char *text;
    V items;
  } cases[] = {
      {"", {}},
      {"u@p@dir@rep", {"u", "p", "dir", "rep"}},
      {"u@@dir@", {"u", "dir"}}, // empty items are dropped
      {"@a", {"a"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"\r\n\na@\n b", {"a", " b"}}, // blanks are kept
      {"u@\"p@w\"@x", {"u", "\"p@w\"", "x"}},
      {"'a@\"b'@c", {"'a@\"b'", "c"}}, // the other quote does not close
      {"\"open@rest", {"\"open@rest"}},
      {"a\"b\r\nc\"@d", {"a\"b\r\nc\"", "d"}},
  };
  for (const auto &c : cases) {
    TStringList list;
    EXPECT_EQ(ExtractStrings("@", "", c.text, list), static_cast<int>(c.items.size())) << c.text;
    EXPECT_EQ(Lines(list), c.items) << c.text;
  }
  TStringList list;
  // Each character of the first argument separates. Those of the second are skipped before an item
  // but not after it, so " b" gives "b" while "c " keeps its blank.
  ExtractStrings(",;", " ", " a, b;c ", list);
  EXPECT_EQ(Lines(list), (V{"a", "b", "c "}));
}
