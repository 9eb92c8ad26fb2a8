// Memos and data memos: text of several lines broken at carriage returns and,
// with word wrap, at the control's width, sized to its lines and printed as
// one text object per line; and the line layout they share with rich text.
#include <algorithm>

#include "engine/RLReport.h"
#include "engine/RLReportPublish.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLMetaVCL.h"
#include "pagemodel/RLUtils.h"

namespace {

using RLReport::TRLTextTarget;

// The measured font of a target, found once per layout so that each
// character then costs one table look-up.
const FontMetrics::TSizedFont *MetricsOf(const TRLTextTarget &target) {
  // The surface wins when both are set. Its font is copied to the shared scratch canvas and
  // measured there, so the pointer is fetched anew for each layout and not kept.
  if (target.Surface) {
    TCanvas &canvas = RLUtils::ScratchBitmap().Canvas();
    canvas.Font.Assign(target.Surface->Font);
    return &canvas.Font.Metrics();
  }
  if (target.Canvas)
    return &target.Canvas->Font.Metrics();
  // With neither set, the callers get null and count widths and heights as zero.
  return nullptr;
}

int CharWidth(const FontMetrics::TSizedFont *metrics, char c) {
  // The cast keeps bytes above 127 from turning into negative indexes where char is signed.
  return metrics ? metrics->CharWidth(static_cast<unsigned char>(c)) : 0;
}

// Lines wrap only at these two. A lone line feed is not among them and counts as part of a word.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The line breaker over measured characters; pos counts from 1.
std::string NextLine(const std::string &text, int &pos, int maxWidth,
                     const FontMetrics::TSizedFont *metrics, bool &wrapped) {
  const int blank = CharWidth(metrics, ' ');
  const int size = static_cast<int>(text.size());
  int lineWidth = 0;
  bool hasWord = false;
  const int start = pos;
  wrapped = false;
  // Takes from start up to, but not including, to, both counted from 1: start 1 and to 4 give
  // three characters.
  auto slice = [&](int to) { return text.substr(start - 1, std::max(0, to - start)); };
  while (true) {
    // The rest of the text is the last line. wrapped stays false, so LayLines sets it left when
    // the text is justified.
    if (pos > size)
      return slice(size + 1);
    char c = text[pos - 1];
    if (IsBlank(c)) {
      // Reached when the first word alone was too wide, or blanks ran past the edge. With 10 per
      // character and a width of 30, "abcdef gh" gives "abcdef" here, and the blanks are skipped
      // so that the next line starts at "gh".
      if (lineWidth > maxWidth && hasWord) {
        wrapped = true;
        std::string line = slice(pos);
        while (pos <= size && IsBlank(text[pos - 1]))
          ++pos;
        return line;
      }
      // A tab is worth eight blanks wherever it stands; there are no tab stops.
      lineWidth += c == '\t' ? 8 * blank : blank;
      ++pos;
    } else if (c == '\r') {
      std::string line = slice(pos);
      ++pos;
      // A carriage return with a line feed is one break. An empty line comes back as an empty
      // string, yet pos has moved on.
      if (pos <= size && text[pos - 1] == '\n')
        ++pos;
      return line;
    } else {
      const int word = pos;
      while (pos <= size && !IsBlank(text[pos - 1]) && text[pos - 1] != '\r') {
        lineWidth += CharWidth(metrics, text[pos - 1]);
        ++pos;
      }
      // The word that passes the edge is handed to the next line. With 10 per character and a
      // width of 45, "aa bb" reaches 50, so "aa " is returned and pos goes back to 4. The first
      // word of a line is exempt: otherwise pos would never move past a word wider than the limit.
      if (lineWidth > maxWidth && hasWord) {
        pos = word;
        wrapped = true;
        return slice(word);
      }
      hasWord = true;
    }
  }
}

// Lays the lines of text out from the top of r and draws them on target
// (none only measures). A line that starts at or below r's bottom is left
// out; one that reaches below it is drawn cut.
int LayLines(const std::string &text, const FontMetrics::TSizedFont *metrics,
             const TRLTextTarget *target, TRLTextAlignment alignment, int maxHeight, int maxWidth,
             const TRect &r) {
  const int lineHeight = metrics ? metrics->CellHeight() : 0;
  const int size = static_cast<int>(text.size());
  int y = 0;
  int pos = 1;
  // Empty text lays no line and gives 0. A carriage return at the very end adds no empty line:
  // "a\r" is one line.
  while (pos <= size) {
    bool wrapped = false;
    std::string line = NextLine(text, pos, maxWidth, metrics, wrapped);
    // Added in 64 bits, so that a large top and height cannot overflow before the comparison with
    // the bottom.
    const int64_t top = int64_t(r.Top) + y;
    if (top >= r.Bottom)
      break;
    const int64_t bottom = top + lineHeight;
    if (target) {
      TRect lr = Rect(r.Left, static_cast<int>(top), r.Right,
                      static_cast<int>(std::min<int64_t>(bottom, r.Bottom)));
      // Only a line broken by wrapping is stretched; one ended by a carriage return or the end of
      // the text is set left.
      TRLTextAlignment a = alignment == taJustify && !wrapped ? taLeftJustify : alignment;
      RLReport::DrawTextLine(*target, lr, line, a, bottom > r.Bottom);
    }
    y += lineHeight;
    // Tested after the line is added, so the result may pass the limit: lines of 15 with a limit
    // of 40 return 45.
    if (y > maxHeight)
      break;
  }
  return y;
}

} // namespace

