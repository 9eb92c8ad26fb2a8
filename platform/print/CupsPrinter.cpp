// The printer side over CUPS: destinations, their device information and
// media, and jobs that receive each page as a bitmap in a cairo PDF document.
#include "platform/print/CupsPrinter.h"

#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/graphics/CairoLibrary.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/ImageCodecs.h"
#include "platform/system/Text1252.h"

namespace {

// The sizes of the printer paper codes, in millimetres, narrower side first
// where the code's paper is.
struct TPaperCode {
  // Compared with TPrinterDeviceMode::PaperSize in Layout. A code that is not in the table leaves
  // the choice to the printer's default media.
  int Code;
  double Width, Height;
};
constexpr TPaperCode PaperCodes[] = {
    {1, 215.9, 279.4},  {2, 304.8, 279.4},   {3, 279, 431.8},     {4, 431.8, 279},
    {5, 215.9, 355.6},  {6, 139.7, 215.9},   {7, 190.5, 254},     {8, 297, 420},
    {9, 210, 297},      {10, 210, 297},      {11, 148, 210},      {12, 250, 353},
    {13, 176, 250},     {14, 215.9, 330.2},  {15, 215, 275},      {16, 254, 355.6},
    {17, 279.4, 431.8}, {18, 304.8, 279.4},  {19, 76.2, 203.2},   {20, 101.6, 228.6},
    {21, 101.6, 254},   {22, 101.6, 279.4},  {23, 127, 279.4},    {27, 110, 220},
    {28, 162, 229},     {29, 324, 458},      {30, 229, 324},      {31, 114, 162},
    {32, 114, 229},     {33, 250, 353},      {34, 176, 250},      {35, 176, 125},
    {36, 110, 230},     {37, 98.43, 190.5},  {38, 76.2, 152.4},   {39, 355.6, 279.4},
    {40, 203.2, 304.8}, {41, 203.2, 330.2},  {43, 100, 148},      {44, 228.6, 279.4},
    {45, 254, 279.4},   {46, 381, 279.4},    {47, 220, 220},      {50, 241.3, 304.8},
    {51, 241.3, 381},   {52, 296.93, 457.2}, {53, 235.3, 322.44}, {54, 215.9, 279.4},
    {55, 210, 297},     {57, 227, 356},      {58, 305, 487},      {59, 215.9, 322.33},
    {60, 210, 330},     {61, 148, 210},      {62, 182, 257},      {63, 322.44, 445.2},
    {64, 174, 235},     {65, 201, 276},      {66, 420, 594},      {67, 297, 420},
    {68, 322, 445},     {69, 200, 148},      {70, 105, 148},      {88, 125, 176},
    {90, 304.8, 279.4}, {93, 146, 215},      {94, 97, 151},       {95, 97, 151},
    {96, 102, 165},     {97, 102, 176},      {98, 125, 176},      {99, 110, 208},
    {100, 110, 220},    {101, 120, 230},     {102, 160, 230},     {103, 120, 309},
    {104, 229, 324},    {105, 324, 458},
};
// Must not appear in PaperCodes, because Layout searches the table after the user size and a match
// would replace it.
constexpr int UserPaperCode = 256;

// An inch has 2540 hundredths of a millimetre: 21000 at 300 dpi is 2480.3, rounded to 2480.
int ToPixels(int hundredthsOfMm, int dpi) {
  return static_cast<int>(std::lround(hundredthsOfMm / 2540.0 * dpi));
}

// A missing option becomes an empty string, as a std::string cannot be built from null.
std::string Option(const cups_dest_t &dest, const char *name) {
  const char *value = cupsGetOption(name, dest.num_options, dest.options);
  return value ? value : "";
}

// %g drops trailing zeros, so 210.0 gives "210" and 215.9 gives "215.9", as wanted in a media
// name.
std::string Format(double millimetres) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", millimetres);
  return text;
}

