// String lists of the class library.
#include "platform/system/StringList.h"

#include <algorithm>

#include "platform/system/Streams.h"
#include "platform/system/Strings.h"

// ---- TStrings

int TStrings::Add(const std::string &s) {
  // The count before the insertion is the new line's index. A list that chooses its own places, as
  // TStringList does when sorted, overrides Add instead.
  int index = Count();
  Insert(index, s);
  return index;
}

// Add may answer the index of a line that was already there: a sorted TStringList with dupIgnore
// inserts nothing, and the existing line's object is then replaced by this one.
int TStrings::AddObject(const std::string &s, void *object) {
  int index = Add(s);
  PutObject(index, object);
  return index;
}

void TStrings::InsertObject(int index, const std::string &s, void *object) {
  Insert(index, s);
  PutObject(index, object);
}

// Lines go in through AddObject and so through the virtual Add, which means the receiving list's
// sorting and duplicate rule apply. A sorted list with dupIgnore can grow by fewer lines than
// other holds.
void TStrings::AddStrings(const TStrings &other) {
  // Copy first so that adding a list to itself stays finite.
  int n = other.Count();
  std::vector<std::pair<std::string, void *>> lines;
  for (int i = 0; i < n; ++i)
    lines.emplace_back(other.Get(i), other.GetObject(i));
  for (auto &line : lines)
    AddObject(line.first, line.second);
}

void TStrings::Assign(const TStrings &other) {
  // Without this test Clear would empty the source before AddStrings could read it.
  if (&other == this)
    return;
  Clear();
  AddStrings(other);
}

// Both lines and both objects are read before the first Put, which overwrites line a. A sorted
// TStringList refuses the Put, so there the call raises with nothing changed.
void TStrings::Exchange(int a, int b) {
  std::string sa = Get(a), sb = Get(b);
  void *oa = GetObject(a), *ob = GetObject(b);
  Put(a, sb);
  PutObject(a, ob);
  Put(b, sa);
  PutObject(b, oa);
}

// The target index counts positions after the line has been taken out. With lines A B C D, Move(0,
// 2) deletes A, leaving B C D, and inserts it at 2, giving B C A D.
void TStrings::Move(int from, int to) {
  if (from == to)
    return;
  std::string s = Get(from);
  void *o = GetObject(from);
  Delete(from);
  InsertObject(to, s, o);
}

