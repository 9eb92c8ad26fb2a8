// The :NAME scanner: one pass over the statement that steps over quoted
// texts, comments and casts.
#include "platform/data/SqlParams.h"

#include <cctype>

#include "platform/core/Exceptions.h"
#include "platform/system/Strings.h"

namespace SqlParams {

namespace {

// Finds the :NAME placeholders of a statement and puts a driver's own in their place. Scan walks
// the text once, steps over the stretches where a colon means something else, and records where
// each placeholder stands and which name it uses. Rewrite copies the text between those positions,
// so it must be given the very string that was scanned. Placeholder names may hold bytes from 0xC0
// up, whereas the check for plain identifiers accepts ASCII only.
bool IsNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0xC0; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || std::isdigit(c) || c == '$'; }

} // namespace

std::string FoldName(const std::string &name) { return AnsiUpperCase(name); }

bool IsPlainIdentifier(const std::string &name) {
  // A leading digit or "$" would reach the server as a number, a positional
  // parameter or the start of a dollar quote.
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (name.empty() || !letter(name[0]))
    return false;
  for (char c : name)
    if (!(letter(c) || (c >= '0' && c <= '9') || c == '$'))
      return false;
  return true;
}

void RequirePlainIdentifier(const std::string &name, const std::string &what) {
  if (!IsPlainIdentifier(name))
    throw EDatabaseError(what + " \"" + name +
                         "\" is not a plain name (a letter or \"_\", then letters, digits, \"_\","
                         " \"$\")");
}

TScan Scan(const std::string &sql) {
  TScan scan;
  const size_t n = sql.size();
  size_t i = 0;
  while (i < n) {
    char c = sql[i];
    if (c == '\'' || c == '"') {
      // A doubled quote inside stays inside.
      ++i;
      while (i < n) {
        if (sql[i] == c) {
          // In 'it''s' the middle pair is skipped as one, so the text ends at the last quote.
          if (i + 1 < n && sql[i + 1] == c) {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      ++i;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n')
        ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t end = sql.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
    } else if (c == '$' && (i == 0 || !IsNameChar(static_cast<unsigned char>(sql[i - 1])))) {
      // $tag$ ... $tag$ with an empty or plain tag.
      size_t j = i + 1;
      while (j < n && IsNameChar(static_cast<unsigned char>(sql[j])) && sql[j] != '$')
        ++j;
      if (j < n && sql[j] == '$') {
        // The tag keeps both dollar signs, so $a$ is closed only by another $a$ and not by $$.
        std::string tag = sql.substr(i, j - i + 1);
        size_t end = sql.find(tag, j + 1);
        i = end == std::string::npos ? n : end + tag.size();
      } else {
        // No second dollar sign follows, as in $1, so this is no quote and only the word is
        // skipped.
        i = j;
      }
    } else if (c == ':') {
      if (i + 1 < n && sql[i + 1] == ':') {
        i += 2; // a cast
        continue;
      }
      // If no name follows, as in ":=" or ":1", j stays just behind the colon and only that is
      // skipped.
      size_t j = i + 1;
      if (j < n && IsNameStart(static_cast<unsigned char>(sql[j]))) {
        while (j < n && IsNameChar(static_cast<unsigned char>(sql[j])))
          ++j;
        std::string name = sql.substr(i + 1, j - i - 1);
        std::string folded = FoldName(name);
        int index = -1;
        // ":Id, :ID" gives one name, Id, and two occurrences with index 0.
        for (size_t k = 0; k < scan.Names.size(); ++k)
          if (FoldName(scan.Names[k]) == folded) {
            index = static_cast<int>(k);
            break;
          }
        if (index < 0) {
          index = static_cast<int>(scan.Names.size());
          scan.Names.push_back(name);
        }
        // In "a=:Id" this records start 2 and length 3, the colon included.
        scan.Occurrences.push_back({i, j - i, index});
      }
      i = j;
    } else if (IsNameChar(static_cast<unsigned char>(c))) {
      // Step over a whole word, so "a$b" never starts a dollar quote.
      while (i < n && IsNameChar(static_cast<unsigned char>(sql[i])))
        ++i;
    } else {
      ++i;
    }
  }
  return scan;
}

std::string Rewrite(const std::string &sql, const TScan &scan,
                    const std::function<std::string(int)> &placeholder) {
  std::string out;
  out.reserve(sql.size() + scan.Occurrences.size() * 4);
  size_t pos = 0;
  int k = 0;
  for (const TOccurrence &o : scan.Occurrences) {
    out.append(sql, pos, o.Start - pos);
    // Counts occurrences, not names: ":a, :b, :a" asks for 0, 1 and 2.
    out += placeholder(k++);
    pos = o.Start + o.Length;
  }
  // The rest after the last placeholder, or the whole statement if there was none.
  out.append(sql, pos, std::string::npos);
  return out;
}

} // namespace SqlParams
