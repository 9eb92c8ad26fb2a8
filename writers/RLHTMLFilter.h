// The HTML writer: every page object becomes an absolutely positioned element
// inside one box per page, either all pages in one file with page breaks, or
// one file per page with a navigation bar; pictures become files beside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pagemodel/RLMetaFile.h"
#include "platform/core/Classes.h"
#include "writers/RLFilters.h"
#include "writers/RLTextBuffer.h"

class TFileStream;
class TGraphic;

// One file with page breaks, or one file per page.
enum TRLHTMLDocumentStyle { dsCSS2 = 0, dsOldStyle = 1 };

using TRLHTMLSaveGraphicEvent =
    TEvent<void(TObject *Sender, TGraphic *AGraphic, std::string &FileName, bool &Saved)>;

namespace RLHTMLFilter {

// The value names of the document styles, built on first use.
const TEnumInfo &DocumentStyleInfo();
// Text with "&", "<", ">" and the characters 160 to 255 as named entities;
// everything else, quotes included, as it stands.
std::string Escape(const std::string &text);
// The clip text of rect against clip, its offsets measured from (x, y): empty
// when clip holds all of rect, an empty clip when they do not meet.
std::string ClipText(const TRLMetaRect &rect, const TRLMetaRect &clip, int32_t x, int32_t y);
// Red, green and blue as six upper-case hexadecimal digits.
std::string HexColor(const TRLMetaColor &color);

} // namespace RLHTMLFilter

// A line-oriented output over a file stream, gathered into large writes.
class TRLHTMLTextFile {
public:
  explicit TRLHTMLTextFile(std::unique_ptr<TFileStream> file);
  ~TRLHTMLTextFile();
  void Write(std::string_view text) { buffer_.Put(text); }
  void WriteLn(std::string_view text);
  void WriteLn() { EndLine(); }
  // What the current line holds so far, to append to; EndLine ends it.
  TRLTextBuffer &Buffer() { return buffer_; }
  void EndLine();
  void Flush();
  // Where the next byte written will stand in the file.
  int64_t Position() const { return flushed_ + static_cast<int64_t>(buffer_.Size()); }
  // Flushes and closes, raising what the system could not write.
  void Close();
  TFileStream &Stream() { return *file_; }
  const std::string &FileName() const;

private:
  std::unique_ptr<TFileStream> file_;
  TRLTextBuffer buffer_;
  int64_t flushed_ = 0;
};

class TRLHTMLFilter : public TRLCustomSaveFilter {
  VLX_CLASS(TRLHTMLFilter, TRLCustomSaveFilter)
public:
  explicit TRLHTMLFilter(TComponent *owner);
  ~TRLHTMLFilter() override;

  TRLHTMLDocumentStyle DocumentStyle = dsCSS2;
  TRLHTMLSaveGraphicEvent OnSaveGraphic;

  void InternalBeginDoc() override;
  void InternalEndDoc() override;
  void InternalNewPage() override;
  void InternalDrawPage(TRLGraphicSurface *page) override;

  // Page file N: FileName itself for 0, else FileName with N before its extension.
  std::string PageFileName(int n) const;
  // Saves one picture under the next picture name (or lets OnSaveGraphic do
  // it); name comes back as saved. False when the picture left no file.
  bool SaveGraphic(TGraphic *graphic, std::string &name);
  // The index of the font's class, appended when new; kept for the component's life.
  int FontClass(const TRLMetaFont &font);
  int FontClassCount() const { return static_cast<int>(fontClasses_.size()); }
  // The navigation bar of page P (from 0) of PageCount page files.
  std::string NavigationBar(int page, int pageCount) const;

private:
  void WriteObject(TRLGraphicObject &object);
  void WriteText(const TRLTextObject &text);
  void WriteImage(const TRLImageObject &image);
  void WriteHead(TRLHTMLTextFile &out) const;
  void WritePageEnd(TRLHTMLTextFile &out) const;
  void WriteTail(TRLHTMLTextFile &out) const;
  // The line that opens (or closes) a page in the work file, its place kept
  // for the conversion.
  void WriteMarker(bool begin);
  void ConvertWorkFile();
  // Closes, deletes and unregisters the work file.
  void DropWorkFile();
  // Removes the HTML and picture files of the run.
  void RemoveWrittenFiles();
  // Picture N of the document, of the file type ext.
  std::string PictureName(int n, const std::string &ext) const;

  std::unique_ptr<TRLHTMLTextFile> work_;
  std::string workFileName_;
  // The work file's marker lines in order: where each starts, and whether it
  // opens a page (else it closes one).
  struct TMarker {
    int64_t Offset;
    bool Begin;
  };
  std::vector<TMarker> markers_;
  int32_t width_ = 0, height_ = 0;
  int pageCount_ = 0, pageIndex_ = 0, imageCount_ = 0;
  TRLMetaRect clip_;
  bool failed_ = false;
  // The HTML files of the run, and for each picture of the run the first
  // letter of the type of the file the writer saved itself (0 for none).
  std::vector<std::string> writtenFiles_;
  std::vector<char> savedPictures_;
  // Keys as written, and their lower-case form to their index.
  std::vector<std::string> fontClasses_;
  std::unordered_map<std::string, int> fontClassIndex_;
  int lastClass_ = -1;
};
