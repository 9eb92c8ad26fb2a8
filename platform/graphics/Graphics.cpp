// Colours, fonts, bitmaps, icons, metafiles and pictures of the graphics layer.
#include "platform/graphics/Graphics.h"

#include <cstring>

#include "platform/graphics/CairoLibrary.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/graphics/Jpeg.h"
#include "platform/streaming/FormData.h"
#include "platform/system/Streams.h"

// Resolves colours, measures fonts, and moves graphics between files, streams and canvases. A
// TPicture picks a graphic by class name or file extension, lets it load itself and takes
// ownership once that has succeeded. A bitmap's pixels live in a vector, and a cairo surface made
// on demand draws into that same memory. Pending drawing is therefore flushed before the pixels
// are read, and the surface is finished before the vector is replaced. Bitmaps and icons draw by
// copying pixels row by row into the visible part of the target canvas.
const TIntIdentMap &ColorIdents() {
  static const TIntIdentMap map("TColor", {{clBlack, "clBlack"},
                                           {clMaroon, "clMaroon"},
                                           {clGreen, "clGreen"},
                                           {clOlive, "clOlive"},
                                           {clNavy, "clNavy"},
                                           {clPurple, "clPurple"},
                                           {clTeal, "clTeal"},
                                           {clGray, "clGray"},
                                           {clSilver, "clSilver"},
                                           {clRed, "clRed"},
                                           {clLime, "clLime"},
                                           {clYellow, "clYellow"},
                                           {clBlue, "clBlue"},
                                           {clFuchsia, "clFuchsia"},
                                           {clAqua, "clAqua"},
                                           {clWhite, "clWhite"},
                                           {0xC0DCC0, "clMoneyGreen"},
                                           {0xF0CAA6, "clSkyBlue"},
                                           {0xF0FBFF, "clCream"},
                                           {0xA4A0A0, "clMedGray"},
                                           {clActiveBorder, "clActiveBorder"},
                                           {clActiveCaption, "clActiveCaption"},
                                           {clAppWorkSpace, "clAppWorkSpace"},
                                           {clBackground, "clBackground"},
                                           {clBtnFace, "clBtnFace"},
                                           {clBtnHighlight, "clBtnHighlight"},
                                           {clBtnShadow, "clBtnShadow"},
                                           {clBtnText, "clBtnText"},
                                           {clCaptionText, "clCaptionText"},
                                           {clDefault, "clDefault"},
                                           {clSystemColor | 27, "clGradientActiveCaption"},
                                           {clSystemColor | 28, "clGradientInactiveCaption"},
                                           {clGrayText, "clGrayText"},
                                           {clHighlight, "clHighlight"},
                                           {clHighlightText, "clHighlightText"},
                                           {clSystemColor | 26, "clHotLight"},
                                           {clInactiveBorder, "clInactiveBorder"},
                                           {clInactiveCaption, "clInactiveCaption"},
                                           {clInactiveCaptionText, "clInactiveCaptionText"},
                                           {clInfoBk, "clInfoBk"},
                                           {clInfoText, "clInfoText"},
                                           {clMenu, "clMenu"},
                                           {clSystemColor | 30, "clMenuBar"},
                                           {clSystemColor | 29, "clMenuHighlight"},
                                           {clMenuText, "clMenuText"},
                                           {clNone, "clNone"},
                                           {clScrollBar, "clScrollBar"},
                                           {cl3DDkShadow, "cl3DDkShadow"},
                                           {cl3DLight, "cl3DLight"},
                                           {clWindow, "clWindow"},
                                           {clWindowFrame, "clWindowFrame"},
                                           {clWindowText, "clWindowText"}});
  return map;
}

// System colours have the top bit set and so are negative. clBtnFace is 0x8000000F: its low byte
// 15 picks 0xF0F0F0. The special values are positive and only masked, so clNone comes out as white
// and clDefault as black.
TColor ColorToRGB(TColor color) {
  if (color < 0) {
    // The classic desktop colours, fixed: there is no theme to ask.
    static const TColor table[] = {
        0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
        0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
        0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
        0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};
    unsigned index = static_cast<uint32_t>(color) & 0xFF;
    // The table covers indexes 0 to 30; a higher one gives black instead of reading past its end.
    return index < sizeof table / sizeof table[0] ? table[index] : 0;
  }
  return color & 0xFFFFFF;
}

