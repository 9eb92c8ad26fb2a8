// The page storage: pages kept as records of one temporary file, a directory
// of their positions, a first-in-first-out cache of five pages in memory, the
// report-wide macros, and shared ownership by links.
#include <algorithm>
#include <climits>
#include <cstring>

#include "pagemodel/RLMetaFile.h"
#include "pagemodel/RLMetaFileIO.h"
#include "pagemodel/RLUtils.h"
#include "platform/system/Files.h"
#include "platform/system/Streams.h"
#include "platform/system/Strings.h"

using namespace RLMetaFile;
using namespace RLMetaFileIO;

// Report code reaches the pages and the macros; Add, Link and Unlink are not
// offered, since every surface it can reach belongs to someone already and the
// links decide when the storage frees itself.
const TClassInfo &TRLGraphicStorage::StaticClass() {
  using T = TRLGraphicStorage;
  static const TClassInfo info =
      TClassBuilder<T>("TRLGraphicStorage")
          .Public()
          .Integer("PageCount", &T::PageCount)
          .Strings("Macros", [](const T &t) -> const TStringList & { return t.Macros(); })
          .Integer("FirstPageNumber", &T::FirstPageNumber, &T::SetFirstPageNumber)
          .Integer("LastPageNumber", &T::LastPageNumber, &T::SetLastPageNumber)
          .String("Title", &T::Title, &T::SetTitle)
          .String("JobTitle", &T::JobTitle, &T::SetJobTitle)
          .Integer("Orientation", &T::Orientation,
                   [](T &t, int v) { t.SetOrientation(static_cast<uint8_t>(v)); })
          .Float("PaperWidth", &T::PaperWidth, &T::SetPaperWidth)
          .Float("PaperHeight", &T::PaperHeight, &T::SetPaperHeight)
          .Float("OrientedPaperWidth", &T::OrientedPaperWidth)
          .Float("OrientedPaperHeight", &T::OrientedPaperHeight)
          .Integer("Width", &T::Width)
          .Integer("Height", &T::Height)
          .Integer("OrientedWidth", &T::OrientedWidth)
          .Integer("OrientedHeight", &T::OrientedHeight)
          .Integer("FileVersion", &T::FileVersion, &T::SetFileVersion)
          .IndexedProperty("Pages", {Param<int>("Index")}, MemberType<TRLGraphicSurface *>(),
                           [](T &t, TMemberCall &c) {
                             int index = c.Arg<int>(0);
                             if (index < 0 || index >= t.PageCount())
                               throw EListError("List index out of bounds (" +
                                                std::to_string(index) + ")");
                             c.Return(t.Pages(index));
                           })
          .DefaultProperty()
          .PublicMethod("Update", {Param<TRLGraphicSurface *>("Surface")},
                        [](T &t, TMemberCall &c) {
                          if (auto *surface = c.Arg<TRLGraphicSurface *>(0))
                            t.Update(surface);
                        })
          .PublicMethod("Clear", {}, [](T &t, TMemberCall &) { t.Clear(); })
          .PublicMethod("FlushPages", {}, [](T &t, TMemberCall &) { t.FlushPages(); })
          .PublicMethod("SaveToFile", {Param<std::string>("FileName")},
                        [](T &t, TMemberCall &c) { t.SaveToFile(c.Arg<std::string>(0)); })
          .PublicMethod("LoadFromFile", {Param<std::string>("FileName")},
                        [](T &t, TMemberCall &c) { t.LoadFromFile(c.Arg<std::string>(0)); })
          .Build();
  return info;
}

TRLGraphicStorage::TRLGraphicStorage(TComponent *owner) : TComponent(nullptr) {
  if (owner != nullptr)
    Link(owner);
}

TRLGraphicStorage::~TRLGraphicStorage() {
  Destroying();
  references_.clear();
  DropCache();
  if (tempStream_) {
    tempStream_.reset();
    DeleteFile(tempFileName_);
    RLUtils::UnregisterTempFile(tempFileName_);
  }
}

// ---- links

void TRLGraphicStorage::Link(TComponent *component) {
  if (std::find(references_.begin(), references_.end(), component) != references_.end())
    return;
  references_.push_back(component);
  FreeNotification(component);
}

void TRLGraphicStorage::Unlink(TComponent *component) {
  auto it = std::find(references_.begin(), references_.end(), component);
  if (it != references_.end()) {
    references_.erase(it);
    if (component != nullptr)
      RemoveFreeNotification(component);
  }
  if (references_.empty() && !ComponentState.Contains(csDestroying))
    Free();
}

void TRLGraphicStorage::Notification(TComponent *component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove)
    Unlink(component); // may free this storage: nothing may follow
}

// ---- pages

