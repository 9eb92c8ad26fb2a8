// The PDF writer: pages of a prepared report become one PDF 1.2 file, written
// object by object with a cross-reference table, standard and TrueType fonts
// referred to by name, and pictures embedded as hexadecimal RGB or JPEG. This
// header shows the filter; the writer behind it is in writers/RLPDFWriter.h.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Classes.h"
#include "writers/RLFilters.h"

class TFileStream;
class TRLPDFWriter;

// How pictures are embedded: hexadecimal RGB, JPEG, or JPEG only for pictures
// that already are JPEG.
enum TRLPDFFilterImageFormat { ifBitmap = 0, ifJPeg = 1, ifOriginal = 2 };
namespace RLPDFFilter {
// The value names of the image formats, built on first use.
const TEnumInfo &ImageFormatInfo();
} // namespace RLPDFFilter

// The six strings of the document information dictionary. They have no
// default values, so a definition stores all six.
class TRLPDFFilterDocumentInfo : public TPersistent {
  VLX_CLASS(TRLPDFFilterDocumentInfo, TPersistent)
public:
  std::string Title, Subject, Author, KeyWords, Creator, Producer;

  void Assign(const TPersistent &source) override;
  // Copies the six strings, or clears them for no source.
  void AssignInfo(const TRLPDFFilterDocumentInfo *source);
};

// The PDF writer behind the extension ".pdf". It replaces the file of its
// name, holds an exclusive lock on it while it writes, and removes it again
// when the run fails, so that no broken document is handed out.
class TRLPDFFilter : public TRLCustomSaveFilter {
  VLX_CLASS(TRLPDFFilter, TRLCustomSaveFilter)
public:
  explicit TRLPDFFilter(TComponent *owner);
  ~TRLPDFFilter() override;

  TRLPDFFilterDocumentInfo *DocumentInfo() const { return info_.get(); }
  // Copies the six strings; none clears them.
  void SetDocumentInfo(const TRLPDFFilterDocumentInfo *value) { info_->AssignInfo(value); }
  TRLPDFFilterImageFormat ImageFormat = ifJPeg;

  // The class-wide defaults that every new PDF writer copies.
  static TRLPDFFilterDocumentInfo &DefaultDocumentInfo();

  void InternalBeginDoc() override;
  void InternalEndDoc() override;
  void InternalNewPage() override {}
  void InternalDrawPage(TRLGraphicSurface *page) override;

private:
  // Closes and removes the file of a run that failed.
  void Abandon();

  std::unique_ptr<TRLPDFFilterDocumentInfo> info_;
  std::unique_ptr<TFileStream> file_;
  // Whether the output is a regular file, which only is ours to remove; a
  // device or a pipe that it was given never is.
  bool regularFile_ = false;
  std::unique_ptr<TRLPDFWriter> writer_;
  bool failed_ = false;
};
