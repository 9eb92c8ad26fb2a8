// Pictures of the definition and pictures stored in fields: cropped to the
// control (optionally centred), stretched into it, or scaled proportionally
// into it; on the page each becomes an image object.
#include "engine/RLReport.h"
#include "pagemodel/RLConsts.h"
#include "pagemodel/RLMetaFile.h"
#include "platform/graphics/Jpeg.h"
#include "platform/system/Streams.h"

// ---- TRLCustomImage

TRLCustomImage::TRLCustomImage(TComponent *owner)
    : TRLCustomControl(owner), picture_(std::make_unique<TPicture>()) {
  SetBounds(Left(), Top(), 105, 105);
  // Both directions are automatic, so with AutoSize on neither a holder's width nor its height is
  // copied onto the image.
  AutoSizeDir = {asWidthDir, asHeightDir};
}

void TRLCustomImage::SetPicture(TPicture *value) {
  if (value)
    picture_->Assign(*value);
  else
    picture_->SetGraphic(nullptr);
  PictureChanged();
  Invalidate();
}

void TRLCustomImage::SetStretch(bool value) {
  if (value == stretch_)
    return;
  stretch_ = value;
  // Stretching and scaling exclude each other; turning one on turns the other off, and with both
  // off the picture is cropped.
  if (value)
    scaled_ = false;
  Invalidate();
}

void TRLCustomImage::SetCenter(bool value) {
  if (value == center_)
    return;
  center_ = value;
  Invalidate();
}

void TRLCustomImage::SetScaled(bool value) {
  if (value == scaled_)
    return;
  scaled_ = value;
  if (value)
    stretch_ = false;
  Invalidate();
}

void TRLCustomImage::PictureChanged() {
  // A picture without area keeps the present size, so clearing it does not shrink the control.
  if (AutoSize() && picture_->Width() > 0 && picture_->Height() > 0)
    SetBoundsRect(Rect(Left(), Top(), Left() + picture_->Width(), Top() + picture_->Height()));
}

void TRLCustomImage::ComputeSize(int &width, int &height) {
  width = Width();
  height = Height();
  if (!AutoSize() || !picture_->Graphic())
    return;
  width = picture_->Width();
  height = picture_->Height();
  const TRLBorders &b = *Borders();
  // A border of 1 on all four sides turns a 100 by 80 picture into 104 by 84; GetClientRect takes
  // the same amount off, leaving exactly the picture's area.
  if (int w = b.Width(); w > 0) {
    if (b.CanDrawLeft())
      width += w + 1;
    if (b.CanDrawRight())
      width += w + 1;
    if (b.CanDrawTop())
      height += w + 1;
    if (b.CanDrawBottom())
      height += w + 1;
  }
}

void TRLCustomImage::PerformPrint() {
  // This runs before the picture is looked at, so a control without one still prints what the base
  // class draws.
  TRLCustomControl::PerformPrint();
  TRect r = CalcPrintClientRect();
  TGraphic *graphic = picture_->Graphic();
  if (!graphic)
    return;
  // A picture or a place of no area has nothing to scale or stretch.
  if (graphic->Width() <= 0 || graphic->Height() <= 0 || r.Width() <= 0 || r.Height() <= 0)
    return;
  TRLGraphicSurface &s = RequestParentSurface();
  s.GeneratorId = reinterpret_cast<intptr_t>(this);
  RLMetaFile::NewGroupId();
  // StretchDraw fills the rectangle whatever center_ says; the other two modes pass it on.
  if (scaled_)
    s.DrawProportional(r, graphic, center_);
  else if (stretch_)
    s.StretchDraw(r, graphic);
  else
    s.DrawCropped(r, graphic, center_);
}

// ---- TRLCustomDBImage

TRLCustomDBImage::TRLCustomDBImage(TComponent *owner) : TRLCustomImage(owner) {}

void TRLCustomDBImage::SetDataSource(TDataSource *value) {
  if (value == dataSource_.Get())
    return;
  dataSource_ = value;
  // While loading, the field name may not have been read yet; CanPrint loads the picture anyway
  // before printing.
  if (!IsLoading())
    LoadPicture();
  Invalidate();
}

void TRLCustomDBImage::SetDataField(const std::string &value) {
  if (value == dataField_)
    return;
  dataField_ = value;
  if (!IsLoading())
    LoadPicture();
  // An auto-sized control measures the new picture here, so this comes after LoadPicture.
  AdjustBounds();
  Invalidate();
}

void TRLCustomDBImage::Notification(TComponent *component, TOperation operation) {
  TRLCustomImage::Notification(component, operation);
  if (operation == opRemove && component == dataSource_.Get()) {
    dataSource_ = nullptr;
    // The picture came from the source that is going away, so it is dropped along with the
    // reference.
    Picture()->SetGraphic(nullptr);
    Invalidate();
  }
}

TDataSet *TRLCustomDBImage::DataSet() const {
  return dataSource_ ? dataSource_->DataSet() : nullptr;
}

TField *TRLCustomDBImage::Field() const {
  return RLReport::RequiredField(*this, DataSet(), dataField_);
}

// An unset source or name is a valid state and gives null; a name that the data set lacks throws,
// naming control and field, as in Image1.DataField "Photo".
TField *RLReport::RequiredField(const TRLCustomControl &control, TDataSet *set,
                                const std::string &name) {
  if (!set || name.empty())
    return nullptr;
  if (TField *f = set->FindField(name))
    return f;
  throw ERLReportError(RLConsts::ActiveLocaleStrings.TextNotFound + ": " + control.Name() +
                       ".DataField \"" + name + "\"");
}

namespace {

// The graphic that the bytes of a field hold, recognised by their signature.
std::unique_ptr<TGraphic> GraphicOfBytes(const std::string &bytes) {
  std::unique_ptr<TGraphic> graphic;
  // The length is tested first so that short values fail with EInvalidGraphic instead of being
  // read past their end. The casts matter because a signed char holding 0xFF compares as -1.
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
    graphic = std::make_unique<TBitmap>();
  else if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
           static_cast<uint8_t>(bytes[1]) == 0xD8)
    graphic = std::make_unique<TJPEGImage>();
  else if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0)
    graphic = std::make_unique<TIcon>();
  else
    throw EInvalidGraphic("Unknown picture format");
  TBytesStream stream(bytes);
  graphic->LoadFromStream(stream);
  return graphic;
}

} // namespace

void TRLCustomDBImage::LoadPicture() {
  // Clearing comes first so that the early returns below, and a failed load, leave no picture of
  // an earlier record.
  Picture()->SetGraphic(nullptr);
  TField *f = Field();
  if (!f)
    return;
  TDataSet *set = f->DataSet();
  if (!set || !set->Active() || set->Eof() || f->IsNull())
    return;
  std::string bytes = f->AsString();
  if (bytes.empty())
    return;
  Picture()->SetGraphic(GraphicOfBytes(bytes));
}

bool TRLCustomDBImage::CanPrint() {
  // The record's picture is taken before anything sizes the control, so that
  // its size follows this record's picture and never an earlier one's.
  LoadPicture();
  PictureChanged();
  return TRLCustomImage::CanPrint();
}