// ---- TFont

int TFont::Size() const { return -FontMetrics::MulDiv(height_, 72, ppi_); }

// The minus sign makes the height an em height. At 96 pixels per inch, 8 points give 8 * 96 / 72 =
// 10.67, rounded to 11 and stored as -11; Size() turns that back into 8.25, rounded to 8.
void TFont::SetSize(int size) { SetHeight(-FontMetrics::MulDiv(size, ppi_, 72)); }

void TFont::Assign(const TFont &other) {
  // Text is measured after every assignment on the print path: metrics that
  // still describe the face and size are kept instead of looked up again.
  const FontMetrics::TSizedFont *kept = metrics_;
  // Compared before the fields are overwritten. The pixels per inch of this font never change
  // here, so an equal name, style and height mean that the old metrics still hold.
  bool sameFace = name_ == other.name_ && style_ == other.style_;
  int oldHeight = height_;
  name_ = other.name_;
  style_ = other.style_;
  pitch_ = other.pitch_;
  charset_ = other.charset_;
  color_ = other.color_;
  metrics_ = nullptr;
  // Heights are comparable only at one resolution. Otherwise the point size is carried over: -11
  // at 96 pixels per inch is 8 points, which becomes -67 at 600. The sign survives too, so a cell
  // height of 16 at 96 reads as size -12 and becomes 32 at 192.
  if (ppi_ == other.ppi_)
    height_ = other.height_;
  else
    SetSize(other.Size());
  // The other font's metrics are valid here only at the same resolution. When a font is assigned
  // to itself, its metrics were cleared above, and the second branch puts them back.
  if (ppi_ == other.ppi_ && other.metrics_)
    metrics_ = other.metrics_;
  else if (sameFace && height_ == oldHeight)
    metrics_ = kept;
}

// Looks the face up on first use. The setters for name, height, style and resolution clear the
// pointer, and a new setter that affects measuring must do so too. The pointer is not owned: the
// service keeps its sized fonts for the life of the process, so fonts may share one.
const FontMetrics::TSizedFont &TFont::Metrics() const {
  if (!metrics_) {
    int em = FontMetrics::PixelEmForHeight(name_, style_, height_, ppi_);
    metrics_ = &FontMetrics::Get(name_, style_, em);
  }
  return *metrics_;
}

// ---- TGraphic

// Scripts read a picture's size; they draw through the page surface.
const TClassInfo &TGraphic::StaticClass() {
  static const TClassInfo info = TClassBuilder<TGraphic>("TGraphic")
                                     .Public()
                                     .Integer("Width", &TGraphic::Width)
                                     .Integer("Height", &TGraphic::Height)
                                     .Build();
  return info;
}

// Opens the file and leaves the decoding to the virtual LoadFromStream of the actual graphic.
// Other processes may read the file meanwhile but not write to it.
void TGraphic::LoadFromFile(const std::string &fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string &fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
  stream.Close();
}

// ---- TBitmap

VLX_LIBRARY_LOADER(TCairoLibrary, Cairo, VLX_CAIRO_FUNCTIONS, EOutOfResources, "Graphics",
                   "libcairo.so.2")

VLX_PLAIN_CLASS(TBitmap)

TBitmap::TBitmap() { Rebuild(0, 0, {}); }

// Works because SetSize does not return early while the pixel vector is still empty, so even a 0 x
// 0 request reaches Rebuild.
TBitmap::TBitmap(int width, int height) { SetSize(width, height); }

TBitmap::~TBitmap() {
  // The canvas refers to this bitmap, so it goes first. The surface follows while the pixels still
  // exist, because cairo borrows that memory and the vector is freed only after this body.
  canvas_.reset();
  if (surface_)
    Cairo().cairo_surface_destroy(surface_);
}

// Replaces size and pixels together. The vector must hold width * height words, or be empty for an
// empty bitmap. Drawing still pending on the old surface is not carried over, so a caller that
// wants it must flush before copying the pixels. The canvas stays, as it refers to the bitmap and
// not to the surface.
void TBitmap::Rebuild(int width, int height, std::vector<uint32_t> pixels) {
  if (surface_) {
    // Finishing cuts cairo's tie to the pixel memory even if someone else still holds a reference;
    // destroying alone would only drop this one. Both must happen before the vector below is
    // replaced.
    Cairo().cairo_surface_finish(surface_);
    Cairo().cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }
  width_ = width;
  height_ = height;
  pixels_ = std::move(pixels);
  // A 0 x 0 bitmap still has one pixel, so that a surface can be made over it.
  if (pixels_.empty())
    pixels_.assign(1, 0xFFFFFF);
}

