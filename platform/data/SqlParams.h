// Finds the :NAME placeholders of a statement, outside quotes and comments,
// and rewrites the statement into a driver's own placeholders, so that every
// value is bound as a parameter and never becomes SQL text.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace SqlParams {

struct TOccurrence {
  size_t Start = 0;  // position of the ':'
  size_t Length = 0; // ':' and the name
  int Index = 0;     // into TScan::Names
};

struct TScan {
  // Distinct names in order of first appearance, as first written; names
  // are the same when they only differ in case.
  std::vector<std::string> Names;
  std::vector<TOccurrence> Occurrences;
};

// A name starts with a letter or "_" and goes on with letters, digits, "_"
// and "$". Quoted texts ('...', "..."), comments (--, /* */), dollar-quoted
// texts ($tag$...$tag$) and "::" casts hold no placeholders.
TScan Scan(const std::string &sql);

// The statement with each occurrence replaced by placeholder(k), k counting
// the occurrences from 0.
std::string Rewrite(const std::string &sql, const TScan &scan,
                    const std::function<std::string(int)> &placeholder);

// Upper-case of a name in code page 1252, for comparing names without case.
std::string FoldName(const std::string &name);

// True for a plain identifier: a letter or "_", then letters, digits, "_"
// and "$" (ASCII letters only).
bool IsPlainIdentifier(const std::string &name);
// Raises EDatabaseError "<what> "name" is not a plain name (...)" unless it is one.
void RequirePlainIdentifier(const std::string &name, const std::string &what);

} // namespace SqlParams