// Reads CUPS's last error, so it has to be called before another CUPS request replaces that text.
[[noreturn]] void RefusedBy(const std::string &destination, const std::string &what) {
  throw EPrinter("Printer \"" + destination + "\": " + what + ": " +
                 Text1252::FromUtf8(cupsLastErrorString()));
}

// Where the PDF surface writes: the job's request, until it is abandoned.
struct TJobStream {
  http_t *Http = nullptr;
  bool Abandoned = false;
};

// Called by cairo whenever it has PDF data ready. A write error puts the surface into an error
// state, which EndDoc finds after finishing it.
cairo_status_t WriteToJob(void *closure, const unsigned char *data, unsigned int length) {
  auto *stream = static_cast<TJobStream *>(closure);
  if (stream->Abandoned || cupsWriteRequestData(stream->Http, reinterpret_cast<const char *>(data),
                                                length) != HTTP_STATUS_CONTINUE)
    return CAIRO_STATUS_WRITE_ERROR;
  return CAIRO_STATUS_SUCCESS;
}

} // namespace

// Owns the destination list together with the connection and information of the selected entry;
// replacing the object, as Load does, releases them all.
struct TCupsPrinter::TDestinations {
  cups_dest_t *List = nullptr;
  int Count = 0;
  // The selected destination's connection and information, fetched on demand.
  http_t *Http = nullptr;
  cups_dinfo_t *Info = nullptr;
  // Records the attempt, not its success: after a failure it stays true with Info null until
  // DropDevice.
  bool Fetched = false;
  ~TDestinations() {
    if (Info)
      cupsFreeDestInfo(Info);
    if (Http)
      httpClose(Http);
    cupsFreeDests(Count, List);
  }
};

// The sheet of the next job and where the printable area lies on it.
struct TCupsPrinter::TLayout {
  // The value of the job's "media" option, either a name from CUPS or a custom one built in
  // Layout.
  std::string Media;
  int Width = 0, Length = 0; // the portrait sheet, hundredths of a millimetre
  // Stays at 300 when the destination reports no usable default resolution.
  int Dpi = 300;
  bool Landscape = false;
  TPrinterCaps Caps; // as the page is drawn, turned in landscape
};

// A job owns its connection, information and copy of the destination, so
// that nothing done to the printer's selection meanwhile reaches them.
struct TCupsPrinter::TJob {
  TLayout Layout;
  int Id = 0;
  // Its address is given to the PDF surface, so the job lives on the heap and only the pointer to
  // it is moved.
  TJobStream Stream;
  cups_dinfo_t *Info = nullptr;
  cups_dest_t *Dest = nullptr;
  cairo_surface_t *Pdf = nullptr;
  bool Pending = false; // a page is being drawn
  ~TJob() {
    // Goes first: destroying an unfinished surface still writes through Stream, which needs the
    // open connection.
    if (Pdf)
      Cairo().cairo_surface_destroy(Pdf);
    if (Info)
      cupsFreeDestInfo(Info);
    if (Stream.Http)
      httpClose(Stream.Http);
    // cupsCopyDest made an array of one; without a copy the count is 0.
    cupsFreeDests(Dest ? 1 : 0, Dest);
  }
};

TCupsPrinter::TCupsPrinter() {
  mode_.Fields = TPrinterDeviceMode::dmOrientation | TPrinterDeviceMode::dmPaperSize |
                 TPrinterDeviceMode::dmPaperLength | TPrinterDeviceMode::dmPaperWidth;
  Load();
}

// A job still open is cancelled, not printed. Exceptions stop here because one that left a
// destructor would end the process.
TCupsPrinter::~TCupsPrinter() {
  try {
    CloseJob();
  } catch (...) {
  }
}

// Replacing dests_ also closes the old connection. Without a default destination the selection
// stays -1.
void TCupsPrinter::Load() {
  dests_ = std::make_unique<TDestinations>();
  dests_->Count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_->List);
  selected_ = -1;
  for (int i = 0; i < dests_->Count; ++i)
    if (dests_->List[i].is_default)
      selected_ = i;
}