cairo_surface_t *TBitmap::Surface() const {
  if (!surface_) {
    int w = width_ > 0 ? width_ : 1, h = height_ > 0 ? height_ : 1;
    const TCairoLibrary &cairo = Cairo();
    cairo_surface_t *surface = cairo.cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char *>(const_cast<uint32_t *>(pixels_.data())),
        CAIRO_FORMAT_RGB24, w, h, w * 4);
    // On failure cairo returns an error surface rather than null, so the status has to be asked.
    // The member is set only after success, which lets a later call try again.
    if (cairo.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo.cairo_surface_destroy(surface);
      throw EOutOfMemory("Out of memory while creating a bitmap");
    }
    surface_ = surface;
  }
  return surface_;
}

// Does nothing without a surface, so bitmaps that are only loaded, copied or saved never cause
// cairo to be loaded.
void TBitmap::Flush() const {
  if (surface_)
    Cairo().cairo_surface_flush(surface_);
}

void TBitmap::SetSize(int width, int height) {
  if (width < 0)
    width = 0;
  if (height < 0)
    height = 0;
  // Checked before the new pixels are allocated. Nothing in the bitmap changes until Rebuild, so
  // an exception up to there leaves it as it was.
  ImageCodecs::CheckDimensions(width, height);
  if (width == width_ && height == height_ && !pixels_.empty())
    return;
  Flush();
  std::vector<uint32_t> pixels(size_t(width) * height, 0xFFFFFF);
  // Source and target rows have different lengths, so each row is copied on its own. Going from 3
  // x 2 to 2 x 4, row 1 moves from word 3 to word 2 and two pixels of it are kept; rows 2 and 3
  // stay white.
  for (int y = 0; y < std::min(height, height_); ++y)
    std::memcpy(pixels.data() + size_t(y) * width, pixels_.data() + size_t(y) * width_,
                size_t(std::min(width, width_)) * 4);
  Rebuild(width, height, std::move(pixels));
}

// The pointer leads straight into the pixel vector and holds until the next Rebuild, that is,
// until a resize, load or assignment. After drawing on the canvas, call this again so that the
// drawing is flushed before the pixels are used.
uint32_t *TBitmap::ScanLine(int row) {
  if (row < 0 || row >= height_)
    throw EInvalidGraphic("Scan line index out of range");
  if (surface_) {
    Cairo().cairo_surface_flush(surface_);
    Cairo().cairo_surface_mark_dirty(surface_);
  }
  return pixels_.data() + size_t(row) * width_;
}

const uint32_t *TBitmap::ScanLine(int row) const {
  if (row < 0 || row >= height_)
    throw EInvalidGraphic("Scan line index out of range");
  Flush();
  return pixels_.data() + size_t(row) * width_;
}

// Made on first use and kept until the bitmap dies, so its pen, brush, font and clip outlast
// resizes and loads.
TCanvas &TBitmap::Canvas() {
  if (!canvas_)
    canvas_ = std::make_unique<TCanvas>(*this);
  return *canvas_;
}

// The image is decoded in full before anything is replaced, so a damaged file leaves the old
// picture. The transparency settings are not touched.
void TBitmap::LoadFromStream(TStream &stream) {
  ImageCodecs::TImage image = ImageCodecs::ReadBmp(stream);
  if (image.Pixels.empty())
    Rebuild(0, 0, {});
  else
    Rebuild(image.Width, image.Height, std::move(image.Pixels));
}

void TBitmap::SaveToStream(TStream &stream) const {
  Flush();
  ImageCodecs::WriteBmp(stream, width_, height_, pixels_.data());
}

void TBitmap::ReadData(TStream &stream) {
  uint32_t length = stream.ReadValue<uint32_t>();
  // Tested before the buffer is allocated, since a damaged length could ask for almost 4 GB.
  if (length > stream.Remaining())
    throw EInvalidGraphic("Bitmap image is not valid: data runs past the end of the stream");
  std::string bytes(length, '\0');
  stream.ReadBuffer(bytes.data(), length);
  // The copy confines the bitmap reader to its own bytes and leaves the outer stream right after
  // them, however much the reader consumes.
  TBytesStream inner(bytes);
  LoadFromStream(inner);
}

