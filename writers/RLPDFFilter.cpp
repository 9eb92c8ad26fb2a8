// The PDF filter component: its published document information and image
// format, and the run that creates the file, drives the writer page by page
// and removes the file again when the run fails.
#include "writers/RLPDFFilter.h"

#include "pagemodel/RLConsts.h"
#include "writers/RLPDFWriter.h"

#include <ctime>
#include <unistd.h>

const TClassInfo &TRLPDFFilterDocumentInfo::StaticClass() {
  using T = TRLPDFFilterDocumentInfo;
  static const TClassInfo info = TClassBuilder<T>("TRLPDFFilterDocumentInfo")
                                     .String("Title", &T::Title)
                                     .String("Subject", &T::Subject)
                                     .String("Author", &T::Author)
                                     .String("KeyWords", &T::KeyWords)
                                     .String("Creator", &T::Creator)
                                     .String("Producer", &T::Producer)
                                     .Build();
  return info;
}

// Another document information is copied string by string; a source of any other class is left to
// the inherited Assign.
void TRLPDFFilterDocumentInfo::Assign(const TPersistent &source) {
  if (auto *info = dynamic_cast<const TRLPDFFilterDocumentInfo *>(&source))
    AssignInfo(info);
  else
    inherited::Assign(source);
}

void TRLPDFFilterDocumentInfo::AssignInfo(const TRLPDFFilterDocumentInfo *source) {
  // The static instance has six empty strings, so a null source runs through the same assignments
  // as a real one and clears every field.
  static const TRLPDFFilterDocumentInfo empty;
  const TRLPDFFilterDocumentInfo &from = source ? *source : empty;
  Title = from.Title;
  Subject = from.Subject;
  Author = from.Author;
  KeyWords = from.KeyWords;
  Creator = from.Creator;
  Producer = from.Producer;
}

const TEnumInfo &RLPDFFilter::ImageFormatInfo() {
  static const TEnumInfo info("TRLPDFFilterImageFormat", {"ifBitmap", "ifJPeg", "ifOriginal"});
  return info;
}

TRLPDFFilterDocumentInfo &TRLPDFFilter::DefaultDocumentInfo() {
  // Built on the first call and handed out by reference that can be changed: an edit reaches the
  // filters constructed afterwards, while existing ones keep the strings they copied.
  static TRLPDFFilterDocumentInfo defaults = [] {
    TRLPDFFilterDocumentInfo info;
    info.Creator = "Vellix Report Server";
    info.Producer = "Vellix Report Server PDF writer";
    return info;
  }();
  return defaults;
}

const TClassInfo &TRLPDFFilter::StaticClass() {
  using T = TRLPDFFilter;
  // The default given for ImageFormat repeats its initial value in the header, so the two must be
  // changed together.
  static const TClassInfo info =
      TClassBuilder<T>("TRLPDFFilter")
          .Object<TRLPDFFilterDocumentInfo>(
              "DocumentInfo", [](const T &f) { return f.DocumentInfo(); },
              [](T &f, TRLPDFFilterDocumentInfo *value) { f.SetDocumentInfo(value); })
          .String("FileName", &T::FileName)
          .String("DisplayName", &T::GetDisplayName, &T::SetDisplayName)
          .StoredIf([](const T &f) { return f.DisplayNameStored(); })
          .Enum("ImageFormat", RLPDFFilter::ImageFormatInfo(), &T::ImageFormat)
          .Default(static_cast<int>(ifJPeg))
          .Build();
  return info;
}

TRLPDFFilter::TRLPDFFilter(TComponent *owner)
    : TRLCustomSaveFilter(owner), info_(std::make_unique<TRLPDFFilterDocumentInfo>()) {
  DefaultExt = ".pdf";
  SetDisplayName(RLConsts::ActiveLocaleStrings.TextPDFDocument);
  info_->AssignInfo(&DefaultDocumentInfo());
}

// A run still open at destruction is dropped together with its file. After a completed run file_
// is null, so the finished document stays.
TRLPDFFilter::~TRLPDFFilter() { Abandon(); }

void TRLPDFFilter::Abandon() {
  // The writer was built on *file_, so it has to go before the stream does.
  writer_.reset();
  if (!file_)
    return;
  // Removed while the lock is still held (unless closing failed), so nobody
  // opens the broken file.
  if (regularFile_)
    ::unlink(file_->FileName().c_str());
  file_.reset();
}

void TRLPDFFilter::InternalBeginDoc() {
  TRLGraphicStorage *pages = Pages();
  // Without pages the document is begun with a size of 0 by 0.
  int width = pages ? pages->OrientedWidth() : 0;
  int height = pages ? pages->OrientedHeight() : 0;
  // A run that was begun but never ended still has its writer and file here; both go before file_
  // is replaced.
  Abandon();
  failed_ = false;
  // Outside the try block: when the creation itself throws, file_ is still null and there is
  // nothing to remove. From the next lines on, any exception must take the new file with it.
  file_ = std::make_unique<TFileStream>(FileName, fmCreate);
  regularFile_ = file_->IsRegularFile();
  try {
    writer_ = std::make_unique<TRLPDFWriter>(*file_);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    writer_->BeginDocument(width, height, *info_, RLPDFFilter::CreationTime(local));
  } catch (...) {
    Abandon();
    throw;
  }
}

void TRLPDFFilter::InternalDrawPage(TRLGraphicSurface *page) {
  // After one failed page the later ones are skipped; failed_ stays set until the next
  // InternalBeginDoc, and InternalEndDoc then drops the file.
  if (!writer_ || failed_ || !page)
    return;
  try {
    RLPDFFilter::DrawPage(*writer_, *page, ImageFormat);
  } catch (...) {
    failed_ = true;
    throw;
  }
}

void TRLPDFFilter::InternalEndDoc() {
  if (!writer_)
    return;
  if (failed_ || DocumentFailed()) {
    Abandon();
    return;
  }
  try {
    // The fonts come after the last page, once the writer's list holds all that the texts used,
    // and before EndDocument completes the file.
    RLPDFFilter::WriteFonts(*writer_);
    writer_->EndDocument();
    writer_.reset();
    // What the system could not finish writing shows when the file closes.
    file_->Close();
    file_.reset();
  } catch (...) {
    // When Close throws, file_ has not been reset yet, so Abandon still knows the name to remove.
    Abandon();
    throw;
  }
}