void TRLGraphicStorage::Add(TRLGraphicSurface *surface) {
  std::unique_ptr<TRLGraphicSurface> page(surface);
  surface->SetStorage(this);
  StorePage(surface);
  // Its record is what it holds: only a later change writes it again.
  surface->Modified = false;
  CachePage(page.release());
}

void TRLGraphicStorage::Update(TRLGraphicSurface *surface) {
  // Another's surface would take a page slot of this storage.
  if (surface->Storage() != this)
    throw EInvalidOperation("The page does not belong to this storage");
  // Its record would lose the objects it was read without.
  if (surface->partial_)
    throw EInvalidOperation("A page read in part cannot replace the page");
  StorePage(surface);
  surface->Modified = false;
}

void TRLGraphicStorage::Clear() {
  if (tempStream_)
    tempStream_->SetSize(0);
  tempEnd_ = 0;
  gathered_.reset();
  gatheredAt_ = 0;
  pageDirectory_.clear();
  DropCache();
  macros_.Clear();
}

TRLGraphicSurface *TRLGraphicStorage::Pages(int index) {
  TRLGraphicSurface *page = FindCachedPage(index);
  if (page != nullptr)
    return page;
  page = LoadPage(index);
  if (page != nullptr)
    CachePage(page);
  return page;
}

TRLGraphicSurface *TRLGraphicStorage::PageOfKinds(int index, TRLObjectKinds kinds,
                                                  std::unique_ptr<TRLGraphicSurface> &partial) {
  partial.reset();
  if (kinds == AllObjectKinds)
    return Pages(index);
  // A page in memory is whole already; one read for this reader alone stays out
  // of the cache, so nobody else is handed it as the page.
  if (TRLGraphicSurface *page = FindCachedPage(index))
    return page;
  partial.reset(LoadPage(index, kinds));
  return partial.get();
}

void TRLGraphicStorage::FlushPages() {
  for (TRLGraphicSurface *page : pageCache_)
    if (page->Modified)
      Update(page);
  WriteGathered();
}

void TRLGraphicStorage::NeedTempStream() {
  if (tempStream_)
    return;
  // The name is reserved by creating the file, exclusively and private, and
  // the file is used through the descriptor that created it.
  tempStream_ = RLUtils::CreateTempFile();
  tempFileName_ = tempStream_->FileName();
  RLUtils::RegisterTempFile(tempFileName_);
}

namespace {
// What the storage gathers before it writes: far above a page of most
// reports, and little beside what a report keeps in memory anyway.
constexpr int64_t GatheredBytes = 1 << 20;
} // namespace

void TRLGraphicStorage::StorePage(TRLGraphicSurface *surface) {
  NeedTempStream();
  // The page goes straight behind the records gathered so far, its size
  // filled in once it is known.
  TMemoryStream &gathered = Gathering();
  int64_t start = gathered.Size();
  try {
    WriteInt(gathered, 0);
    surface->SaveToStream(gathered);
    if (gathered.Size() - start - 4 > INT32_MAX)
      throw ERLPageFileError("Page too large for a page record");
  } catch (...) {
    gathered.SetSize(start);
    throw;
  }
  int32_t size32 = static_cast<int32_t>(gathered.Size() - start - 4);
  std::memcpy(gathered.Memory() + start, &size32, 4);
  int64_t position = gatheredAt_ + start;
  tempEnd_ = position + 4 + size32;
  if (surface->pageIndex_ == -1) {
    pageDirectory_.push_back(TPageRecord{position, size32});
    surface->pageIndex_ = static_cast<int32_t>(pageDirectory_.size() - 1);
  } else {
    pageDirectory_.at(surface->pageIndex_) = TPageRecord{position, size32};
  }
}

int64_t TRLGraphicStorage::AppendRecord(const void *record, int64_t size) {
  int64_t position = tempEnd_;
  Gathering().WriteBuffer(record, size);
  tempEnd_ += size;
  return position;
}

TMemoryStream &TRLGraphicStorage::Gathering() {
  // A full gathering goes out first, so that a refused write stores nothing
  // of the record that comes.
  if (gathered_ && gathered_->Size() >= GatheredBytes)
    WriteGathered();
  if (!gathered_)
    gathered_ = std::make_unique<TMemoryStream>();
  return *gathered_;
}

void TRLGraphicStorage::WriteGathered() {
  if (!gathered_ || gathered_->Size() == 0)
    return;
  int64_t size = gathered_->Size();
  if (tempStream_->WriteAt(gatheredAt_, gathered_->Memory(), size) != size)
    throw EWriteError("Stream write error");
  gatheredAt_ += size;
  // A page far larger than most leaves its room to nobody.
  if (size > 2 * GatheredBytes)
    gathered_.reset();
  else
    gathered_->Clear();
}

