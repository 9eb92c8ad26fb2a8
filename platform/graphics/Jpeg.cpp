// JPEG through libjpeg's 6b interface: memory source and destination of our
// own, an error manager that jumps out of libjpeg before raising, and limits
// on size, memory and scans so that damaged files cannot exhaust the process.
#include "platform/graphics/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "platform/graphics/ImageCodecs.h"
#include "platform/system/Streams.h"

namespace Jpeg {

namespace {

// Converts between JPEG files held in strings and bitmaps of 32-bit pixels, and wraps both
// directions in a graphic that remembers its file. Decode and Encode each keep the codec's state
// in one heap object, attach the error handlers, run the guarded part and destroy the codec before
// they raise. A failure in the guarded part comes back as false, with its text in Message. The
// graphic replaces its bitmap only after a load or copy has succeeded.
struct TErrorManager {
  // Has to stay the first member: libjpeg holds only the address of Pub, and the handlers cast
  // that address back to TErrorManager.
  jpeg_error_mgr Pub;
  jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
  int Warnings;
};

void OnError(j_common_ptr cinfo) {
  auto *err = reinterpret_cast<TErrorManager *>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->Message);
  // libjpeg requires that error_exit does not return. The codec may be half built at this point,
  // so afterwards it is only destroyed.
  std::longjmp(err->Jump, 1);
}

// Warnings arrive with level -1, trace messages with level 0 and up, which are dropped. The 1000th
// warning still passes; the 1001st jumps.
void OnMessage(j_common_ptr cinfo, int level) {
  auto *err = reinterpret_cast<TErrorManager *>(cinfo->err);
  // A damaged file may warn for every block; past a bound it is an error.
  if (level < 0 && ++err->Warnings > 1000) {
    std::snprintf(err->Message, sizeof err->Message, "JPEG data is damaged");
    std::longjmp(err->Jump, 1);
  }
}

void SetUpErrors(TErrorManager &err) {
  // Fills in the whole handler table, so our own handlers must be stored after it.
  jpeg_std_error(&err.Pub);
  err.Pub.error_exit = OnError;
  err.Pub.emit_message = OnMessage;
  err.Pub.output_message = [](j_common_ptr) {};
  err.Message[0] = 0;
  err.Warnings = 0;
}

// Progressive files of many tiny scans cost time without bound; refuse them.
struct TProgress {
  // First member for the same reason as TErrorManager::Pub: OnProgress casts the pointer back.
  jpeg_progress_mgr Pub;
  TErrorManager *Err;
};

void OnProgress(j_common_ptr cinfo) {
  auto *progress = reinterpret_cast<TProgress *>(cinfo->progress);
  auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
  // Scan 100 is still read; the monitor jumps once libjpeg reports scan 101.
  if (d->input_scan_number > 100) {
    std::snprintf(progress->Err->Message, sizeof progress->Err->Message,
                  "JPEG data has too many scans");
    std::longjmp(progress->Err->Jump, 1);
  }
}

// Everything the decoder reads lives here, outside the setjmp frame's locals.
struct TDecodeState {
  jpeg_decompress_struct Info;
  TErrorManager Err;
  TProgress Progress;
  std::vector<JSAMPLE> Row;
  ImageCodecs::TImage Image;
};

struct TEncodeState {
  jpeg_compress_struct Info;
  TErrorManager Err;
  std::vector<JSAMPLE> Row;
  // Allocated by libjpeg's memory destination and left to the caller; destroying Info does not
  // release it.
  unsigned char *Buffer = nullptr;
  unsigned long Size = 0;
};

// Runs the decoder; false with Err.Message set when libjpeg failed.
bool RunDecode(TDecodeState &s, const std::string &bytes) {
  // The jump target is valid only while this function runs, so the libjpeg calls that can fail
  // stay inside it.
  if (setjmp(s.Err.Jump))
    return false;
  // Clears the struct except for err. The error manager is therefore attached before this call,
  // the memory limit and progress monitor after it.
  jpeg_create_decompress(&s.Info);
  s.Info.mem->max_memory_to_use = 512L * 1024 * 1024;
  s.Info.progress = &s.Progress.Pub;
  jpeg_mem_src(&s.Info, reinterpret_cast<const unsigned char *>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&s.Info, TRUE);
  // Checked between header and start, before libjpeg sets up its working buffers and before Pixels
  // is allocated. The product is taken in 64 bits so that it cannot wrap.
  if (s.Info.image_width > unsigned(ImageCodecs::MaxSide) ||
      s.Info.image_height > unsigned(ImageCodecs::MaxSide) ||
      int64_t(s.Info.image_width) * s.Info.image_height > ImageCodecs::MaxPixels) {
    std::snprintf(s.Err.Message, sizeof s.Err.Message, "JPEG image is too large");
    return false;
  }
  bool cmyk = s.Info.jpeg_color_space == JCS_CMYK || s.Info.jpeg_color_space == JCS_YCCK;
  // libjpeg turns YCCK into CMYK but not CMYK into RGB, so four-channel files come out as CMYK and
  // are converted below.
  s.Info.out_color_space = cmyk ? JCS_CMYK : s.Info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&s.Info);
  int w = int(s.Info.output_width), h = int(s.Info.output_height), n = s.Info.output_components;
  s.Image.Width = w;
  s.Image.Height = h;
  s.Image.Pixels.assign(size_t(w) * h, 0);
  s.Row.resize(size_t(w) * n);
  // Adobe's CMYK files store the channels inverted.
  bool inverted = cmyk && s.Info.saw_Adobe_marker;
  while (s.Info.output_scanline < s.Info.output_height) {
    JSAMPROW row = s.Row.data();
    int y = int(s.Info.output_scanline);
    if (jpeg_read_scanlines(&s.Info, &row, 1) != 1)
      break;
    uint32_t *out = s.Image.Pixels.data() + size_t(y) * w;
    for (int x = 0; x < w; ++x) {
      const JSAMPLE *p = row + size_t(x) * n;
      uint32_t r, g, b;
      if (n == 1) {
        r = g = b = p[0];
      } else if (n == 4) {
        unsigned c = p[0], m = p[1], ye = p[2], k = p[3];
        if (!inverted) {
          c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
        }
        // With k as the remaining brightness, each channel is scaled by it. Samples 0, 255, 100,
        // 55 that are not inverted become 255, 0, 155, 200 and give r = 200, g = 0, b = 155 * 200
        // / 255 = 121.
        r = c * k / 255, g = m * k / 255, b = ye * k / 255;
      } else {
        r = p[0], g = p[1], b = p[2];
      }
      out[x] = (r << 16) | (g << 8) | b;
    }
  }
  // libjpeg treats finishing before the last row was read as an error, so leaving the loop early
  // ends in the jump and not in success.
  jpeg_finish_decompress(&s.Info);
  return true;
}

