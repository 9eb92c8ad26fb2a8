// Labels print one line of text as a text object that keeps its alignment;
// angle labels render the text into a bitmap, turn it and print it as an
// image; data-aware texts build their caption from a field or a formula.
#include "engine/RLReport.h"
#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLMetaVCL.h"
#include "pagemodel/RLUtils.h"
#include "platform/core/Variant.h"
#include "platform/system/Format.h"
#include "platform/system/FormatSettings.h"
#include "platform/system/MaskUtils.h"

namespace {

// The border allowance of a frame: B + 1 for each side drawn.
void AddBorderAllowance(const TRLBorders &borders, int &width, int &height) {
  int b = borders.Width();
  if (b <= 0)
    return;
  // Bits 1 and 4, left and right, widen the control; bits 2 and 8, top and bottom, heighten it. A
  // border of 1 with sides 5 makes 60 by 17 into 64 by 17.
  unsigned sides = borders.DrawableSides();
  if (sides & 1u)
    width += b + 1;
  if (sides & 4u)
    width += b + 1;
  if (sides & 2u)
    height += b + 1;
  if (sides & 8u)
    height += b + 1;
}

// The size of an auto-sized text control: its caption (its name when empty
// outside preparation) with a trailing blank, turned by angle, and its borders.
void AutoTextSize(const TRLCustomControl &c, double angle, int &width, int &height) {
  if (!c.AutoSize()) {
    width = c.Width();
    height = c.Height();
    return;
  }
  std::string text = c.Caption();
  // During preparation an empty caption is measured as a single blank; elsewhere the name takes
  // its place so that the control keeps a visible width.
  if (text.empty() && !c.IsPreparing())
    text = c.Name();
  // The added blank makes room for the half blank that PerformPrint leaves on either side of a
  // label's text.
  TPoint size = RLUtils::TextBounds(text + " ", c.Font(), angle);
  width = size.X;
  height = size.Y;
  AddBorderAllowance(*c.Borders(), width, height);
}

} // namespace

// Background and borders first; the text then goes onto the parent surface,
// marked as this control's, in its font.
TRLGraphicSurface &TRLCustomControl::BeginTextPrint() {
  // The qualified call picks the base version; a virtual call would come back to the override that
  // is running and recurse.
  TRLCustomControl::PerformPrint();
  TRLGraphicSurface &s = RequestParentSurface();
  s.GeneratorId = reinterpret_cast<intptr_t>(this);
  RLMetaFile::NewGroupId();
  s.Font.Assign(Font());
  return s;
}

// ---- TRLCustomLabel

TRLCustomLabel::TRLCustomLabel(TComponent *owner) : TRLCustomControl(owner) {
  SetBounds(Left(), Top(), 65, 17);
  // Only the width is listed, so CanSetHeight stays true for an unaligned label and a holder may
  // give it a height.
  AutoSizeDir = {asWidthDir};
  SetAutoSize(true);
}

void TRLCustomLabel::ComputeSize(int &width, int &height) { AutoTextSize(*this, 0, width, height); }

void TRLCustomLabel::PerformPrint() {
  TRLGraphicSurface &s = BeginTextPrint();
  TRect r = CalcPrintClientRect();
  std::string text = Caption();
  // Half a blank pads each side of the text. With a blank of 4 and text of 50, w is 54, and in a
  // rectangle from 0 to 100 x becomes 2 on the left, 25 centred and 48 on the right.
  int half = s.TextWidth(" ") / 2;
  std::string spaced = text + " ";
  int w = s.TextWidth(spaced);
  int h = s.TextHeight(spaced);
  int x, y;
  if (Alignment() == taRightJustify)
    x = r.Right - w + half;
  else if (Alignment() == taCenter)
    x = (r.Left + r.Right - w) / 2 + half;
  else
    x = r.Left + half;
  if (Layout() == tlCenter)
    y = (r.Top + r.Bottom - h) / 2;
  else if (Layout() == tlBottom)
    y = r.Bottom - h;
  else
    y = r.Top;
  // A clear brush keeps the text from painting over the background that BeginTextPrint has put
  // down.
  s.Brush.Style = bsClear;
  TRLMetaTextFlags flags = RLMetaFile::MetaTextFlagIntegralHeight;
  if (AutoSize())
    flags |= RLMetaFile::MetaTextFlagAutoSize;
  s.TextRectEx(r, x, y, text, RLMetaVCL::TextAlignmentToMetaAlignment(Alignment()),
               RLMetaVCL::TextLayoutToMetaLayout(Layout()), flags);
}

