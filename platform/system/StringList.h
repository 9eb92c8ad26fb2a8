// String lists of the class library: lines with an opaque object pointer each,
// the Name=Value view, the comma text and line text forms, sorting, and the
// splitting of a text into items.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exceptions.h"

class TStream;

class TStrings {
public:
  virtual ~TStrings() = default;

  virtual int Count() const = 0;
  virtual std::string Get(int index) const = 0;
  virtual void Put(int index, const std::string &s) = 0;
  virtual void *GetObject(int index) const = 0;
  virtual void PutObject(int index, void *object) = 0;
  virtual void Insert(int index, const std::string &s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  std::string operator[](int index) const { return Get(index); }
  std::string Strings(int index) const { return Get(index); }
  void *Objects(int index) const { return GetObject(index); }
  void SetObjects(int index, void *object) { PutObject(index, object); }

  // Adds at the end (or at the sorted place); answers the index.
  virtual int Add(const std::string &s);
  int AddObject(const std::string &s, void *object);
  void InsertObject(int index, const std::string &s, void *object);
  void AddStrings(const TStrings &other);
  void Assign(const TStrings &other);
  void Exchange(int a, int b);
  void Move(int from, int to);

  // The first line equal to s (ignoring case unless the list says otherwise), or -1.
  virtual int IndexOf(std::string_view s) const;
  int IndexOfObject(const void *object) const;

  // Name=Value lines: the name is the text before the first "=". Names match
  // like IndexOf does and the first matching line wins; setting an empty
  // value removes the line, setting a value on a new name adds one.
  int IndexOfName(std::string_view name) const;
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  std::string Values(std::string_view name) const;
  void SetValues(std::string_view name, const std::string &value);

  // Lines each followed by CR LF; setting splits at CR LF, CR or LF, and a
  // final line break adds no empty line.
  std::string Text() const;
  void SetText(std::string_view text);

  // Items separated by Delimiter; an item holding a blank, a control
  // character, the quote or the delimiter is quoted with QuoteChar.
  // Reading splits at the delimiter and at blanks outside quotes.
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view text);
  std::string CommaText() const;
  void SetCommaText(std::string_view text);
  char Delimiter = ',';
  char QuoteChar = '"';

  void LoadFromFile(const std::string &fileName);
  void SaveToFile(const std::string &fileName) const;
  void LoadFromStream(TStream &stream);
  void SaveToStream(TStream &stream) const;

  bool CaseSensitive() const { return caseSensitive_; }
  virtual void SetCaseSensitive(bool value) { caseSensitive_ = value; }

protected:
  int CompareStrings(std::string_view a, std::string_view b) const;
  [[noreturn]] static void IndexError(int index);

  bool caseSensitive_ = false;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
public:
  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Get(int index) const override;
  void Put(int index, const std::string &s) override;
  void *GetObject(int index) const override;
  void PutObject(int index, void *object) override;
  void Insert(int index, const std::string &s) override;
  void Delete(int index) override;
  void Clear() override { items_.clear(); }

  int Add(const std::string &s) override;
  int IndexOf(std::string_view s) const override;

  // Sorted lists keep their lines in order and find them by halving; Insert
  // and Put are then refused. Duplicates says what Add does with a line the
  // sorted list already holds.
  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);
  TDuplicates Duplicates = dupIgnore;
  void SetCaseSensitive(bool value) override;
  void Sort();
  // Binary search of a sorted list: true when found; index is where s is or
  // would go.
  bool Find(std::string_view s, int &index) const;

private:
  struct Item {
    std::string text;
    void *object = nullptr;
  };
  void CheckIndex(int index) const;

  std::vector<Item> items_;
  bool sorted_ = false;
};

// Splits content into strings: items end at a separator, CR, LF or the end;
// white space, CR and LF at an item's start are skipped; a single or double
// quote protects separators up to the next same quote (the quotes stay in the
// item); empty items are dropped. Answers the number of items added.
int ExtractStrings(std::string_view separators, std::string_view whiteSpace,
                   std::string_view content, TStrings &strings);

namespace StringList {

// A list's lines as a vector and back, the form in which string-list
// properties are published.
std::vector<std::string> Lines(const TStrings &strings);
void SetLines(TStrings &strings, const std::vector<std::string> &lines);

} // namespace StringList

// A string list that reports every change of its lines to whoever holds it,
// as the class library's lists report to their control; the changes made
// between BeginUpdate and EndUpdate are reported once, at the end.
class TNotifyStringList : public TStringList {
public:
  std::function<void()> OnChange;

  void Put(int index, const std::string &s) override;
  void Insert(int index, const std::string &s) override;
  void Delete(int index) override;
  void Clear() override;
  int Add(const std::string &s) override;
  void BeginUpdate() { ++updating_; }
  void EndUpdate();

private:
  void Changed();
  int updating_ = 0;
  bool pending_ = false;
};