bool RunEncode(TEncodeState &s, const TBitmap &bitmap, int quality) {
  if (setjmp(s.Err.Jump))
    return false;
  jpeg_create_compress(&s.Info);
  jpeg_mem_dest(&s.Info, &s.Buffer, &s.Size);
  s.Info.image_width = JDIMENSION(bitmap.Width());
  s.Info.image_height = JDIMENSION(bitmap.Height());
  s.Info.input_components = 3;
  s.Info.in_color_space = JCS_RGB;
  // Chooses its defaults from in_color_space, so the input fields come first; the quality then
  // replaces the default tables.
  jpeg_set_defaults(&s.Info);
  jpeg_set_quality(&s.Info, quality, TRUE);
  jpeg_start_compress(&s.Info, TRUE);
  s.Row.resize(size_t(bitmap.Width()) * 3);
  while (s.Info.next_scanline < s.Info.image_height) {
    const uint32_t *in = bitmap.ScanLine(int(s.Info.next_scanline));
    for (int x = 0; x < bitmap.Width(); ++x) {
      s.Row[size_t(x) * 3] = JSAMPLE((in[x] >> 16) & 0xFF);
      s.Row[size_t(x) * 3 + 1] = JSAMPLE((in[x] >> 8) & 0xFF);
      s.Row[size_t(x) * 3 + 2] = JSAMPLE(in[x] & 0xFF);
    }
    JSAMPROW row = s.Row.data();
    jpeg_write_scanlines(&s.Info, &row, 1);
  }
  jpeg_finish_compress(&s.Info);
  return true;
}

} // namespace