// Line searches, name lookups and sorting all compare through here, so they agree on what equal
// means. A change of caseSensitive_ therefore also changes the order that a sorted list must have.
int TStrings::CompareStrings(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

void TStrings::IndexError(int index) {
  throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

int TStrings::IndexOf(std::string_view s) const {
  int n = Count();
  for (int i = 0; i < n; ++i)
    if (CompareStrings(Get(i), s) == 0)
      return i;
  return -1;
}

// Objects are compared by address, so a null argument finds the first line that has no object.
int TStrings::IndexOfObject(const void *object) const {
  int n = Count();
  for (int i = 0; i < n; ++i)
    if (GetObject(i) == object)
      return i;
  return -1;
}

int TStrings::IndexOfName(std::string_view name) const {
  int n = Count();
  for (int i = 0; i < n; ++i) {
    std::string line = Get(i);
    size_t eq = line.find('=');
    // A line without "=" has no name and cannot match, while "=x" has an empty name. The view
    // compares the name part without building another string.
    if (eq != std::string::npos && CompareStrings(std::string_view(line).substr(0, eq), name) == 0)
      return i;
  }
  return -1;
}

std::string TStrings::Names(int index) const {
  std::string line = Get(index);
  size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

// Only the first "=" divides the line: "a=b=c" has the name "a" and the value "b=c". A line
// without "=" gives an empty string here and in Names.
std::string TStrings::ValueFromIndex(int index) const {
  std::string line = Get(index);
  size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// A missing name and a name with an empty value both answer an empty string; IndexOfName tells
// them apart.
std::string TStrings::Values(std::string_view name) const {
  int index = IndexOfName(name);
  return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStrings::SetValues(std::string_view name, const std::string &value) {
  int index = IndexOfName(name);
  std::string line = std::string(name) + "=" + value;
  if (!value.empty()) {
    if (index < 0)
      Add(line);
    else
      Put(index, line);
  } else if (index >= 0) {
    // An empty value removes just the first matching line, so a later line with the same name
    // becomes the one that Values finds.
    Delete(index);
  }
}

std::string TStrings::Text() const {
  std::string out;
  int n = Count();
  for (int i = 0; i < n; ++i) {
    out += Get(i);
    out += "\r\n";
  }
  return out;
}

void TStrings::SetText(std::string_view text) {
  Clear();
  size_t pos = 0;
  while (pos < text.size()) {
    // A break found right at pos gives an empty line, which is how blank lines inside the text
    // survive. The loop ends once pos reaches the end, so a final break starts no further line.
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos)
      end = text.size();
    Add(std::string(text.substr(pos, end - pos)));
    pos = end;
    // Taking an optional CR and then an optional LF makes CR LF one break, while LF CR counts as
    // two. The text "a\r\n\rb" gives "a", an empty line and "b".
    if (pos < text.size() && text[pos] == '\r')
      ++pos;
    if (pos < text.size() && text[pos] == '\n')
      ++pos;
  }
}

std::string TStrings::DelimitedText() const {
  int n = Count();
  // A single empty line would otherwise give an empty text, which SetDelimitedText reads as no
  // lines at all. The pair of quotes reads back as one empty line.
  if (n == 1 && Get(0).empty())
    return std::string(2, QuoteChar);
  std::string out;
  for (int i = 0; i < n; ++i) {
    std::string s = Get(i);
    // The cast keeps bytes of 128 and above from turning negative where char is signed, which
    // would get every accented letter quoted.
    bool quote = std::any_of(s.begin(), s.end(), [this](char c) {
      return static_cast<unsigned char>(c) <= ' ' || c == QuoteChar || c == Delimiter;
    });
    if (i > 0)
      out += Delimiter;
    out += quote ? AnsiQuotedStr(s, QuoteChar) : s;
  }
  return out;
}

void TStrings::SetDelimitedText(std::string_view text) {
  Clear();
  // The text ends at a NUL, as the library reads it.
  text = text.substr(0, text.find('\0'));
  // Where char is signed, bytes of 128 and above are negative and fail the first test, so they
  // count as text and not as blanks.
  auto isBlank = [](char c) { return c >= 1 && static_cast<unsigned char>(c) <= ' '; };
  size_t pos = 0;
  while (pos < text.size() && isBlank(text[pos]))
    ++pos;
  while (pos < text.size()) {
    std::string item;
    // A quote opens a quoted item only at the item's start; inside an unquoted item it is an
    // ordinary character. AnsiExtractQuotedStr leaves pos past the closing quote, and text
    // following directly starts a new item even without a delimiter.
    if (text[pos] == QuoteChar) {
      item = AnsiExtractQuotedStr(text, pos, QuoteChar);
    } else {
      size_t start = pos;
      while (pos < text.size() && static_cast<unsigned char>(text[pos]) > ' ' &&
             text[pos] != Delimiter)
        ++pos;
      item = std::string(text.substr(start, pos - start));
    }
    Add(item);
    while (pos < text.size() && isBlank(text[pos]))
      ++pos;
    if (pos < text.size() && text[pos] == Delimiter) {
      // A delimiter as the very last character leaves no text for the loop to read, so the empty
      // item after it is added here: "a," gives "a" and an empty line. In "a,,b" the loop itself
      // adds the empty item, since it starts at the second comma.
      if (pos + 1 == text.size())
        Add(std::string());
      do
        ++pos;
      while (pos < text.size() && isBlank(text[pos]));
    }
  }
}

// The temporary list still has the default comma and double quote, so the text does not depend on
// this list's own Delimiter and QuoteChar, and those need not be changed in a const method.
std::string TStrings::CommaText() const {
  TStringList copy;
  copy.AddStrings(*this);
  return copy.DelimitedText();
}

void TStrings::SetCommaText(std::string_view text) {
  // SetDelimitedText works from the two members, so they are switched for the call and put back
  // afterwards.
  char delimiter = Delimiter, quote = QuoteChar;
  Delimiter = ',';
  QuoteChar = '"';
  SetDelimitedText(text);
  Delimiter = delimiter;
  QuoteChar = quote;
}

void TStrings::LoadFromFile(const std::string &fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TStrings::SaveToFile(const std::string &fileName) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
  // The destructor closes without raising, so this explicit Close is what lets a failed final
  // write reach the caller as EWriteError.
  file.Close();
}

void TStrings::LoadFromStream(TStream &stream) {
  // Reading starts at the stream's current position, not at its beginning. A position past the end
  // makes Remaining negative, and that is taken as nothing to read. The bytes are read in full
  // before SetText clears the list, so a read error leaves the old lines in place.
  int64_t size = stream.Remaining();
  std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
  stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  SetText(bytes);
}

void TStrings::SaveToStream(TStream &stream) const {
  std::string text = Text();
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

// ---- TStringList

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    IndexError(index);
}

std::string TStringList::Get(int index) const {
  CheckIndex(index);
  return items_[index].text;
}

// A new text could break the order that Find relies on, so a sorted list refuses it. Callers that
// replace lines, such as Exchange and SetValues on an existing name, are refused with it.
void TStringList::Put(int index, const std::string &s) {
  if (sorted_)
    throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index);
  items_[index].text = s;
}

void *TStringList::GetObject(int index) const {
  CheckIndex(index);
  return items_[index].object;
}

// Allowed on a sorted list too, because objects play no part in the order.
void TStringList::PutObject(int index, void *object) {
  CheckIndex(index);
  items_[index].object = object;
}

void TStringList::Insert(int index, const std::string &s) {
  if (sorted_)
    throw EStringListError("Operation not allowed on sorted list");
  // An index equal to Count is valid here and appends, whereas CheckIndex refuses it.
  if (index < 0 || index > Count())
    IndexError(index);
  items_.insert(items_.begin() + index, Item{s, nullptr});
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

int TStringList::Add(const std::string &s) {
  if (!sorted_) {
    items_.push_back(Item{s, nullptr});
    return Count() - 1;
  }
  int index;
  // Find sets index whether or not it succeeds: to the equal line, or to the place that keeps the
  // order. With dupAccept an equal line falls through and the new one goes in before the first of
  // its equals.
  if (Find(s, index)) {
    if (Duplicates == dupIgnore)
      return index;
    if (Duplicates == dupError)
      throw EStringListError("String list does not allow duplicates");
  }
  // Stored directly because Insert refuses sorted lists. It also means that a derived list
  // overriding both Add and Insert does not see one addition twice.
  items_.insert(items_.begin() + index, Item{s, nullptr});
  return index;
}

int TStringList::IndexOf(std::string_view s) const {
  if (!sorted_) {
    // The lines are compared where they are; equal bytes are equal either way.
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].text == s || CompareStrings(items_[i].text, s) == 0)
        return static_cast<int>(i);
    return -1;
  }
  int index;
  return Find(s, index) ? index : -1;
}

// The sort is stable, so lines that compare equal, such as "a" and "A" when case is ignored, keep
// their relative order. Equal lines are not removed, whatever Duplicates says.
void TStringList::Sort() {
  std::stable_sort(items_.begin(), items_.end(), [this](const Item &a, const Item &b) {
    return CompareStrings(a.text, b.text) < 0;
  });
}

void TStringList::SetSorted(bool value) {
  // Only the change from unsorted to sorted needs the work, as Add keeps a sorted list in order
  // afterwards.
  if (value && !sorted_)
    Sort();
  sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == caseSensitive_)
    return;
  caseSensitive_ = value;
  // The old order may not hold under the new comparison, and Find's halving would then miss lines.
  if (sorted_)
    Sort();
}

// The lines must already be in CompareStrings order. Lines before low compare less than s and
// lines after high do not, so low ends at the first place where s fits: in "b", "d", searching for
// "c" gives false and index 1.
bool TStringList::Find(std::string_view s, int &index) const {
  int low = 0, high = Count() - 1;
  bool found = false;
  while (low <= high) {
    int mid = (low + high) / 2;
    int c = CompareStrings(items_[mid].text, s);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) {
        found = true;
        // Lists that may hold equal lines search on for the first of them.
        if (Duplicates != dupAccept)
          low = mid;
      }
    }
  }
  index = low;
  return found;
}

