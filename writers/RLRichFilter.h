// The RTF writer: pages of a prepared report become one RTF document in which
// every page object is placed absolutely on its page: texts as frames, lines
// and shapes as drawing objects, pictures as frames holding a metafile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/graphics/Geometry.h"
#include "writers/RLFilters.h"
#include "writers/RLTextBuffer.h"

class TFileStream;
class TRLGraphicObject;
class TRLTextObject;
class TRLImageObject;
class TRLMetaPen;
class TRLMetaBrush;

namespace RLRichFilter {

// Page pixels (96 to the inch) in twips, 15 to the pixel.
int64_t PixelsToTwips(int64_t pixels);
// Page pixels in the picture size unit: pixels x 26.46875, halves to even.
int64_t PixelsToPictureUnits(int64_t pixels);

} // namespace RLRichFilter

// The RTF writer behind the extension ".rtf". The page bodies gather in
// memory; once they outgrow it the document is opened, given the header with
// the fonts used so far, and the bodies follow straight into it. Ending the
// document writes what is left and, when a font came into use after the
// header was written, moves the bodies behind a header listing it, through
// the temporary body file. A document that is not a regular file cannot be
// rewritten, so its bodies are staged in the body file and copied after the
// header at the end. A run that fails leaves neither the document nor the
// body file behind.
class TRLRichFilter : public TRLCustomSaveFilter {
  VLX_CLASS(TRLRichFilter, TRLCustomSaveFilter)
public:
  explicit TRLRichFilter(TComponent *owner);
  ~TRLRichFilter() override;

  void InternalBeginDoc() override;
  void InternalEndDoc() override;
  void InternalNewPage() override;
  void InternalDrawPage(TRLGraphicSurface *page) override;

  // The face names of the document's texts in order of first use; a name's
  // position is its font number.
  const std::vector<std::string> &FontNames() const { return fontNames_; }
  int PageNumber() const { return pageNumber_; }
  // The body file of the document being written; empty outside a document.
  const std::string &BodyFileName() const { return bodyFileName_; }

private:
  struct TPlacedObject;

  // Ends the body's current line with text and CR LF; the objects' lines are
  // built in the body's buffer itself.
  void WriteLn(std::string_view text);
  // Appends hexadecimal digits of bytes to out, ending the line once it runs
  // past 128 characters.
  void WriteHex(TRLTextBuffer &out, const uint8_t *bytes, size_t count);
  // WriteHex of each byte on its own.
  void WriteHexEach(TRLTextBuffer &out, const uint8_t *bytes, size_t count);
  // The metafile digits of the part of image's picture, stretched to width
  // by height, that part gives.
  void MakePictureDigits(TRLTextBuffer &out, const std::string &data, int width, int height,
                         const TRect &part);
  // Writes the buffered body to the document, opening it first when it is
  // not yet open, or to the body file when the document is not a regular file.
  void FlushBody();
  // Opens the document; a regular file gets the header at once.
  void OpenDocument();
  // Frees the body file, deletes it and takes it off the temporary-file list;
  // the picture kept for the next goes too.
  void DropBody();
  // Closes the document, removing it when it is a regular file: the run failed.
  void DropDocument();
  int FontNumber(const std::string &name);

  void WriteObject(const TPlacedObject &placed);
  void WriteText(const TRLTextObject &text, const TRect &clip, int font);
  void WritePicture(const TRLImageObject &image, const TRect &clip);
  // The header with the fonts known now; answers its size in bytes.
  int64_t WriteHead(TFileStream &out);
  // Puts the bodies already in the document behind a header with every font.
  void MoveBodyBehindHead();

  std::unique_ptr<TFileStream> body_;
  std::string bodyFileName_;
  TRLTextBuffer buffer_;
  std::unique_ptr<TFileStream> document_;
  // The bodies go into the document itself, after a header of headSize_
  // bytes that lists the first headFonts_ fonts.
  bool direct_ = false;
  int64_t headSize_ = 0;
  size_t headFonts_ = 0;
  // Characters on the current line of a picture's digits.
  int hexLine_ = 0;
  int offsetX_ = 0, offsetY_ = 0;
  int paperWidthPixels_ = 0, paperHeightPixels_ = 0;
  bool landscape_ = false;
  std::vector<std::string> fontNames_;
  // The words that end a drawing object's line, its pen's, its brush's and
  // the closing brace, with what they were made of: a page's borders mostly
  // share one pen and one brush.
  struct TShapeEnd {
    bool Made = false, HasPen = false, HasBrush = false;
    uint64_t Pen = 0, Brush = 0;
    std::string Words;
  };
  TShapeEnd shapeEnd_;
  // The digits of the picture written last, with what they were made of: a
  // report often shows one picture on every record or every page.
  struct TPictureDigits {
    bool Made = false;
    std::string Data;
    int Width = 0, Height = 0;
    TRect Part;
    std::string Digits;
  };
  TPictureDigits pictureDigits_;
  // Ends a drawing object's line with the words of pen and of brush, when given.
  void EndShape(const TRLMetaPen *pen, const TRLMetaBrush *brush);
  int pageNumber_ = 1;
  bool failed_ = false;
};