void Decode(const std::string &bytes, TBitmap &bitmap) {
  if (bytes.size() < 4)
    throw EInvalidGraphic("JPEG image is not valid: too short");
  auto s = std::make_unique<TDecodeState>();
  // Zeroed so that the destroy call below also works if creation fails before the struct has a
  // memory manager.
  std::memset(&s->Info, 0, sizeof s->Info);
  SetUpErrors(s->Err);
  s->Info.err = &s->Err.Pub;
  s->Progress.Pub.progress_monitor = OnProgress;
  s->Progress.Err = &s->Err;
  bool ok = RunDecode(*s, bytes);
  jpeg_destroy_decompress(&s->Info);
  if (!ok)
    throw EInvalidGraphic(std::string("JPEG image is not valid: ") + s->Err.Message);
  // Reached only after a successful decode; on failure the caller's bitmap has not been touched.
  bitmap.SetSize(0, 0);
  bitmap.SetSize(s->Image.Width, s->Image.Height);
  for (int y = 0; y < s->Image.Height; ++y)
    std::memcpy(bitmap.ScanLine(y), s->Image.Pixels.data() + size_t(y) * s->Image.Width,
                size_t(s->Image.Width) * 4);
}

std::string Encode(const TBitmap &bitmap, int quality) {
  if (bitmap.Empty())
    throw EInvalidGraphic("JPEG image of an empty bitmap");
  auto s = std::make_unique<TEncodeState>();
  std::memset(&s->Info, 0, sizeof s->Info);
  SetUpErrors(s->Err);
  s->Info.err = &s->Err.Pub;
  // Quality is clamped: 0 becomes 1 and 150 becomes 100.
  bool ok = RunEncode(*s, bitmap, quality < 1 ? 1 : quality > 100 ? 100 : quality);
  jpeg_destroy_compress(&s->Info);
  std::string out;
  if (ok && s->Buffer)
    out.assign(reinterpret_cast<const char *>(s->Buffer), s->Size);
  std::free(s->Buffer);
  if (!ok)
    throw EInvalidGraphic(std::string("JPEG encoding failed: ") + s->Err.Message);
  return out;
}

} // namespace Jpeg

VLX_PLAIN_CLASS(TJPEGImage)

TJPEGImage::TJPEGImage() : bitmap_(std::make_unique<TBitmap>()) {}
TJPEGImage::~TJPEGImage() = default;

int TJPEGImage::Width() const { return bitmap_->Width(); }
int TJPEGImage::Height() const { return bitmap_->Height(); }

void TJPEGImage::LoadFromStream(TStream &stream) {
  int64_t size = stream.Remaining();
  if (size > (int64_t(1) << 30))
    throw EInvalidGraphic("JPEG image is too large");
  std::string bytes(static_cast<size_t>(size), '\0');
  stream.ReadBuffer(bytes.data(), size);
  // Decoded into a separate bitmap, so that a damaged file raises and leaves the present picture
  // and its bytes unchanged.
  auto decoded = std::make_unique<TBitmap>();
  Jpeg::Decode(bytes, *decoded);
  bitmap_ = std::move(decoded);
  bytes_ = std::move(bytes);
}

void TJPEGImage::SaveToStream(TStream &stream) const {
  // Encodes at the first save and keeps the result. Later saves write the same bytes, whatever
  // CompressionQuality has become, until Assign clears them.
  if (bytes_.empty())
    bytes_ = Jpeg::Encode(*bitmap_, CompressionQuality);
  stream.WriteBuffer(bytes_.data(), int64_t(bytes_.size()));
}

void TJPEGImage::Draw(TCanvas &canvas, const TRect &rect) const { bitmap_->Draw(canvas, rect); }

void TJPEGImage::Assign(const TBitmap &bitmap) {
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(bitmap);
  bitmap_ = std::move(copy);
  // The old file no longer matches the bitmap; empty bytes make the next save encode again.
  bytes_.clear();
}
