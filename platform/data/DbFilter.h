// The filter language of datasets, evaluated on the client: field names
// (plain, [bracketed] or "quoted"), numbers, 'quoted' texts, comparisons
// (= <> != < > <= >=), IS [NOT] NULL, AND, OR, NOT and parentheses. A text
// compared with a date field is read as a date in the current short date
// format; a quoted text ending in "*" on either side of = or <> matches as a
// prefix unless partial compare is off (a field's value is never a pattern).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"

VLX_DECLARE_EXCEPTION(EFilterError, EDatabaseError)

namespace DbFilter {

struct TFilterValue {
  enum TKind { fvNull, fvNumber, fvText, fvDate, fvBoolean } Kind = fvNull;
  double Number = 0; // numbers, dates (days since 30 December 1899), Booleans (0 / 1)
  std::string Text;
};

struct TFilterOptions {
  bool CaseInsensitive = false;
  bool NoPartialCompare = false;
};

struct TNode;

class TFilter {
public:
  // Parses text; raises EFilterError with the position of what it cannot accept.
  explicit TFilter(const std::string &text);
  ~TFilter();
  TFilter(const TFilter &) = delete;
  TFilter &operator=(const TFilter &) = delete;

  // The field names the filter reads, as written.
  const std::vector<std::string> &FieldNames() const { return fields_; }

  // Evaluates on a row: field(k) gives the value of FieldNames()[k];
  // parseDate reads a text as a date (raising when it cannot). Null
  // comparisons are false.
  bool Matches(const std::function<TFilterValue(int)> &field,
               const std::function<double(const std::string &)> &parseDate,
               const TFilterOptions &options) const;

private:
  std::unique_ptr<TNode> root_;
  std::vector<std::string> fields_;
};

} // namespace DbFilter