namespace RLReport {

int TextWidthOf(const TRLTextTarget &target, std::string_view text) {
  const FontMetrics::TSizedFont *metrics = MetricsOf(target);
  return metrics ? metrics->TextWidth(text) : 0;
}

// The text itself is ignored: the height is the font's cell height, the same for an empty string.
int TextHeightOf(const TRLTextTarget &target, std::string_view) {
  const FontMetrics::TSizedFont *metrics = MetricsOf(target);
  return metrics ? metrics->CellHeight() : 0;
}

// For callers that step through the lines themselves: pos starts at 1, is moved on by each call,
// and the text is used up once it exceeds the size.
std::string NextTextLine(const std::string &text, int &pos, int maxWidth,
                         const TRLTextTarget &target, bool &wrapped) {
  return NextLine(text, pos, maxWidth, MetricsOf(target), wrapped);
}

void DrawTextLine(const TRLTextTarget &target, const TRect &lineRect, const std::string &line,
                  TRLTextAlignment alignment, bool lastCut) {
  TRLMetaTextAlignment meta = RLMetaVCL::TextAlignmentToMetaAlignment(alignment);
  if (TRLGraphicSurface *s = target.Surface) {
    int x = lineRect.Left;
    // On a surface the start of the text is worked out here. Centred between 10 and 110, a text 40
    // wide starts at (10 + 110 - 40) / 2 = 40.
    if (alignment == taRightJustify)
      x = lineRect.Right - s->TextWidth(line);
    else if (alignment == taCenter)
      x = (lineRect.Left + lineRect.Right - s->TextWidth(line)) / 2;
    // The cut line loses the flag that lets writers draw past its bounds.
    TRLMetaTextFlags flags = RLMetaFile::MetaTextFlagIntegralHeight;
    if (!lastCut)
      flags |= RLMetaFile::MetaTextFlagAutoSize;
    s->TextRectEx(lineRect, x, lineRect.Top, line, meta, RLMetaFile::MetaTextLayoutTop, flags);
  } else if (TCanvas *c = target.Canvas) {
    // On a canvas the left edge is passed for every alignment, and the alignment goes along in
    // meta.
    RLMetaVCL::DrawMetaText(*c, lineRect, lineRect.Left, lineRect.Top, line, meta,
                            RLMetaFile::MetaTextLayoutTop, RLMetaFile::MetaTextFlagIntegralHeight);
  }
}

int DrawTextLines(const std::string &text, const TRLTextTarget &target, TRLTextAlignment alignment,
                  int maxHeight, int maxWidth, const TRect &r) {
  return LayLines(text, MetricsOf(target), &target, alignment, maxHeight, maxWidth, r);
}

int DrawMultiLineText(const std::string &text, const TRLTextTarget &target,
                      TRLTextAlignment alignment, bool wordWrap, const TRect &r) {
  // Without word wrap the width has no limit, so only carriage returns break lines.
  return DrawTextLines(text, target, alignment, r.Height(), wordWrap ? r.Width() : TextNoLimit, r);
}

int CalcTextLinesSize(const std::string &text, const TFont &font, int width) {
  // Only the heights matter here, so the scratch canvas is measured, not drawn on.
  TCanvas &canvas = RLUtils::ScratchBitmap().Canvas();
  canvas.Font.Assign(font);
  // No target means nothing is drawn, and with no height limit the result is the number of lines
  // times the cell height.
  return LayLines(text, &canvas.Font.Metrics(), nullptr, taLeftJustify, TextNoLimit, width,
                  Rect(0, 0, width, TextNoLimit));
}

} // namespace RLReport

// ---- TRLCustomMultiLine

TRLCustomMultiLine::TRLCustomMultiLine(TComponent *owner) : TRLCustomControl(owner) {
  SetBounds(Left(), Top(), 185, 89);
  Behavior.Include(beSiteExpander);
  // Only the height follows the text; ComputeSize hands the width back unchanged.
  AutoSizeDir = {asHeightDir};
  SetAutoSize(true);
}

void TRLCustomMultiLine::SetWordWrap(bool value) {
  if (value == wordWrap_)
    return;
  // The same text may now break into another number of lines, so the caption is made again.
  wordWrap_ = value;
  MakeCaption();
}