// ---- TRLCustomAngleLabel

TRLCustomAngleLabel::TRLCustomAngleLabel(TComponent *owner) : TRLCustomControl(owner) {
  SetBounds(Left(), Top(), 65, 17);
  AutoSizeDir = {asWidthDir};
  SetAutoSize(true);
}

void TRLCustomAngleLabel::SetAngle(double value) {
  if (value == angle_)
    return;
  angle_ = value;
  // The size of the turned text depends on the angle, so an auto-sized control is measured again.
  AdjustBounds();
  Invalidate();
}

void TRLCustomAngleLabel::SetAngleBorders(bool value) {
  if (value == angleBorders_)
    return;
  angleBorders_ = value;
  Invalidate();
}

void TRLCustomAngleLabel::ComputeSize(int &width, int &height) {
  AutoTextSize(*this, angle_, width, height);
}

void TRLCustomAngleLabel::PerformPrint() {
  TRLGraphicSurface &s = BeginTextPrint();
  TRect r = CalcPrintClientRect();
  std::string text = Caption();
  int w = s.TextWidth(text + " ");
  int h = s.TextHeight(text + " ");
  // A bitmap needs some area, so a text that measures nothing leaves only the background and
  // borders.
  if (w <= 0 || h <= 0)
    return;
  TBitmap bitmap(w, h);
  bitmap.SetTransparent(Transparent());
  // The background is filled below with this same colour, so on a transparent control it drops out
  // and leaves the letters.
  bitmap.SetTransparentColor(Color());
  bitmap.SetTransparentMode(tmFixed);
  TCanvas &canvas = bitmap.Canvas();
  canvas.Font.Assign(Font());
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = Color();
  canvas.Pen.Style = psClear;
  // Without a pen the rectangle ends one pixel short on the right and at the bottom; the extra 1
  // covers the last column and row.
  canvas.Rectangle(0, 0, w + 1, h + 1);
  canvas.Brush.Style = bsClear;
  canvas.TextOut(1, -1, text);
  std::unique_ptr<TRLBitmap> turned = RLUtils::RotatedBitmap(bitmap, angle_);
  int x, y;
  // The turned bitmap is placed by its own size, not that of the text: 40 wide in a rectangle from
  // 0 to 100, it starts at 60 on the right and 30 centred.
  if (Alignment() == taRightJustify)
    x = r.Right - turned->Width();
  else if (Alignment() == taCenter)
    x = (r.Left + r.Right - turned->Width()) / 2;
  else
    x = r.Left;
  if (Layout() == tlCenter)
    y = (r.Top + r.Bottom - turned->Height()) / 2;
  else if (Layout() == tlBottom)
    y = r.Bottom - turned->Height();
  else
    y = r.Top;
  s.Draw(x, y, turned.get());
}

// ---- TRLCustomDBControl

TRLCustomDBControl::TRLCustomDBControl(TComponent *owner) : TRLCustomControl(owner) {
  SetBounds(Left(), Top(), 65, 17);
}

void TRLCustomDBControl::SetDataSource(TDataSource *value) {
  if (value == dataSource_.Get())
    return;
  dataSource_ = value;
  Invalidate();
}

void TRLCustomDBControl::SetDataField(const std::string &value) {
  if (value == dataField_)
    return;
  dataField_ = value;
  MakeCaption();
}