// The order is that of the list, so a position here is the index SetPrinterIndex takes. An
// instance is appended after a slash, as in "office/draft".
std::vector<std::string> TCupsPrinter::Printers() {
  std::vector<std::string> names;
  for (int i = 0; i < dests_->Count; ++i) {
    const cups_dest_t &d = dests_->List[i];
    std::string name = d.name;
    if (d.instance)
      name += std::string("/") + d.instance;
    names.push_back(Text1252::FromUtf8(name));
  }
  return names;
}

void TCupsPrinter::Refresh() {
  int selected = selected_;
  Load();
  // An index past the new list, such as 3 when two destinations remain, gives way to the default
  // chosen by Load.
  if (selected < dests_->Count)
    selected_ = selected;
}

void TCupsPrinter::SetPrinterIndex(int index) {
  if (index < 0) {
    index = -1;
    for (int i = 0; i < dests_->Count; ++i)
      if (dests_->List[i].is_default)
        index = i;
  } else if (index >= dests_->Count) {
    return;
  }
  // Selecting the current printer again keeps its connection and information.
  if (index == selected_)
    return;
  // Connection and information belong to the old selection and must be gone before selected_
  // changes, or FetchDevice would return them for the new one.
  DropDevice();
  selected_ = index;
}

// The pointers are cleared as they are released, so ~TDestinations does not free them again, and
// the next FetchDevice connects anew.
void TCupsPrinter::DropDevice() {
  if (dests_->Info)
    cupsFreeDestInfo(std::exchange(dests_->Info, nullptr));
  if (dests_->Http)
    httpClose(std::exchange(dests_->Http, nullptr));
  dests_->Fetched = false;
}

bool TCupsPrinter::FetchDevice() {
  if (selected_ < 0)
    return false;
  if (!dests_->Fetched) {
    // Set before connecting, so that an unreachable server costs its 30 second timeout once and
    // not at every query.
    dests_->Fetched = true;
    cups_dest_t *dest = &dests_->List[selected_];
    // The server the destinations came from (a destination's own URI may name
    // a host that resolves elsewhere).
    dests_->Http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                30000, nullptr);
    if (dests_->Http)
      dests_->Info = cupsCopyDestInfo(dests_->Http, dest);
  }
  return dests_->Info != nullptr;
}

bool TCupsPrinter::HasDevice() { return FetchDevice(); }

void TCupsPrinter::ResetDevice() { DropDevice(); }

// Hands out the block itself: edits to it count from the next Layout on, while a running job keeps
// its own layout.
TPrinterDeviceMode *TCupsPrinter::LockDeviceMode() { return FetchDevice() ? &mode_ : nullptr; }

std::string TCupsPrinter::DestinationName() const {
  if (selected_ < 0)
    return "";
  return Text1252::FromUtf8(dests_->List[selected_].name);
}

void TCupsPrinter::Refused(const std::string &what) const { RefusedBy(DestinationName(), what); }

// Looks for the '@' only between "://" and the first '/', '?' or '#', so one in a path or query is
// kept. The last one counts: "me:a@b@host" becomes "host".
std::string TCupsPrinter::WithoutLogin(const std::string &uri) {
  size_t scheme = uri.find("://");
  if (scheme == std::string::npos)
    return uri;
  size_t start = scheme + 3;
  size_t end = uri.find_first_of("/?#", start);
  size_t at = uri.rfind('@', end == std::string::npos ? std::string::npos : end);
  if (at == std::string::npos || at < start)
    return uri;
  return uri.substr(0, start) + uri.substr(at + 1);
}

TPrinterInfo TCupsPrinter::Info() {
  if (selected_ < 0)
    Printers::NoDefaultPrinter();
  const cups_dest_t &dest = dests_->List[selected_];
  // The device's own URI is preferred, then the queue's. With neither, PortName is empty.
  std::string uri = Option(dest, "device-uri");
  if (uri.empty())
    uri = Option(dest, "printer-uri-supported");
  TPrinterInfo info;
  info.PortName = Text1252::FromUtf8(WithoutLogin(uri));
  return info;
}