void TRLCustomMultiLine::ComputeSize(int &width, int &height) {
  width = Width();
  height = Height();
  if (!AutoSize())
    return;
  // Outside preparation an empty control is measured by its name.
  std::string text = Caption();
  if (text.empty() && !IsPreparing())
    text = Name();
  // Measured at the width the lines print at, inside the left and right borders.
  int h = RLReport::CalcTextLinesSize(text, Font(), CalcPrintClientRect().Width());
  // Empty text has no lines; the height of one blank keeps the control from shrinking to nothing.
  if (h == 0)
    h = RLUtils::TextBounds(" ", Font(), 0).Y;
  const TRLBorders &b = *Borders();
  // Each horizontal border drawn takes its width plus one: a width of 1 with top and bottom adds
  // 4.
  if (int w = b.Width(); w > 0) {
    if (b.CanDrawTop())
      h += w + 1;
    if (b.CanDrawBottom())
      h += w + 1;
  }
  height = h;
}

void TRLCustomMultiLine::PerformPrint() {
  TRLGraphicSurface &s = BeginTextPrint();
  TRect r = CalcPrintClientRect();
  if (Transparent()) {
    s.Brush.Style = bsClear;
  } else {
    s.Brush.Style = bsSolid;
    s.Brush.Color = Color();
  }
  RLReport::DrawMultiLineText(Caption(), s, Alignment(), wordWrap_, r);
}

// ---- TRLCustomMemo

TRLCustomMemo::TRLCustomMemo(TComponent *owner)
    : TRLCustomMultiLine(owner), lines_(std::make_unique<TNotifyStringList>()) {
  lines_->OnChange = [this] { MakeCaption(); };
  // A virtual call made in a base constructor does not reach this class, so the caption is made
  // here, once lines_ exists.
  MakeCaption();
}

void TRLCustomMemo::SetLines(const TStrings &value) {
  if (&value == lines_.get())
    return;
  lines_->BeginUpdate();
  lines_->Assign(value);
  lines_->EndUpdate();
}

std::vector<std::string> TRLCustomMemo::LineList() const {
  std::vector<std::string> lines;
  for (int i = 0; i < lines_->Count(); ++i)
    lines.push_back(lines_->Get(i));
  return lines;
}

void TRLCustomMemo::SetLineList(const std::vector<std::string> &lines) {
  lines_->BeginUpdate();
  lines_->Clear();
  for (const std::string &line : lines)
    lines_->Add(line);
  lines_->EndUpdate();
}

std::string TRLCustomMemo::BuildCaption() {
  std::string text = lines_ ? lines_->Text() : std::string();
  // Empty text passes this test too, so a memo holding nothing but blanks and control characters
  // shows the default caption in design. While preparing, the text is returned as it is.
  if (!IsPreparing() && std::all_of(text.begin(), text.end(),
                                    [](char c) { return static_cast<unsigned char>(c) <= ' '; }))
    return GetDefaultCaption();
  return text;
}

// ---- TRLCustomDBMemo

TRLCustomDBMemo::TRLCustomDBMemo(TComponent *owner) : TRLCustomMultiLine(owner) {}

void TRLCustomDBMemo::SetDataField(const std::string &value) {
  // The binding's answer decides whether the caption has to be made again; the two setters below
  // work the same way.
  if (binding_.SetField(value))
    MakeCaption();
}

void TRLCustomDBMemo::SetDataFormula(const std::string &value) {
  if (binding_.SetFormula(value))
    MakeCaption();
}

void TRLCustomDBMemo::SetDataSource(TDataSource *value) {
  if (binding_.SetSource(value))
    MakeCaption();
}

void TRLCustomDBMemo::Notification(TComponent *component, TOperation operation) {
  TRLCustomMultiLine::Notification(component, operation);
  // The binding is told of the removal so that it can let go of a component that is about to
  // disappear.
  if (operation == opRemove)
    binding_.Removed(component);
}

TField *TRLCustomDBMemo::Field() const { return binding_.RequiredField(*this); }

std::string TRLCustomDBMemo::GetFieldText() {
  return IsPreparing() ? binding_.RecordText(*this) : binding_.DesignText(*this);
}

std::string TRLCustomDBMemo::BuildCaption() { return GetFieldText(); }

// ---- published information

VLX_PLAIN_CLASS(TRLCustomMultiLine)
VLX_PLAIN_CLASS(TRLCustomMemo)
VLX_PLAIN_CLASS(TRLCustomDBMemo)

const TClassInfo &TRLMemo::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TRLMemo> b("TRLMemo");
    // The same flag that the constructor of TRLCustomMultiLine includes in Behavior, here as a bit
    // mask.
    RLReportPublish::PublishMultiLine(b, int64_t(1) << beSiteExpander);
    return b.Build();
  }();
  return info;
}

const TClassInfo &TRLDBMemo::StaticClass() {
  static const TClassInfo info = [] {
    TClassBuilder<TRLDBMemo> b("TRLDBMemo");
    RLReportPublish::PublishMultiLine(b, int64_t(1) << beSiteExpander);
    return b.Build();
  }();
  return info;
}