void TBitmap::Draw(TCanvas &canvas, const TRect &rect) const {
  if (Empty() || rect.IsEmpty())
    return;
  Flush();
  TRect visible = IntersectRect(rect, canvas.VisibleRect());
  bool transparent = Transparent();
  // The key has a zero top byte, and the pixels below are masked the same way, so the unused byte
  // cannot spoil the comparison.
  uint32_t key = ColorToPixel(TransparentColor());
  int64_t w = rect.Width(), h = rect.Height();
  // Nearest-neighbour stretching, as the platform does without halftoning.
  // A row at a time: each destination row is fetched once, not per pixel.
  for (int y = visible.Top; y < visible.Bottom; ++y) {
    // Offsets count from rect and not from the visible part, so clipping does not shift the
    // picture. Two source rows over five target rows map as 0, 0, 0, 1, 1. The result stays below
    // height_ because visible lies inside rect, and the product is taken in 64 bits so that it
    // cannot overflow.
    int sy = static_cast<int>((int64_t(y - rect.Top) * height_) / h);
    const uint32_t *row = pixels_.data() + size_t(sy) * width_;
    uint32_t *out = canvas.PixelRow(y);
    for (int x = visible.Left; x < visible.Right; ++x) {
      uint32_t px = row[(int64_t(x - rect.Left) * width_) / w] & 0xFFFFFF;
      if (transparent && px == key)
        continue;
      out[x] = px;
    }
  }
}

void TBitmap::Assign(const TBitmap &other) {
  other.Flush();
  // Copied before Rebuild drops the old pixels, which also makes assigning a bitmap to itself
  // harmless.
  std::vector<uint32_t> pixels(other.pixels_);
  if (other.width_ == 0 || other.height_ == 0)
    pixels.clear();
  Rebuild(other.width_, other.height_, std::move(pixels));
  transparent_ = other.transparent_;
  transparentColor_ = other.transparentColor_;
  transparentMode_ = other.transparentMode_;
}

// A fixed mode whose colour is clDefault also counts as automatic. In a 4 x 3 bitmap the automatic
// colour is word (3 - 1) * 4 = 8, so it changes when that pixel is painted.
TColor TBitmap::TransparentColor() const {
  if (transparentMode_ == tmFixed && transparentColor_ != clDefault)
    return transparentColor_;
  // Automatic: the bottom-left pixel.
  if (Empty())
    return clDefault;
  Flush();
  return PixelToColor(pixels_[size_t(height_ - 1) * width_]);
}

// Sets the mode along with the colour; clDefault returns to the automatic choice.
void TBitmap::SetTransparentColor(TColor color) {
  transparentColor_ = color;
  transparentMode_ = color == clDefault ? tmAuto : tmFixed;
}

// ---- TIcon

VLX_PLAIN_CLASS(TIcon)

void TIcon::LoadFromStream(TStream &stream) {
  std::string file;
  // Read into locals first, so a failed load keeps the old icon. The file bytes and the image must
  // be replaced together, because SaveToStream prefers the bytes.
  ImageCodecs::TImage image = ImageCodecs::ReadIco(stream, &file);
  width_ = image.Width;
  height_ = image.Height;
  pixels_ = std::move(image.Pixels);
  mask_ = std::move(image.Mask);
  file_ = std::move(file);
}

void TIcon::SaveToStream(TStream &stream) const {
  // Writing the original bytes back also keeps whatever the file holds beyond the one image that
  // is drawn.
  if (!file_.empty()) {
    stream.WriteBuffer(file_.data(), int64_t(file_.size()));
    return;
  }
  if (width_ == 0 || height_ == 0)
    throw EInvalidGraphic("Icon image is empty");
  ImageCodecs::TImage image{width_, height_, pixels_, mask_};
  ImageCodecs::WriteIco(stream, image);
}

