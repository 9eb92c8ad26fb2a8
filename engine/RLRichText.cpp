// Rich text: a reader of the RTF subset, token by token, that draws each run
// of text at the pen as it goes (one text object per run on a page surface),
// and the rich text controls that measure and print with it.
#include "engine/RLRichText.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/RLReportPublish.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLUtils.h"
#include "platform/system/Strings.h"

namespace {

using RLReport::TRLTextTarget;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSkipped(char c) { return c == 9 || c == 10 || c == 13 || c == 26; }
bool IsBlank(char c) { return c == ' ' || IsSkipped(c); }

bool IsTextChar(char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  return (c >= 32 && c <= 58) || (c >= 60 && c <= 91) || (c >= 93 && c <= 122) || c == '|' ||
         c == '~' || c >= 128;
}

int Clamped(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// The characters of the source, and the few read too far that are read again
// before it goes on.
class TRichReader {
public:
  explicit TRichReader(const std::string &source) : source_(source) {}
  bool Next(char &c) {
    if (pushed_ > 0) {
      c = store_[--pushed_];
      return true;
    }
    if (pos_ >= source_.size())
      return false;
    c = source_[pos_++];
    return true;
  }
  void PushBack(char c) {
    if (pushed_ < sizeof store_)
      store_[pushed_++] = c;
  }
  bool NextUnskipped(char &c) {
    while (Next(c))
      if (!IsSkipped(c))
        return true;
    return false;
  }

private:
  const std::string &source_;
  size_t pos_ = 0;
  char store_[255] = {};
  size_t pushed_ = 0;
};

enum TTokenKind { tkOpen, tkClose, tkSemicolon, tkWord, tkText, tkOther };

struct TToken {
  TTokenKind Kind = tkOther;
  // The text of a text token, the whole control word of a word.
  std::string Text;
  // The "\*" that marks a destination a reader may skip.
  bool Star = false;
};

// A control word split into the letters before its parameter and the
// parameter, 0 when there is none or it is no 32-bit number.
struct TControlWord {
  std::string Name;
  int Param = 0;
};

TControlWord SplitWord(const std::string &word) {
  TControlWord w;
  size_t i = 0;
  while (i < word.size() && !IsDigit(word[i]) && word[i] != '-')
    ++i;
  w.Name = word.substr(0, i);
  bool negative = i < word.size() && word[i] == '-';
  size_t first = negative ? i + 1 : i;
  if (first >= word.size())
    return w;
  int64_t value = 0;
  for (size_t k = first; k < word.size(); ++k) {
    if (!IsDigit(word[k]))
      return w;
    value = value * 10 + (word[k] - '0');
    if (value > int64_t(INT_MAX) + 1)
      return w;
  }
  if (negative)
    value = -value;
  if (value < INT_MIN || value > INT_MAX)
    return w;
  w.Param = static_cast<int>(value);
  return w;
}

// Tokens of the source. A group that opens with "\*" never comes out of it:
// it is skipped whole, as RTF asks of readers that do not know it.
class TRichLexer {
public:
  explicit TRichLexer(const std::string &source) : reader_(source) {}

  bool Read(TToken &t) {
    while (true) {
      if (!NextPlain(t))
        return false;
      if (t.Kind != tkOpen)
        return true;
      TToken next;
      if (!NextPlain(next))
        return true;
      if (!next.Star) {
        pending_.push_back(std::move(next));
        return true;
      }
      if (!SkipGroup())
        return false;
    }
  }
  void Unread(TToken t) { pending_.push_back(std::move(t)); }

private:
  bool NextPlain(TToken &t) {
    if (!pending_.empty()) {
      t = std::move(pending_.back());
      pending_.pop_back();
      return true;
    }
    return ReadRaw(t);
  }

  bool SkipGroup() {
    int64_t depth = 1;
    TToken t;
    while (depth > 0) {
      if (!NextPlain(t))
        return false;
      if (t.Kind == tkOpen)
        ++depth;
      else if (t.Kind == tkClose)
        --depth;
    }
    return true;
  }

  // False when reading has ended.
  bool ReadRaw(TToken &t) {
    t = TToken();
    char c;
    if (!reader_.NextUnskipped(c))
      return false;
    if (c == '{') {
      t.Kind = tkOpen;
    } else if (c == '}') {
      t.Kind = tkClose;
    } else if (c == ';') {
      t.Kind = tkSemicolon;
    } else if (c == '\\') {
      return ReadEscape(t);
    } else if (IsTextChar(c)) {
      t.Kind = tkText;
      t.Text += c;
      while (reader_.Next(c)) {
        if (!IsTextChar(c)) {
          reader_.PushBack(c);
          break;
        }
        t.Text += c;
      }
    }
    return true;
  }

  bool ReadEscape(TToken &t) {
    char c;
    if (!reader_.Next(c))
      return false;
    if (c == '\'') {
      char h, l;
      if (!reader_.Next(h) || !reader_.Next(l))
        return false;
      if (Strings::HexDigitValue(h) >= 0 && Strings::HexDigitValue(l) >= 0) {
        t.Kind = tkText;
        t.Text = std::string(
            1, static_cast<char>(Strings::HexDigitValue(h) * 16 + Strings::HexDigitValue(l)));
      }
      return true;
    }
    if (IsLetter(c)) {
      ReadWord(t, c);
      return true;
    }
    switch (c) {
    case '\\':
    case '{':
    case '}': t.Text = std::string(1, c); break;
    case '~': t.Text = "\xA0"; break;
    case '_': t.Text = "-"; break;
    case '*': t.Star = true; return true;
    default: return true;
    }
    t.Kind = tkText;
    return true;
  }

  void ReadWord(TToken &t, char first) {
    t.Kind = tkWord;
    t.Text += first;
    bool lettersOnly = true;
    char c;
    while (reader_.Next(c)) {
      if (IsLetter(c) || IsDigit(c) || c == '_') {
        lettersOnly = lettersOnly && IsLetter(c);
        t.Text += c;
        continue;
      }
      if (c == '-' && lettersOnly) {
        // The sign of the parameter, when digits follow it.
        char d;
        if (reader_.Next(d)) {
          if (IsDigit(d)) {
            t.Text += c;
            t.Text += d;
            lettersOnly = false;
            continue;
          }
          reader_.PushBack(d);
        }
      }
      if (c != ' ')
        reader_.PushBack(c);
      break;
    }
  }

  TRichReader reader_;
  // At most two: the token after a group open, and one given back.
  std::vector<TToken> pending_;
};

enum TRichAlignment : uint8_t { raLeft = 1, raRight, raCenter, raJustify };

struct TRichFont {
  std::string Name;
  TFontCharset Charset = 0;
};

class TRichRenderer {
public:
  TRichRenderer(const std::string &source, const TRLTextTarget &target, const TRect &rect,
                bool wordWrap)
      : lexer_(source), target_(target), rect_(rect), wordWrap_(wordWrap),
        drawn_(!(target.Canvas && target.Canvas == &RLUtils::ScratchBitmap().Canvas())) {}

  TPoint Render() {
    if (target_.Surface)
      target_.Surface->Brush.Style = bsClear;
    else if (target_.Canvas)
      target_.Canvas->Brush.Style = bsClear;
    x_ = rect_.Left;
    y_ = rect_.Top;
    alignments_.assign(1, raLeft);
    TToken t;
    while (lexer_.Read(t)) {
      if (t.Kind == tkOpen) {
        alignments_.push_back(alignments_.back());
      } else if (t.Kind == tkClose) {
        if (alignments_.size() <= 2)
          break;
        alignments_.pop_back();
      } else if (t.Kind == tkWord) {
        DoWord(t.Text);
      } else if (t.Kind == tkText || t.Kind == tkSemicolon) {
        DrawRun(ReadRun(t));
      }
    }
    return TPoint{Clamped(extentX_), Clamped(y_ + lineHeight_)};
  }

private:
  TFont &Font() {
    if (target_.Surface)
      return target_.Surface->Font;
    if (target_.Canvas)
      return target_.Canvas->Font;
    return noFont_;
  }
  int TextWidth(std::string_view text) { return RLReport::TextWidthOf(target_, text); }
  int TextHeight(std::string_view text) { return RLReport::TextHeightOf(target_, text); }
  void TextOut(int64_t x, int64_t y, const std::string &text) {
    if (!drawn_)
      return;
    if (target_.Surface)
      target_.Surface->TextOut(Clamped(x), Clamped(y), text);
    else if (target_.Canvas)
      target_.Canvas->TextOut(Clamped(x), Clamped(y), text);
  }

  // A change of font that the font layer refuses (a size beyond what it
  // measures) is not made.
  template <class F> void ChangeFont(F &&change) {
    TFont next = Font();
    change(next);
    if (target_.Surface || target_.Canvas) {
      try {
        next.Metrics();
      } catch (const Exception &) {
        return;
      }
    }
    Font() = next;
  }

  void NewLine() {
    y_ += lineHeight_;
    x_ = rect_.Left;
    lineHeight_ = 0;
    lineHasText_ = false;
  }

  void DoWord(const std::string &word) {
    const TControlWord w = SplitWord(word);
    if (w.Name == "fonttbl") {
      ReadFontTable();
    } else if (w.Name == "colortbl") {
      ReadColorTable();
    } else if (w.Name == "par") {
      NewLine();
    } else if (w.Name == "pard") {
      NewLine();
      alignments_.back() = raLeft;
    } else if (w.Name == "f") {
      auto it = fonts_.find(w.Param);
      if (it != fonts_.end())
        ChangeFont([&](TFont &f) {
          f.SetName(it->second.Name);
          f.SetCharset(it->second.Charset);
        });
    } else if (word == "b" || word == "b0") {
      SetStyleBit(fsBold, word == "b");
    } else if (word == "i" || word == "i0") {
      SetStyleBit(fsItalic, word == "i");
    } else if (word == "ul" || word == "ulnone") {
      SetStyleBit(fsUnderline, word == "ul");
    } else if (w.Name == "fs") {
      ChangeFont([&](TFont &f) { f.SetSize(w.Param / 2); });
    } else if (w.Name == "cf") {
      if (w.Param >= 0 && static_cast<size_t>(w.Param) < colors_.size())
        Font().SetColor(colors_[w.Param]);
    } else if (w.Name == "ql") {
      alignments_.back() = raLeft;
    } else if (w.Name == "qr") {
      alignments_.back() = raRight;
    } else if (w.Name == "qc") {
      alignments_.back() = raCenter;
    } else if (w.Name == "qj") {
      alignments_.back() = raJustify;
    }
  }

  void SetStyleBit(TFontStyles bit, bool on) {
    ChangeFont([&](TFont &f) { f.SetStyle(on ? f.Style() | bit : f.Style() & ~bit); });
  }

  // Entries in groups of their own, each numbered by its "\f"; the close that
  // ends the table leaves the group level as it is.
  void ReadFontTable() {
    fonts_.clear();
    TToken t;
    while (lexer_.Read(t)) {
      if (t.Kind == tkClose)
        return;
      if (t.Kind == tkOpen && !ReadFontEntries())
        return;
    }
  }

  // False when reading ended inside the entry group.
  bool ReadFontEntries() {
    TRichFont *current = nullptr;
    TRichFont unused;
    TToken t;
    while (lexer_.Read(t)) {
      if (t.Kind == tkClose)
        return true;
      if (t.Kind == tkSemicolon) {
        current = nullptr;
      } else if (t.Kind == tkText) {
        if (current)
          current->Name = t.Text;
      } else if (t.Kind == tkWord) {
        const TControlWord w = SplitWord(t.Text);
        if (w.Name == "f") {
          // A number met again keeps its first entry.
          auto [it, added] = fonts_.try_emplace(w.Param);
          current = added ? &it->second : &unused;
          *current = {Font().Name(), Font().Charset()};
        } else if (w.Name == "fcharset" && current) {
          current->Charset = static_cast<TFontCharset>(w.Param & 0xFF);
        }
      }
    }
    return false;
  }

  // Entries ended by semicolons; one left without its semicolon is dropped.
  void ReadColorTable() {
    colors_.clear();
    TColor current = Font().Color();
    TToken t;
    while (lexer_.Read(t)) {
      if (t.Kind == tkClose)
        return;
      if (t.Kind == tkSemicolon) {
        colors_.push_back(current);
        current = Font().Color();
      } else if (t.Kind == tkWord) {
        const TControlWord w = SplitWord(t.Text);
        int shift = w.Name == "red" ? 0 : w.Name == "green" ? 8 : w.Name == "blue" ? 16 : -1;
        if (shift >= 0) {
          uint32_t c = static_cast<uint32_t>(ColorToRGB(current)) & 0xFFFFFF;
          c = (c & ~(0xFFu << shift)) | (static_cast<uint32_t>(w.Param & 0xFF) << shift);
          current = static_cast<TColor>(c);
        }
      }
    }
  }

  // The text tokens that follow each other make one run; semicolons are text
  // here. The token that ends the run is read again, but for one of no kind.
  std::string ReadRun(const TToken &first) {
    std::string run = first.Kind == tkSemicolon ? ";" : first.Text;
    TToken t;
    while (lexer_.Read(t)) {
      if (t.Kind == tkText)
        run += t.Text;
      else if (t.Kind == tkSemicolon)
        run += ';';
      else {
        if (t.Kind != tkOther)
          lexer_.Unread(std::move(t));
        break;
      }
    }
    return run;
  }

  void DrawRun(const std::string &run) {
    size_t start = 0;
    while (start < run.size()) {
      std::string_view rest(run.data() + start, run.size() - start);
      size_t n = rest.size();
      int64_t w = 0;
      if (!wordWrap_) {
        w = TextWidth(rest);
      } else {
        // Measured word by word, so that a long run costs once its length:
        // the whole run when it fits, else the longest part ending at a
        // word's end that fits what is left of the line.
        size_t best = 0, firstEnd = 0, measured = 0;
        int64_t bestWidth = 0, firstWidth = 0, width = 0;
        bool fits = true;
        for (size_t i = 1; i <= rest.size(); ++i) {
          if (i < rest.size() && (IsBlank(rest[i - 1]) || !IsBlank(rest[i])))
            continue;
          width += TextWidth(rest.substr(measured, i - measured));
          measured = i;
          const bool wordEnd = !IsBlank(rest[i - 1]);
          if (wordEnd && firstEnd == 0) {
            firstEnd = i;
            firstWidth = width;
          }
          if (x_ + width > rect_.Right) {
            fits = false;
            break;
          }
          if (wordEnd) {
            best = i;
            bestWidth = width;
          }
        }
        if (fits) {
          w = width;
        } else if (best > 0) {
          n = best;
          w = bestWidth;
        } else if (lineHasText_) {
          // Not even the first word fits after what the line holds.
          NewLine();
          while (start < run.size() && IsBlank(run[start]))
            ++start;
          continue;
        } else if (firstEnd > 0) {
          n = firstEnd;
          w = firstWidth;
        } else {
          w = width;
        }
      }
      const TRichAlignment alignment = static_cast<TRichAlignment>(alignments_.back());
      if (alignment == raRight)
        x_ = rect_.Right - w;
      else if (alignment == raCenter)
        x_ = (int64_t(rect_.Left) + rect_.Right - w) / 2;
      TextOut(x_, y_, std::string(rest.substr(0, n)));
      x_ += w;
      extentX_ = std::max(extentX_, x_);
      lineHeight_ = std::max<int64_t>(lineHeight_, TextHeight(rest));
      lineHasText_ = true;
      start += n;
      while (start < run.size() && IsBlank(run[start]))
        ++start;
      if (start < run.size() || alignment != raLeft)
        NewLine();
    }
  }

  TRichLexer lexer_;
  const TRLTextTarget &target_;
  const TRect rect_;
  const bool wordWrap_;
  const bool drawn_;
  TFont noFont_;
  // By the number each entry was given with "f".
  std::unordered_map<int, TRichFont> fonts_;
  std::vector<TColor> colors_;
  // One per group level, the outermost first.
  std::vector<uint8_t> alignments_;
  int64_t x_ = 0;
  int64_t y_ = 0;
  int64_t lineHeight_ = 0;
  bool lineHasText_ = false;
  int64_t extentX_ = 0;
};

// The height a rich text control takes: its text measured in its font at the
// width it prints at, with room for the top and bottom borders.
int RichTextHeight(const TRLCustomMultiLine &control) {
  std::string text = control.Caption();
  if (text.empty() && !control.IsPreparing())
    text = control.Name();
  RLUtils::ScratchBitmap().Canvas().Font.Assign(control.Font());
  TPoint extent;
  RLRichText::MeasureRichText(text,
                              Rect(0, 0, control.CalcPrintClientRect().Width(), control.Height()),
                              control.WordWrap(), extent);
  int h = extent.Y;
  const TRLBorders &b = *control.Borders();
  if (int w = b.Width(); w > 0) {
    if (b.CanDrawTop())
      h += w + 1;
    if (b.CanDrawBottom())
      h += w + 1;
  }
  return h;
}

// The size of either rich text control: its own, or with AutoSize the
// measured height.
void RichTextSize(const TRLCustomMultiLine &control, int &width, int &height) {
  width = control.Width();
  height = control.AutoSize() ? RichTextHeight(control) : control.Height();
}

} // namespace

namespace RLRichText {

void RenderRichText(const std::string &source, const TRLTextTarget &target, const TRect &rect,
                    bool wordWrap, TPoint &extent) {
  extent = TRichRenderer(source, target, rect, wordWrap).Render();
}

void DrawRichText(const std::string &source, const TRLTextTarget &target, const TRect &rect,
                  bool wordWrap) {
  TPoint extent;
  RenderRichText(source, target, rect, wordWrap, extent);
}

void MeasureRichText(const std::string &source, const TRect &rect, bool wordWrap, TPoint &extent) {
  RenderRichText(source, RLUtils::ScratchBitmap().Canvas(), rect, wordWrap, extent);
}

} // namespace RLRichText

// ---- TRLCustomRichText

TRLCustomRichText::TRLCustomRichText(TComponent *owner) : TRLCustomMemo(owner) { MakeCaption(); }

std::string TRLCustomRichText::BuildCaption() {
  std::string text;
  for (int i = 0; i < Lines().Count(); ++i)
    text += (i ? "\r\n" : "") + Lines().Get(i);
  return text;
}

void TRLCustomRichText::ComputeSize(int &width, int &height) { RichTextSize(*this, width, height); }

void TRLCustomRichText::PerformPrint() {
  RLRichText::DrawRichText(Caption(), BeginTextPrint(), CalcPrintClientRect(), WordWrap());
}

// ---- TRLCustomDBRichText

TRLCustomDBRichText::TRLCustomDBRichText(TComponent *owner) : TRLCustomDBMemo(owner) {
  MakeCaption();
}

void TRLCustomDBRichText::ComputeSize(int &width, int &height) {
  RichTextSize(*this, width, height);
}

void TRLCustomDBRichText::PerformPrint() {
  RLRichText::DrawRichText(Caption(), BeginTextPrint(), CalcPrintClientRect(), WordWrap());
}

// ---- published information

VLX_PLAIN_CLASS(TRLCustomRichText)
VLX_PLAIN_CLASS(TRLCustomDBRichText)

const TClassInfo &TRLRichText::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TRLRichText> b("TRLRichText");
    RLReportPublish::PublishMultiLine(b, 0);
    return b.Build();
  }();
  return info;
}

const TClassInfo &TRLDBRichText::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TRLDBRichText> b("TRLDBRichText");
    RLReportPublish::PublishMultiLine(b, 0);
    return b.Build();
  }();
  return info;
}

namespace RLRichText {

void RegisterClasses() {
  Classes::RegisterClass(TRLRichText::StaticClass());
  Classes::RegisterClass(TRLDBRichText::StaticClass());
}

} // namespace RLRichText