TDataSet *TRLCustomDBControl::DataSet() const {
  return dataSource_ ? dataSource_->DataSet() : nullptr;
}

TField *TRLCustomDBControl::Field() const {
  TDataSet *ds = DataSet();
  if (!ds || dataField_.empty())
    return nullptr;
  if (TField *f = ds->FindField(dataField_))
    return f;
  NotFoundError(".DataField \"" + dataField_ + "\"");
}

std::string TRLCustomDBControl::BuildCaption() {
  // Preparation shows the current record, or nothing when the data set is closed or at its end;
  // outside it the friendly name, field name and control name are tried in that order.
  if (IsPreparing()) {
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || ds->Eof())
      return std::string();
    TField *f = Field();
    if (!f)
      return std::string();
    return RLUtils::FieldDisplayText(*f);
  }
  if (!FriendlyName().empty())
    return FriendlyName();
  if (!dataField_.empty())
    return dataField_;
  return Name();
}

// ---- TRLDataBinding

bool TRLDataBinding::SetField(const std::string &value) {
  if (value == Field)
    return false;
  // A field and a formula exclude each other: setting one clears the other, while clearing one
  // leaves the other as it is. The result tells the caller whether the caption must be rebuilt.
  if (!value.empty())
    Formula.clear();
  Field = value;
  return true;
}

bool TRLDataBinding::SetFormula(const std::string &value) {
  if (value == Formula)
    return false;
  if (!value.empty())
    Field.clear();
  Formula = value;
  return true;
}

bool TRLDataBinding::SetSource(TDataSource *value) {
  if (value == Source.Get())
    return false;
  Source = value;
  return true;
}

void TRLDataBinding::Removed(TComponent *component) {
  if (component == Source.Get())
    Source = nullptr;
}

TDataSet *TRLDataBinding::DataSet() const { return Source ? Source->DataSet() : nullptr; }

TField *TRLDataBinding::FindField() const {
  TDataSet *set = DataSet();
  if (!set || Field.empty())
    return nullptr;
  return set->FindField(Field);
}

std::string TRLDataBinding::FieldLabel() const {
  if (TField *f = FindField())
    return f->DisplayLabel();
  return Field;
}

std::string TRLDataBinding::DesignText(const TRLCustomControl &control) const {
  if (!control.FriendlyName().empty())
    return control.FriendlyName();
  if (!Field.empty())
    return FieldLabel();
  if (!Formula.empty())
    return "(" + Formula + ")";
  return control.Name();
}

// Throws for a name the data set lacks, where FindField gives null.
TField *TRLDataBinding::RequiredField(const TRLCustomControl &control) const {
  return RLReport::RequiredField(control, DataSet(), Field);
}

std::string TRLDataBinding::RecordText(TRLCustomControl &control) const {
  // Looked up before the state of the data set is tested, so a wrong field name is reported even
  // when the set is closed or at its end.
  TField *f = RequiredField(control);
  TDataSet *set = DataSet();
  if (!set || !set->Active() || set->Eof())
    return "";
  if (f)
    return RLUtils::FieldDisplayText(*f);
  if (!Formula.empty())
    return Variants::VarToStr(control.RequestParentReport().Parse(&control, Formula));
  return "";
}

// ---- TRLCustomDBText

TRLCustomDBText::TRLCustomDBText(TComponent *owner) : TRLCustomLabel(owner) {}

void TRLCustomDBText::SetText(const std::string &value) {
  if (value == text_)
    return;
  text_ = value;
  MakeCaption();
}

void TRLCustomDBText::SetDataField(const std::string &value) {
  if (binding_.SetField(value))
    MakeCaption();
}

void TRLCustomDBText::SetDataFormula(const std::string &value) {
  if (binding_.SetFormula(value))
    MakeCaption();
}

void TRLCustomDBText::SetDataSource(TDataSource *value) {
  if (binding_.SetSource(value))
    MakeCaption();
}