void TIcon::SetImage(int width, int height, std::vector<uint32_t> pixels,
                     std::vector<bool> transparent) {
  ImageCodecs::CheckDimensions(width, height);
  // Draw indexes pixels and mask without checks, so both must have exactly one entry per pixel. An
  // empty mask is accepted and stands for a fully opaque icon.
  if (pixels.size() != size_t(width) * height ||
      (!transparent.empty() && transparent.size() != pixels.size()))
    throw EInvalidGraphic("Icon image size does not match its pixels");
  width_ = width;
  height_ = height;
  pixels_ = std::move(pixels);
  mask_ = std::move(transparent);
  if (mask_.empty())
    mask_.assign(pixels_.size(), false);
  // Otherwise SaveToStream would write the earlier file instead of the new image.
  file_.clear();
}

void TIcon::Draw(TCanvas &canvas, const TRect &rect) const {
  if (Empty() || rect.IsEmpty())
    return;
  TRect visible = IntersectRect(rect, canvas.VisibleRect());
  int64_t w = rect.Width(), h = rect.Height();
  for (int y = visible.Top; y < visible.Bottom; ++y) {
    // Same mapping as in TBitmap::Draw. Transparency comes from the mask alone; the Transparent
    // flag plays no part.
    size_t sy = size_t((int64_t(y - rect.Top) * height_) / h);
    uint32_t *out = canvas.PixelRow(y);
    for (int x = visible.Left; x < visible.Right; ++x) {
      size_t i = sy * width_ + size_t((int64_t(x - rect.Left) * width_) / w);
      if (!mask_[i])
        out[x] = pixels_[i] & 0xFFFFFF;
    }
  }
}

// ---- TMetafile

VLX_PLAIN_CLASS(TMetafile)

void TMetafile::LoadFromStream(TStream &stream) {
  // Takes everything up to the end of the stream, so nothing may follow a metafile in it.
  int64_t size = stream.Remaining();
  // A placeable header is 22 bytes long, which covers the reads below up to offset 15. The
  // enhanced branch reads further and tests for its own 88 bytes first.
  if (size < 22)
    throw EInvalidGraphic("Metafile is not valid");
  // Metafiles here are whole streams of their own, kept as they are.
  if (size > (int64_t(1) << 30))
    throw EInvalidGraphic("Metafile is too large");
  std::string bytes(static_cast<size_t>(size), '\0');
  stream.ReadBuffer(bytes.data(), size);
  // These readers copy bytes because the fields need not be aligned. They check no bounds; the
  // size tests have to come first.
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  auto i32 = [&](size_t at) { return static_cast<int32_t>(u32(at)); };
  auto i16 = [&](size_t at) {
    int16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
  };
  int64_t w, h;
  if (u32(0) == 0x9AC6CDD7u) {
    // Placeable metafile: bounding box in units of 1/inch.
    int inch = static_cast<uint16_t>(i16(14));
    if (inch == 0)
      throw EInvalidGraphic("Metafile is not valid");
    // Scales to 96 pixels per inch: a box 720 units wide at 1440 units per inch gives 720 * 96 /
    // 1440 = 48 pixels.
    w = (int64_t(i16(10)) - i16(6)) * 96 / inch;
    h = (int64_t(i16(12)) - i16(8)) * 96 / inch;
    enhanced_ = false;
  } else if (u32(0) == 1 && size >= 88 && std::memcmp(bytes.data() + 40, " EMF", 4) == 0) {
    // Enhanced metafile: the picture frame in hundredths of a millimetre.
    w = (int64_t(i32(32)) - i32(24)) * 96 / 2540;
    // A frame 10000 units high, or 100 mm, gives 10000 * 96 / 2540 = 377 pixels, the fraction
    // dropped.
    h = (int64_t(i32(36)) - i32(28)) * 96 / 2540;
    enhanced_ = true;
  } else {
    throw EInvalidGraphic("Metafile is not valid");
  }
  // A box may run right to left or bottom to top; only its extent counts.
  if (w < 0)
    w = -w;
  if (h < 0)
    h = -h;
  // Checked while still 64 bits wide, before the casts to int could cut the values.
  ImageCodecs::CheckDimensions(w, h);
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  bytes_ = std::move(bytes);
}

void TMetafile::SaveToStream(TStream &stream) const {
  stream.WriteBuffer(bytes_.data(), int64_t(bytes_.size()));
}

// ---- TPicture