void TRLGraphicStorage::ReadPageRecord(int index, std::string &record) {
  const TPageRecord &entry = pageDirectory_.at(index);
  if (entry.Position >= gatheredAt_)
    WriteGathered();
  record.resize(static_cast<size_t>(entry.Size) + 4);
  int64_t got = tempStream_->ReadAt(entry.Position, record.data(), entry.Size + int64_t(4));
  if (got < 4)
    throw EReadError("Stream read error");
  int32_t size;
  std::memcpy(&size, record.data(), 4);
  if (size != entry.Size || got != entry.Size + int64_t(4))
    Damaged("a page record");
}

void TRLGraphicStorage::RetrievePage(TRLGraphicSurface *surface, TRLObjectKinds kinds) {
  ReadPageRecord(surface->pageIndex_, recordBuffer_);
  TBytesStream stream(recordBuffer_.data() + 4, static_cast<int64_t>(recordBuffer_.size()) - 4);
  surface->LoadFromStream(stream, kinds);
}

TRLGraphicSurface *TRLGraphicStorage::LoadPage(int index, TRLObjectKinds kinds) {
  if (index < 0 || index >= PageCount())
    return nullptr;
  auto page = std::make_unique<TRLGraphicSurface>();
  page->SetStorage(this);
  page->pageIndex_ = index;
  RetrievePage(page.get(), kinds);
  // Its record is what it holds: leaving the cache need not write it again.
  page->Modified = false;
  return page.release();
}

TRLGraphicSurface *TRLGraphicStorage::FindCachedPage(int index) const {
  if (index < 0)
    return nullptr;
  for (TRLGraphicSurface *page : pageCache_)
    if (page->pageIndex_ == index)
      return page;
  return nullptr;
}

void TRLGraphicStorage::CachePage(TRLGraphicSurface *surface) {
  while (static_cast<int>(pageCache_.size()) >= MAXPAGECACHE) {
    TRLGraphicSurface *oldest = pageCache_.front();
    if (oldest->Modified)
      Update(oldest);
    pageCache_.erase(pageCache_.begin());
    oldest->storage_ = nullptr;
    delete oldest;
  }
  pageCache_.push_back(surface);
}

void TRLGraphicStorage::DropCache() {
  // Pages cut loose from the storage do not ask it to uncache them as they go.
  std::vector<TRLGraphicSurface *> cache;
  cache.swap(pageCache_);
  for (TRLGraphicSurface *page : cache) {
    page->storage_ = nullptr;
    delete page;
  }
}

void TRLGraphicStorage::Uncache(TRLGraphicSurface *surface) {
  auto it = std::find(pageCache_.begin(), pageCache_.end(), surface);
  if (it != pageCache_.end())
    pageCache_.erase(it);
}

// ---- macros

int32_t TRLGraphicStorage::FirstPageNumber() const {
  return StrToIntDef(macros_.Values("FirstPageNumber"), 0);
}

void TRLGraphicStorage::SetFirstPageNumber(int32_t value) {
  macros_.SetValues("FirstPageNumber", IntToStr(value));
}

int32_t TRLGraphicStorage::LastPageNumber() const {
  return StrToIntDef(macros_.Values("LastPageNumber"), 0);
}

void TRLGraphicStorage::SetLastPageNumber(int32_t value) {
  macros_.SetValues("LastPageNumber", IntToStr(value));
}

int32_t TRLGraphicStorage::Orientation() const { return PaperMacros::Orientation(macros_); }

void TRLGraphicStorage::SetOrientation(uint8_t value) {
  PaperMacros::SetOrientation(macros_, value);
}

double TRLGraphicStorage::PaperWidth() const {
  return PaperMacros::Side(macros_, PaperMacros::Width);
}

void TRLGraphicStorage::SetPaperWidth(double value) {
  PaperMacros::SetSide(macros_, PaperMacros::Width, value);
}

double TRLGraphicStorage::PaperHeight() const {
  return PaperMacros::Side(macros_, PaperMacros::Height);
}

void TRLGraphicStorage::SetPaperHeight(double value) {
  PaperMacros::SetSide(macros_, PaperMacros::Height, value);
}

double TRLGraphicStorage::OrientedPaperWidth() const {
  return PaperMacros::OrientedSide(macros_, PaperMacros::Width);
}

double TRLGraphicStorage::OrientedPaperHeight() const {
  return PaperMacros::OrientedSide(macros_, PaperMacros::Height);
}

int32_t TRLGraphicStorage::Width() const { return MMToPixels(PaperWidth()); }
int32_t TRLGraphicStorage::Height() const { return MMToPixels(PaperHeight()); }
int32_t TRLGraphicStorage::OrientedWidth() const { return MMToPixels(OrientedPaperWidth()); }
int32_t TRLGraphicStorage::OrientedHeight() const { return MMToPixels(OrientedPaperHeight()); }
