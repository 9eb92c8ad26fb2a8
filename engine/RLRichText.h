// Rich text: the controls that print a small subset of RTF (fonts, sizes,
// bold, italic, underline, colours, paragraph alignment and word wrap) from
// their lines or from a field, and the renderer that draws each run of it.
#pragma once

#include <string>

#include "engine/RLReport.h"

// RTF held in the definition's lines.
class TRLCustomRichText : public TRLCustomMemo {
  VLX_CLASS(TRLCustomRichText, TRLCustomMemo)
public:
  explicit TRLCustomRichText(TComponent *owner);
  std::string BuildCaption() override;
  void ComputeSize(int &width, int &height) override;
  void PerformPrint() override;
};

class TRLRichText : public TRLCustomRichText {
  VLX_CLASS(TRLRichText, TRLCustomRichText)
public:
  explicit TRLRichText(TComponent *owner) : TRLCustomRichText(owner) {}
};

// RTF from a field or a formula for the current record; the caption is the
// data memo's text.
class TRLCustomDBRichText : public TRLCustomDBMemo {
  VLX_CLASS(TRLCustomDBRichText, TRLCustomDBMemo)
public:
  explicit TRLCustomDBRichText(TComponent *owner);
  void ComputeSize(int &width, int &height) override;
  void PerformPrint() override;
};

class TRLDBRichText : public TRLCustomDBRichText {
  VLX_CLASS(TRLDBRichText, TRLCustomDBRichText)
public:
  explicit TRLDBRichText(TComponent *owner) : TRLCustomDBRichText(owner) {}
};

namespace RLRichText {

// Draws source inside rect, starting from the target's font, and leaves the
// target with the font the source selected last. Every run drawn on a page
// surface is one text object of it; on the scratch bitmap's canvas nothing is
// drawn, only measured. extent receives the largest right edge of a run and
// the bottom of the last line. Never raises: a step that cannot be taken
// changes nothing and the rest is drawn.
void RenderRichText(const std::string &source, const RLReport::TRLTextTarget &target,
                    const TRect &rect, bool wordWrap, TPoint &extent);
void DrawRichText(const std::string &source, const RLReport::TRLTextTarget &target,
                  const TRect &rect, bool wordWrap);
// Measures on the scratch bitmap, in the font its canvas holds.
void MeasureRichText(const std::string &source, const TRect &rect, bool wordWrap, TPoint &extent);

// Registers the two rich text classes with the class registry.
void RegisterClasses();

} // namespace RLRichText