// ---- ExtractStrings

int ExtractStrings(std::string_view separators, std::string_view whiteSpace,
                   std::string_view content, TStrings &strings) {
  auto in = [](std::string_view set, char c) { return set.find(c) != std::string_view::npos; };
  auto isQuote = [](char c) { return c == '\'' || c == '"'; };
  int added = 0;
  size_t tail = 0, n = content.size();
  while (tail < n) {
    // White space is skipped only in front of an item, so blanks before the next separator stay in
    // its text.
    while (tail < n &&
           (in(whiteSpace, content[tail]) || content[tail] == '\r' || content[tail] == '\n'))
      ++tail;
    size_t head = tail;
    char quote = 0;
    while (tail < n) {
      char c = content[tail];
      if (isQuote(c)) {
        // Only the quote character that opened the stretch closes it; the other kind is plain text
        // inside. A quote left open keeps the rest of the content, line breaks included, in one
        // item.
        if (quote == 0)
          quote = c;
        else if (quote == c)
          quote = 0;
      } else if (quote == 0 && (in(separators, c) || c == '\r' || c == '\n')) {
        break;
      }
      ++tail;
    }
    if (tail > head) {
      strings.Add(std::string(content.substr(head, tail - head)));
      ++added;
    }
    // At the end of the content this steps to n + 1, which still ends the outer loop. With two
    // separators in a row, the next pass finds tail equal to head and adds nothing.
    ++tail; // past the separator
  }
  return added;
}