// Settles resolution, then paper and media, then pixel sizes and orientation. The order matters:
// the resolution may be lowered once the sheet is known, and margins are converted with the final
// value. Raises EPrinter if there is no printer, no device information or no media to use.
TCupsPrinter::TLayout TCupsPrinter::Layout() {
  if (selected_ < 0)
    Printers::NoDefaultPrinter();
  if (!FetchDevice())
    Refused("no device information");
  cups_dest_t *dest = &dests_->List[selected_];
  TLayout layout;
  if (ipp_attribute_t *res =
          cupsFindDestDefault(dests_->Http, dest, dests_->Info, "printer-resolution")) {
    int yres = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    int xres = ippGetResolution(res, 0, &yres, &units);
    // Per centimetre to per inch: 118 becomes 299.72, rounded to 300.
    if (units == IPP_RES_PER_CM)
      xres = static_cast<int>(std::lround(xres * 2.54));
    if (xres > 0)
      layout.Dpi = xres;
  }
  // The job's paper: a code of the settings block, or its user size.
  std::optional<std::pair<double, double>> paper;
  // The settings hold tenths of a millimetre, so 2100 by 2970 becomes 210 by 297. A user size with
  // a side of zero or less is ignored.
  if (mode_.PaperSize == UserPaperCode && mode_.PaperWidth > 0 && mode_.PaperLength > 0)
    paper = std::make_pair(mode_.PaperWidth / 10.0, mode_.PaperLength / 10.0);
  for (const TPaperCode &p : PaperCodes)
    if (p.Code == mode_.PaperSize)
      paper = std::make_pair(p.Width, p.Height);
  cups_size_t size{}, fallback{};
  bool haveDefault = cupsGetDestMediaDefault(dests_->Http, dest, dests_->Info,
                                             CUPS_MEDIA_FLAGS_DEFAULT, &fallback) != 0;
  if (paper) {
    // CUPS sizes are hundredths of a millimetre. Rounding matters because a product such as 215.9
    // * 100 may fall just below the whole number.
    int width = static_cast<int>(std::lround(paper->first * 100));
    int length = static_cast<int>(std::lround(paper->second * 100));
    if (cupsGetDestMediaBySize(dests_->Http, dest, dests_->Info, width, length,
                               CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
      layout.Media = size.media;
    } else {
      // No media fits, so the size itself is named: 210 by 330 gives "custom_210x330mm_210x330mm".
      // Margins come from the default media, or are zero if there is none.
      std::string dims = Format(paper->first) + "x" + Format(paper->second) + "mm";
      layout.Media = "custom_" + dims + "_" + dims;
      size = fallback; // its margins
    }
    // The requested size is kept even where the matched media differs slightly.
    layout.Width = width;
    layout.Length = length;
  } else {
    // Only this branch depends on the default; with a paper chosen, its absence is tolerated.
    if (!haveDefault)
      Refused("no default media");
    size = fallback;
    layout.Media = size.media;
    layout.Width = size.width;
    layout.Length = size.length;
  }
  // A sheet larger than a bitmap may be is drawn at a lower resolution.
  auto sheetPixels = [&](int dpi) {
    return int64_t(ToPixels(layout.Width, dpi)) * ToPixels(layout.Length, dpi);
  };
  // Halves until the sheet fits, for example 600, 300, 150, and stops at 1 at the latest.
  while (layout.Dpi > 1 && sheetPixels(layout.Dpi) > ImageCodecs::MaxPixels)
    layout.Dpi /= 2;
  int dpi = layout.Dpi;
  int width = ToPixels(layout.Width, dpi), length = ToPixels(layout.Length, dpi);
  int left = ToPixels(size.left, dpi), top = ToPixels(size.top, dpi);
  int right = ToPixels(size.right, dpi), bottom = ToPixels(size.bottom, dpi);
  layout.Landscape = orientation_ == TPrinterOrientation::Landscape;
  if (layout.Landscape) {
    // Turned a quarter counter-clockwise, as IPP turns landscape content.
    std::swap(width, length);
    // After the turn the landscape left edge lies on the portrait bottom, the top on the left, the
    // right on the top and the bottom on the right. All four are read before any is overwritten.
    int l = bottom, t = left, r = top, b = right;
    left = l, top = t, right = r, bottom = b;
  }
  // The printable area is the sheet less its margins: 2480 by 3508 pixels with 50 on each side
  // leaves 2380 by 3408, starting at offset 50, 50.
  layout.Caps = {dpi, dpi, width, length, left, top, width - left - right, length - top - bottom};
  return layout;
}

// During a job the answer is the layout it started with. Otherwise it is computed at each call, so
// changed settings show at once.
TPrinterCaps TCupsPrinter::DeviceCaps() {
  if (job_)
    return job_->Layout.Caps;
  return Layout().Caps;
}

// Cancels a job still running, then sets up the new one in a local object. job_ is assigned only
// after the server has accepted job and document, so a refusal leaves no job behind and ~TJob
// releases what was acquired.
void TCupsPrinter::BeginDoc() {
  CloseJob();
  auto job = std::make_unique<TJob>();
  // Also fetches the connection and information that are handed to the job below.
  job->Layout = Layout();
  cupsCopyDest(&dests_->List[selected_], 0, &job->Dest);
  job->Stream.Http = std::exchange(dests_->Http, nullptr);
  job->Info = std::exchange(dests_->Info, nullptr);
  // The job now owns both, so the next device query has to open a connection of its own.
  dests_->Fetched = false;
  cups_dest_t *dest = job->Dest;
  cups_option_t *options = nullptr;
  int count = 0;
  count = cupsAddOption("media", job->Layout.Media.c_str(), count, &options);
  count = cupsAddOption("copies", std::to_string(std::max(1, copies_)).c_str(), count, &options);
  // Asks for no scaling, because the page already has the sheet's size and its margins are part of
  // the offsets.
  count = cupsAddOption("print-scaling", "none", count, &options);
  std::string title = Text1252::ToUtf8(title_);
  ipp_status_t status =
      cupsCreateDestJob(job->Stream.Http, dest, job->Info, &job->Id, title.c_str(), count, options);
  cupsFreeOptions(count, options);
  if (status > IPP_STATUS_OK_CONFLICTING)
    Refused("the job was refused");
  if (cupsStartDestDocument(job->Stream.Http, dest, job->Info, job->Id, title.c_str(),
                            CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
    // Saved first, because the cancel request would replace CUPS's last error.
    std::string message = Text1252::FromUtf8(cupsLastErrorString());
    cupsCancelDestJob(job->Stream.Http, dest, job->Id);
    throw EPrinter("Printer \"" + DestinationName() + "\": the document was refused: " + message);
  }
  const TLayout &l = job->Layout;
  // The page size is in points, 72 to the inch: 21000 by 29700 becomes about 595.3 by 841.9. The
  // surface is portrait even in landscape; EmitPage does the turning.
  job->Pdf = Cairo().cairo_pdf_surface_create_for_stream(
      WriteToJob, &job->Stream, l.Width * 72 / 2540.0, l.Length * 72 / 2540.0);
  job_ = std::move(job);
  // At least one pixel each way, even if the margins take up the whole sheet.
  page_ = std::make_unique<TBitmap>(std::max(1, l.Caps.HorzRes), std::max(1, l.Caps.VertRes));
  // The first page counts as begun, so a document that is ended at once still has one page.
  job_->Pending = true;
}

void TCupsPrinter::EmitPage() {
  const TLayout &l = job_->Layout;
  cairo_surface_t *image = page_->Surface();
  // Completes drawing that cairo still holds back, before the bitmap is read as a source.
  Cairo().cairo_surface_flush(image);
  cairo_t *cr = Cairo().cairo_create(job_->Pdf);
  // From here on coordinates are printer pixels: at 300 dpi the factor is 0.24, and 2480 pixels
  // cover 595.2 points.
  double scale = 72.0 / l.Dpi;
  Cairo().cairo_scale(cr, scale, scale);
  if (l.Landscape) {
    // A landscape point (x, y) lies at (y, sheet length - x) of the portrait sheet.
    cairo_matrix_t turn;
    // Gives x' = y and y' = length - x. On a sheet 3508 pixels long, the point (100, 200) lands at
    // (200, 3408). It is applied inside the scale, so the length is in pixels.
    Cairo().cairo_matrix_init(&turn, 0, -1, 1, 0, 0, l.Length / 2540.0 * l.Dpi);
    Cairo().cairo_transform(cr, &turn);
  }
  // The bitmap covers only the printable area, so it is shifted by the margins.
  Cairo().cairo_set_source_surface(cr, image, l.Caps.PhysicalOffsetX, l.Caps.PhysicalOffsetY);
  Cairo().cairo_pattern_set_filter(Cairo().cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  Cairo().cairo_paint(cr);
  Cairo().cairo_show_page(cr);
  Cairo().cairo_destroy(cr);
  // Keeps EndDoc from sending the same page twice.
  job_->Pending = false;
}

void TCupsPrinter::NewPage() {
  if (!job_)
    Printers::NoDefaultPrinter();
  // Must come before the wipe below, since the same bitmap serves for the next page.
  EmitPage();
  for (int y = 0; y < page_->Height(); ++y)
    std::fill_n(page_->ScanLine(y), page_->Width(), 0xFFFFFFu);
  // The rows were filled without cairo, which has to be told that its surface changed.
  Cairo().cairo_surface_mark_dirty(page_->Surface());
  job_->Pending = true;
}

void TCupsPrinter::CloseJob() {
  if (!job_)
    return;
  std::unique_ptr<TJob> job = std::move(job_);
  // Abandoned: nothing more reaches the server, and the job is cancelled.
  job->Stream.Abandoned = true;
  // Destroying the surface finishes the PDF and would write its remainder, hence the flag before
  // it. The pointer is cleared so that ~TJob does not destroy it again.
  Cairo().cairo_surface_destroy(std::exchange(job->Pdf, nullptr));
  cupsCancelDestJob(job->Stream.Http, job->Dest, job->Id);
}

void TCupsPrinter::EndDoc() {
  if (!job_)
    return;
  if (job_->Pending)
    EmitPage();
  // Taken out of job_ first, so the printer has no job left even if one of the errors below is
  // raised.
  std::unique_ptr<TJob> job = std::move(job_);
  // Writes the rest of the PDF through WriteToJob, so it has to come before the document is closed
  // at the server.
  Cairo().cairo_surface_finish(job->Pdf);
  bool written = Cairo().cairo_surface_status(job->Pdf) == CAIRO_STATUS_SUCCESS;
  ipp_status_t status = cupsFinishDestDocument(job->Stream.Http, job->Dest, job->Info);
  // From the job's own copy, as the selection may have changed since BeginDoc.
  const std::string name = Text1252::FromUtf8(job->Dest->name);
  if (status > IPP_STATUS_OK_CONFLICTING)
    RefusedBy(name, "the job failed");
  if (!written)
    throw EPrinter("Printer \"" + name + "\": the document could not be sent");
}

// Before the first job a bitmap of one pixel stands in, so there is a canvas to return. BeginDoc
// replaces the bitmap, so ask for the canvas again after it.
TCanvas &TCupsPrinter::Canvas() {
  if (!page_)
    page_ = std::make_unique<TBitmap>(1, 1);
  return page_->Canvas();
}