void TRLCustomDBText::Notification(TComponent *component, TOperation operation) {
  TRLCustomLabel::Notification(component, operation);
  if (operation == opRemove)
    binding_.Removed(component);
}

TDataSet *TRLCustomDBText::DataSet() const { return binding_.DataSet(); }

TField *TRLCustomDBText::Field() const { return binding_.FindField(); }

std::string TRLCustomDBText::GetFieldLabel() const { return binding_.FieldLabel(); }

std::string TRLCustomDBText::GetDataText() {
  if (!IsPreparing())
    return binding_.DesignText(*this);
  TDataSet *set = DataSet();
  if (!set || !set->Active() || set->Eof())
    return "";
  if (TField *f = Field())
    return RLUtils::FieldDisplayText(*f);
  // Reached when no field was found; formula results go through FormatValue, while field values
  // use their own display text.
  if (!binding_.Formula.empty())
    return FormatValue(RequestParentReport().Parse(this, binding_.Formula));
  return "";
}

std::string TRLCustomDBText::BuildCaption() {
  std::string data = GetDataText();
  if (text_.empty())
    return data;
  size_t at = text_.find('#');
  // The first # is the place for the data: "Total: # pcs" with 12 gives "Total: 12 pcs". Without
  // one the text is a prefix, so "No. " gives "No. 12".
  if (at == std::string::npos)
    return text_ + data;
  // A copy is changed so that text_ keeps its # for the next record.
  std::string caption = text_;
  caption.replace(at, 1, data);
  return caption;
}

std::string TRLCustomDBText::FormatValue(const Variant &value) const {
  if (value.IsEmptyOrNull())
    return "";
  // The mask strips the array and by-reference flags, leaving the plain type for the switch.
  TVarType type = static_cast<TVarType>(value.Type() & varTypeMask);
  // A display mask outranks the field's formats; the numeric types listed read it as a number
  // format, other values as a text mask.
  if (!displayMask_.empty()) {
    switch (type) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency: return FormatFloat(displayMask_, value.AsDouble());
    default: return FormatMaskText(displayMask_, Variants::VarToStr(value));
    }
  }
  if (auto *numeric = ClassCast<TNumericField>(Field())) {
    // EditFormat wins when both formats are set.
    const std::string &format =
        !numeric->EditFormat.empty() ? numeric->EditFormat : numeric->DisplayFormat;
    if (!format.empty())
      return FormatFloat(format, value.AsDouble());
    if (auto *fl = ClassCast<TFloatField>(numeric)) {
      if (fl->Currency)
        return FloatToStrF(value.AsDouble(), ffCurrency, fl->Precision,
                           FormatSettings.CurrencyDecimals);
      return FloatToStrF(value.AsDouble(), ffGeneral, fl->Precision, 0);
    }
    // Other numeric fields: the general format with 15 significant digits.
    return FloatToStrF(value.AsDouble(), ffGeneral, 15, 0);
  }
  return Variants::VarToStr(value);
}

namespace RLReport {

// Gives an empty value that fits the field's class: 0, false or an empty string, with 0 for
// date-times as well. The first matching class decides, and a null field or unlisted class gives
// Null.
Variant EmptyFieldValue(const TField *field) {
  if (!field)
    return Variant::Null();
  if (ClassCast<TNumericField>(field))
    return Variant(0);
  if (ClassCast<TBooleanField>(field))
    return Variant(false);
  if (ClassCast<TStringField>(field))
    return Variant(std::string());
  if (ClassCast<TDateTimeField>(field))
    return Variant(0);
  if (ClassCast<TBinaryField>(field) || ClassCast<TBlobField>(field))
    return Variant(std::string());
  if (ClassCast<TObjectField>(field) || ClassCast<TVariantField>(field))
    return Variant(0);
  if (ClassCast<TInterfaceField>(field))
    return Variant(std::string());
  return Variant::Null();
}

} // namespace RLReport