const TClassInfo &TPicture::StaticClass() {
  static const TClassInfo info = TClassBuilder<TPicture>("TPicture")
                                     .Defined("Data",
                                              [](TPicture &picture, const TFormValue &value) {
                                                if (value.Kind != vaBinary)
                                                  FormData::InvalidPropertyValue();
                                                // The stream ends where the property's bytes end,
                                                // which a metafile relies on because it reads to the
                                                // end.
                                                TBytesStream stream(value.Bytes);
                                                picture.ReadData(stream);
                                              })
                                     .Build();
  return info;
}

void TPicture::Assign(const TPersistent &source) {
  const auto *other = dynamic_cast<const TPicture *>(&source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  if (other == this)
    return;
  if (!other->graphic_) {
    graphic_.reset();
    return;
  }
  // Going through the stream format gives this picture a graphic of its own, sharing nothing with
  // the source. Writing leaves the position at the end, hence the rewind before reading.
  TMemoryStream stream;
  other->WriteData(stream);
  stream.SetPosition(0);
  ReadData(stream);
}

// Names must match exactly, case included, and are the ones WriteData stores. A new kind of
// graphic needs an entry here to be read back, and one in LoadFromFile to be opened by extension.
std::unique_ptr<TGraphic> TPicture::CreateGraphic(const std::string &className) {
  if (className == "TBitmap")
    return std::make_unique<TBitmap>();
  if (className == "TIcon")
    return std::make_unique<TIcon>();
  if (className == "TJPEGImage")
    return std::make_unique<TJPEGImage>();
  if (className == "TMetafile")
    return std::make_unique<TMetafile>();
  return nullptr;
}

void TPicture::LoadFromFile(const std::string &fileName) {
  std::string ext;
  if (auto dot = fileName.rfind('.'); dot != std::string::npos)
    for (char c : fileName.substr(dot + 1))
      ext += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  std::unique_ptr<TGraphic> graphic;
  if (ext == "bmp")
    graphic = std::make_unique<TBitmap>();
  else if (ext == "ico")
    graphic = std::make_unique<TIcon>();
  else if (ext == "jpg" || ext == "jpeg")
    graphic = std::make_unique<TJPEGImage>();
  else if (ext == "wmf" || ext == "emf")
    graphic = std::make_unique<TMetafile>();
  else
    throw EInvalidGraphic("Unknown picture extension (." + ext + ")");
  // Loaded before it is stored, so a failure leaves the current graphic in place.
  graphic->LoadFromFile(fileName);
  graphic_ = std::move(graphic);
}

void TPicture::ReadData(TStream &stream) {
  uint8_t length = stream.ReadValue<uint8_t>();
  std::string name(length, '\0');
  stream.ReadBuffer(name.data(), length);
  if (name.empty()) {
    graphic_.reset();
    return;
  }
  std::unique_ptr<TGraphic> graphic = CreateGraphic(name);
  if (!graphic)
    throw EInvalidGraphic("Unknown picture class " + name);
  // Only a bitmap has a 32-bit length before its data, and TBitmap::ReadData is not virtual, so
  // the type has to be asked for. The other graphics start right after the name.
  if (auto *bitmap = dynamic_cast<TBitmap *>(graphic.get()))
    bitmap->ReadData(stream);
  else
    graphic->LoadFromStream(stream);
  graphic_ = std::move(graphic);
}

// Mirrors ReadData. A picture without a graphic is written as a single zero byte, the length of an
// empty name.
void TPicture::WriteData(TStream &stream) const {
  // A bitmap of a class of its own is stored as the bitmap it is.
  bool bitmap = dynamic_cast<TBitmap *>(graphic_.get()) != nullptr;
  std::string name = bitmap ? "TBitmap" : graphic_ ? graphic_->ClassName() : "";
  stream.WriteValue<uint8_t>(static_cast<uint8_t>(name.size()));
  stream.WriteBuffer(name.data(), int64_t(name.size()));
  if (!graphic_)
    return;
  if (bitmap) {
    // The length goes before the data but is known only after saving, so the bitmap is first
    // written to memory.
    TMemoryStream inner;
    graphic_->SaveToStream(inner);
    stream.WriteValue<uint32_t>(static_cast<uint32_t>(inner.Size()));
    stream.WriteBuffer(inner.Memory(), inner.Size());
  } else {
    graphic_->SaveToStream(stream);
  }
}