namespace StringList {

std::vector<std::string> Lines(const TStrings &strings) {
  std::vector<std::string> lines;
  for (int i = 0; i < strings.Count(); ++i)
    lines.push_back(strings.Get(i));
  return lines;
}

// Lines go through Add, so a sorted list may hold them in another order than the vector, or drop
// duplicates.
void SetLines(TStrings &strings, const std::vector<std::string> &lines) {
  strings.Clear();
  for (const std::string &line : lines)
    strings.Add(line);
}

} // namespace StringList

// ---- TNotifyStringList

void TNotifyStringList::Changed() {
  // Inside an update only the fact of a change is kept, so many changes lead to one call of
  // OnChange. Loading a text outside an update reports the clearing and each added line
  // separately.
  if (updating_ > 0) {
    pending_ = true;
    return;
  }
  if (OnChange)
    OnChange();
}

void TNotifyStringList::EndUpdate() {
  // Updates nest, and only the outermost end reports. A call without a matching BeginUpdate is
  // ignored, so the counter does not go below zero.
  if (updating_ > 0 && --updating_ == 0 && pending_) {
    // Cleared before the report, so that a handler which opens and closes an update of its own
    // does not set off the same report again.
    pending_ = false;
    Changed();
  }
}

void TNotifyStringList::Put(int index, const std::string &s) {
  TStringList::Put(index, s);
  Changed();
}

void TNotifyStringList::Insert(int index, const std::string &s) {
  TStringList::Insert(index, s);
  Changed();
}

void TNotifyStringList::Delete(int index) {
  TStringList::Delete(index);
  Changed();
}

void TNotifyStringList::Clear() {
  // Clearing an empty list changes no lines and so is not reported.
  if (Count() == 0)
    return;
  TStringList::Clear();
  Changed();
}

int TNotifyStringList::Add(const std::string &s) {
  int index = TStringList::Add(s);
  Changed();
  return index;
}
