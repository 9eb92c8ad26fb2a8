// Page drawing of the PDF writer: the page objects of a page become
// operators of its contents stream, its pictures image objects, and the fonts
// its texts used font objects with the widths of their faces.
#include "writers/RLPDFWriter.h"

#include "pagemodel/RLMetaVCL.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Jpeg.h"

#include <algorithm>

namespace RLPDFFilter {

namespace {

// The measured face of a meta font, as a canvas at 96 pixels per inch gets it.
const FontMetrics::TSizedFont &MeasuredFace(const std::string &name, TRLMetaFontStyles style,
                                            int32_t size) {
  // The metrics are used after f is gone, and TDrawCache::Face keeps their address, so Metrics()
  // must refer to something that outlives the font.
  TFont f;
  f.SetName(name);
  f.SetStyle(style);
  f.SetSize(size);
  return f.Metrics();
}

TRLPDFColor PdfColor(const TRLMetaColor &c) { return {c.Red, c.Green, c.Blue}; }
TRLPDFPen PdfPen(const TRLMetaPen &p) { return {p.Style, p.Width, PdfColor(p.Color)}; }
TRLPDFBrush PdfBrush(const TRLMetaBrush &b) { return {b.Style, PdfColor(b.Color)}; }

// The picture as a 32-bit bitmap: a bitmap as it is, an icon over white,
// anything else drawn onto a new (white) bitmap.
const TBitmap &AsBitmap(const TGraphic &graphic, std::unique_ptr<TBitmap> &made) {
  // A bitmap and the decoded bitmap of a JPEG picture are returned by reference, with made left
  // empty. The result therefore belongs either to graphic or to made, and both must live as long
  // as it is used.
  if (auto *bitmap = dynamic_cast<const TBitmap *>(&graphic))
    return *bitmap;
  if (auto *jpeg = dynamic_cast<const TJPEGImage *>(&graphic))
    return jpeg->Bitmap();
  int w = graphic.Width(), h = graphic.Height();
  made = std::make_unique<TBitmap>(w, h);
  if (auto *icon = dynamic_cast<const TIcon *>(&graphic)) {
    const std::vector<uint32_t> &pixels = icon->Pixels();
    const std::vector<bool> &mask = icon->Mask();
    for (int y = 0; y < h; ++y) {
      uint32_t *row = made->ScanLine(y);
      for (int x = 0; x < w; ++x) {
        // Pixels and mask are stored row by row: with w = 16, the pixel x = 3, y = 2 has index 35.
        // A set mask bit, or an index past the pixels, gives white; an index past the mask counts
        // as covered. The top byte of a pixel is dropped.
        size_t i = static_cast<size_t>(y) * w + x;
        bool uncovered = i < mask.size() && mask[i];
        row[x] = uncovered || i >= pixels.size() ? 0xFFFFFFu : pixels[i] & 0xFFFFFFu;
      }
    }
  } else
    graphic.Draw(made->Canvas(), TRect{0, 0, w, h});
  return *made;
}

} // namespace

// Finds the measured face for a name, style and size, measuring it only on the first request. The
// last face used is tried before the list is searched, which serves runs of texts in one font.
const TDrawCache::TFace &TDrawCache::Face(const std::string &name, TRLMetaFontStyles style,
                                          int32_t size) {
  auto same = [&](const TFace &f) { return f.Style == style && f.Size == size && f.Name == name; };
  if (LastFace < Faces.size() && same(Faces[LastFace]))
    return Faces[LastFace];
  auto found = std::find_if(Faces.begin(), Faces.end(), same);
  if (found == Faces.end()) {
    // Two measurements are kept: m at the text's own size, and units at a fixed size with the name
    // cut to FontNameLimit. 750 points are 750 * 96 / 72 = 1000 pixels, so a width in units reads
    // as thousandths of the font size.
    const FontMetrics::TSizedFont &m = MeasuredFace(name, style, size);
    // 750 points at 96 pixels per inch, as the font objects measure it.
    const FontMetrics::TSizedFont &units =
        MeasuredFace(name.substr(0, TRLPDFWriter::FontNameLimit), style, 750);
    found = Faces.insert(Faces.end(), {name, style, size, &m, m.TextWidth("1"), &units});
  }
  // Kept as an index, which still names the same face after the list has grown.
  LastFace = static_cast<size_t>(found - Faces.begin());
  return *found;
}

TTextSize MeasureText(const std::string &text, const TRLMetaFont &font) {
  const FontMetrics::TSizedFont &m = MeasuredFace(font.Name(), font.Style, font.Size);
  // The height is the cell height of the face, whatever the text, so an empty text has a height
  // too.
  return {m.TextWidth(text), m.CellHeight()};
}

TPreparedImage PrepareImage(const TGraphic &graphic, TRLPDFFilterImageFormat format) {
  TPreparedImage image;
  // A picture without area is returned before any size or bytes are set.
  if (graphic.Width() <= 0 || graphic.Height() <= 0)
    return image;
  // ifOriginal is settled here by the class of the picture, so only ifBitmap and ifJPeg are valid
  // from here on; any other value raises before a pixel is converted.
  if (format == ifOriginal)
    format = dynamic_cast<const TJPEGImage *>(&graphic) ? ifJPeg : ifBitmap;
  if (format != ifBitmap && format != ifJPeg)
    throw EInvalidGraphic("Unknown imageformat");
  std::unique_ptr<TBitmap> made;
  const TBitmap &bitmap = AsBitmap(graphic, made);
  image.Width = bitmap.Width();
  image.Height = bitmap.Height();
  if (format == ifJPeg) {
    image.Jpeg = true;
    // The JPEG picture's default settings, as a picture assigned from a bitmap has them.
    static const int quality = TJPEGImage().CompressionQuality;
    // A JPEG picture takes this way too: its decoded bitmap is encoded anew, at the default
    // quality rather than its own.
    image.Bytes = Jpeg::Encode(bitmap, quality);
    return image;
  }
  // Three bytes per pixel, red first, with no padding between rows: 10 by 4 pixels take 120 bytes,
  // and the pixel 0xFF8000 becomes FF, 80, 00. The cast makes the product a size_t before it can
  // overflow an int.
  image.Bytes.resize(static_cast<size_t>(image.Width) * image.Height * 3);
  char *out = image.Bytes.data();
  for (int y = 0; y < image.Height; ++y) {
    const uint32_t *row = bitmap.ScanLine(y);
    for (int x = 0; x < image.Width; ++x) {
      *out++ = static_cast<char>(row[x] >> 16);
      *out++ = static_cast<char>(row[x] >> 8);
      *out++ = static_cast<char>(row[x]);
    }
  }
  return image;
}

// Returns the number that DrawPage keeps in the object's Tag, or 0 when the data yields no picture
// or one without area.
int WriteImage(TRLPDFWriter &writer, const TRLImageObject &object, TRLPDFFilterImageFormat format) {
  TDrawCache &cache = writer.DrawCache();
  TPreparedImage uncached;
  // The key is the picture data together with the format, so a logo repeated on many pages is
  // decoded and converted once, though the writer is still called for each use.
  const TPreparedImage *picture = cache.PictureOf(object.Data, format);
  if (!picture) {
    // Everything that can fail happens before the image object is begun.
    std::unique_ptr<TGraphic> graphic = RLMetaVCL::ImageDataToGraphic(object.Data);
    if (!graphic)
      return 0;
    uncached = PrepareImage(*graphic, format);
    // The prepared image has its own bytes, so the decoded picture can be released before the
    // cache takes them.
    graphic.reset();
    // The limit is compared with the size of the source data, not of the converted bytes. Larger
    // pictures stay in uncached, which is declared outside this block so that the pointer holds
    // until the image is written.
    if (object.Data.size() <= TDrawCache::PictureLimit)
      picture = &cache.KeepPicture(object.Data, format, std::move(uncached));
    else
      picture = &uncached;
  }
  const TPreparedImage &image = *picture;
  if (image.Width <= 0 || image.Height <= 0)
    return 0;
  if (image.Jpeg)
    return writer.WriteJPEGImage(image.Width, image.Height, false, image.Bytes);
  return writer.WriteBitmapImage(image.Width, image.Height,
                                 reinterpret_cast<const uint8_t *>(image.Bytes.data()));
}

void DrawPage(TRLPDFWriter &w, TRLGraphicSurface &page, TRLPDFFilterImageFormat format) {
  using namespace RLMetaFile;
  const int count = page.ObjectCount();
  // Images go first, because an image object cannot be written in the middle of the contents
  // stream that BeginPage starts. The second loop finds their numbers in Tag.
  for (int i = 0; i < count; ++i)
    if (auto *image = ObjectAs<TRLImageObject>(page.Objects(i)))
      image->Tag = WriteImage(w, *image, format);
  w.BeginPage(page.Width, page.Height);
  TDrawCache &cache = w.DrawCache();
  // One record serves all texts of the page, so the text case must set every field; one left out
  // would keep the value of the text before.
  TRLPDFText t;
  // Objects are drawn in page order: later ones cover earlier ones, and a clip change has to stay
  // between the objects it separates.
  for (int i = 0; i < count; ++i) {
    TRLGraphicObject *obj = page.Objects(i);
    if (!obj)
      continue;
    const TRLMetaRect &r = obj->BoundsRect;
    // Each cast below relies on Kind() naming the object's actual class.
    switch (obj->Kind()) {
    case TRLPixelObject::KindCode:
      w.WritePixel(r.Left, r.Top, r.Right, r.Bottom,
                   PdfColor(static_cast<TRLPixelObject *>(obj)->Color));
      break;
    case TRLLineObject::KindCode: {
      auto *line = static_cast<TRLLineObject *>(obj);
      w.WriteLineObject(PdfPen(line->Pen), line->FromPoint.X, line->FromPoint.Y, line->ToPoint.X,
                        line->ToPoint.Y);
      break;
    }
    case TRLRectangleObject::KindCode: {
      auto *rect = static_cast<TRLRectangleObject *>(obj);
      w.WriteRectangle(PdfPen(rect->Pen), PdfBrush(rect->Brush), r.Left, r.Top, r.Right, r.Bottom);
      break;
    }
    case TRLTextObject::KindCode: {
      auto *text = static_cast<TRLTextObject *>(obj);
      t.Left = r.Left, t.Top = r.Top, t.Right = r.Right, t.Bottom = r.Bottom;
      t.OriginX = text->Origin.X;
      t.Alignment = text->Alignment;
      t.Layout = text->Layout;
      t.Flags = text->TextFlags;
      // Set before the measurements below, which all work on the displayed text.
      t.Text = text->DisplayText();
      t.Color = PdfColor(text->Font.Color);
      t.FontName = text->Font.Name();
      t.FontStyle = text->Font.Style;
      const TDrawCache::TFace &face = cache.Face(t.FontName, t.FontStyle, text->Font.Size);
      t.PixelEm = face.Metrics->PixelEm();
      t.FontWidth = face.FontWidth(t.Text);
      t.OneWidth = face.OneWidth;
      // Measured at the text's own font size, like the cell height that follows.
      t.TextWidth = face.Metrics->TextWidth(t.Text);
      t.TextHeight = face.Metrics->CellHeight();
      w.WriteTextObject(t);
      break;
    }
    case TRLFillRectObject::KindCode:
      w.WriteFillRect(PdfBrush(static_cast<TRLFillRectObject *>(obj)->Brush), r.Left, r.Top,
                      r.Right, r.Bottom);
      break;
    case TRLEllipseObject::KindCode: {
      auto *ellipse = static_cast<TRLEllipseObject *>(obj);
      w.WriteEllipse(PdfPen(ellipse->Pen), PdfBrush(ellipse->Brush), r.Left, r.Top, r.Right,
                     r.Bottom);
      break;
    }
    case TRLPolygonObject::KindCode: {
      auto *polygon = static_cast<TRLPolygonObject *>(obj);
      w.WritePolygon(PdfPen(polygon->Pen), PdfBrush(polygon->Brush), polygon->Points);
      break;
    }
    case TRLPolylineObject::KindCode: {
      auto *polyline = static_cast<TRLPolylineObject *>(obj);
      w.WritePolyline(PdfPen(polyline->Pen), polyline->Points);
      break;
    }
    case TRLImageObject::KindCode:
      // Tag comes from the first loop and is 0 when no picture was written.
      w.WriteImagePlacement(static_cast<TRLImageObject *>(obj)->Tag, r.Left, r.Top, r.Right,
                            r.Bottom);
      break;
    case TRLSetClipRectObject::KindCode: w.WriteSetClip(r.Left, r.Top, r.Right, r.Bottom); break;
    case TRLResetClipRectObject::KindCode: w.WriteResetClip(); break;
    // Objects of any other kind leave nothing on the page.
    default: break;
    }
  }
  w.EndPage();
}

void WriteFonts(TRLPDFWriter &w) {
  TRLMetaFontMetrics metrics;
  const int count = static_cast<int>(w.Fonts().size());
  // Font numbers start at 1 but the list at 0, so font 3 is Fonts()[2]. WriteStandardFont returns
  // true when it has dealt with the font; only the others need metrics loaded and a TrueType font
  // object.
  for (int i = 1; i <= count; ++i) {
    if (w.WriteStandardFont(i))
      continue;
    const TRLPDFFontEntry &font = w.Fonts()[i - 1];
    RLMetaVCL::LoadFontMetrics(font.Name, font.Style, metrics);
    TRLPDFFontMetrics m;
    m.FirstChar = metrics.FirstChar;
    m.LastChar = metrics.LastChar;
    // The whole width table is copied, whatever FirstChar and LastChar say, so m.Widths must have
    // room for as many entries as the source.
    std::copy(std::begin(metrics.Widths), std::end(metrics.Widths), m.Widths);
    const TRLMetaFontDescriptor &d = metrics.FontDescriptor;
    m.Flags = d.Flags;
    m.BBoxLeft = d.FontBBox.Left, m.BBoxTop = d.FontBBox.Top;
    m.BBoxRight = d.FontBBox.Right, m.BBoxBottom = d.FontBBox.Bottom;
    m.ItalicAngle = d.ItalicAngle, m.CapHeight = d.CapHeight, m.XHeight = d.XHeight;
    m.Ascent = d.Ascent, m.Descent = d.Descent, m.Leading = d.Leading;
    m.MaxWidth = d.MaxWidth, m.AvgWidth = d.AvgWidth;
    w.WriteTrueTypeFont(i, m);
  }
}

} // namespace RLPDFFilter
