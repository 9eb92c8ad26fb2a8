// Bitmap and icon codecs: device-independent bitmaps with 1, 4, 8, 16, 24
// and 32 bits per pixel, uncompressed or with bit fields, icon files whose
// images are such bitmaps with an AND mask, and the reduction of a picture to
// 8 bits per pixel that 8-bit bitmap files hold.
#include "platform/graphics/ImageCodecs.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/core/Exceptions.h"
#include "platform/system/Streams.h"

namespace ImageCodecs {

namespace {

// Decodes bitmap and icon streams into 0x00RRGGBB pixels stored top to bottom, and encodes such
// pixels back. Both readers pass through ParseDibHeader, which fills a TDib and returns where the
// pixels may begin, and then DecodePixels, which indexes the bytes unchecked and so must run after
// the caller has compared their number with Stride times the height. The writers assemble the
// whole file in one string and hand it to the stream in a single call. For 8-bit files
// ReduceTo8Bits comes first: it tries an exact palette through TColourTable and falls back to the
// fixed palette. Malformed input detected here is reported through Bad as EInvalidGraphic.
[[noreturn]] void Bad(const std::string &what) { throw EInvalidGraphic(what); }

uint16_t U16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened before shifting, so a top byte of 0x80 or more never lands in the sign bit
// of an int.
uint32_t U32(const uint8_t *p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
int32_t I32(const uint8_t *p) { return static_cast<int32_t>(U32(p)); }

void Put16(std::string &out, uint32_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char((v >> 8) & 0xFF));
}
void Put32(std::string &out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The file and info headers of an uncompressed bitmap file at 96 dots per
// inch whose colour table of the given entries and pixels follow; the text
// has room for all of them.
std::string BmpHeaders(int width, int height, int bpp, uint32_t colours, uint32_t imageSize) {
  // The file header takes 14 bytes, the info header 40 and each palette entry 4. With 256 colours
  // the pixels start at 1078, without a palette at 54.
  uint32_t offBits = 14 + 40 + colours * 4;
  std::string out;
  out.reserve(offBits + imageSize);
  out += "BM";
  Put32(out, offBits + imageSize);
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, 40);
  Put32(out, uint32_t(width));
  // A positive height declares the rows bottom up, which is why both callers emit the last row
  // first.
  Put32(out, uint32_t(height));
  Put16(out, 1);
  Put16(out, uint32_t(bpp));
  Put32(out, 0);
  Put32(out, imageSize);
  // The field counts pixels per metre: 96 / 0.0254 is about 3780.
  Put32(out, 3780); // 96 dots per inch
  Put32(out, 3780);
  Put32(out, colours);
  Put32(out, 0);
  return out;
}

// Reads exactly count bytes, refusing a count beyond what the stream holds.
std::string ReadExact(TStream &stream, int64_t count, const char *what) {
  // Comparing with the remaining bytes before the string is created keeps a forged count from
  // causing a huge allocation.
  if (count < 0 || count > stream.Remaining())
    Bad(std::string("Bitmap image is not valid: ") + what + " runs past the end of the data");
  std::string bytes(static_cast<size_t>(count), '\0');
  if (count)
    stream.ReadBuffer(bytes.data(), count);
  return bytes;
}

// One colour channel given by a bit mask, scaled to 8 bits.
struct TChannel {
  // Shift is the position of the mask's lowest set bit and Bits the length of the run of ones from
  // there: 0x03E0 gives Shift 5 and Bits 5. A zero mask means the channel is absent; the
  // constructor must return early for it, since the search for a set bit would never end.
  uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;
  explicit TChannel(uint32_t mask = 0) : Mask(mask) {
    if (!mask)
      return;
    while (!((mask >> Shift) & 1))
      ++Shift;
    // The bound of 32 ends the run for a mask that reaches the top bit, where a further shift
    // would be undefined.
    while (Shift + Bits < 32 && ((mask >> (Shift + Bits)) & 1))
      ++Bits;
  }
  uint32_t Get(uint32_t value) const {
    // An absent channel reads as 0. Without this exit Bits would be 0, and the scaling below would
    // divide by zero.
    if (!Mask)
      return 0;
    uint32_t v = (value & Mask) >> Shift;
    // Wider channels keep their 8 most significant bits; a 10-bit value loses its lowest 2.
    if (Bits >= 8)
      return (v >> (Bits - 8)) & 0xFF;
    // Narrow channels are stretched so that their maximum becomes 255, with rounding to nearest.
    // For 5 bits, 31 gives 255 and 16 gives (4080 + 15) / 31 = 132.
    uint32_t max = (1u << Bits) - 1;
    return (v * 255 + max / 2) / max;
  }
};

// The parts of a device-independent bitmap after its header has been read.
struct TDib {
  int Width = 0;
  int Height = 0; // rows of the colour image (half the icon's stored height)
  bool TopDown = false;
  int Bpp = 0;
  uint32_t Compression = 0;
  std::vector<uint32_t> Palette;
  TChannel Red, Green, Blue, Alpha;
};

// Bytes per row, padded to a multiple of 4. Three pixels of 24 bits are 72 bits, so (72 + 31) / 32
// = 3 words, or 12 bytes. The arithmetic is 64-bit so that a wide row cannot overflow.
int64_t Stride(int width, int bpp) { return ((int64_t(width) * bpp + 31) / 32) * 4; }

// Reads the info header, the masks and the palette from data[0..size).
// Returns how many bytes they took.
size_t ParseDibHeader(const uint8_t *data, size_t size, bool icon, TDib &dib) {
  if (size < 4)
    Bad("Bitmap image is not valid: header missing");
  uint32_t headerSize = U32(data);
  if (headerSize != 12 && headerSize != 16 && headerSize != 40 && headerSize != 52 &&
      headerSize != 56 && headerSize != 64 && headerSize != 108 && headerSize != 124)
    Bad("Bitmap image is not valid: unknown header size");
  if (headerSize > size)
    Bad("Bitmap image is not valid: header runs past the end of the data");
  bool core = headerSize == 12;
  int64_t width, height;
  int planes;
  if (core) {
    // The 12-byte header stores its sizes in 16 bits and has no compression field, so
    // dib.Compression keeps its default of 0.
    width = U16(data + 4);
    height = static_cast<int16_t>(U16(data + 6));
    planes = U16(data + 8);
    dib.Bpp = U16(data + 10);
  } else {
    width = I32(data + 4);
    height = I32(data + 8);
    planes = U16(data + 12);
    dib.Bpp = U16(data + 14);
    // A 16-byte header ends just before the compression field, so it counts as uncompressed.
    dib.Compression = headerSize >= 20 ? U32(data + 16) : 0;
  }
  if (planes != 1)
    Bad("Bitmap image is not valid: plane count is not 1");
  // A negative height marks rows stored top to bottom. The sign is removed before the icon halving
  // and the dimension check, which both work on the magnitude.
  if (height < 0) {
    if (height == INT32_MIN)
      Bad("Bitmap image is not valid: height out of range");
    dib.TopDown = true;
    height = -height;
  }
  // An icon stores the height of its colour rows and mask rows together: 64 stands for a picture
  // 32 rows high.
  if (icon)
    height /= 2;
  // Must come before the casts to int and before any size is computed from the dimensions. Zero
  // passes and yields an empty picture.
  CheckDimensions(width, height);
  dib.Width = static_cast<int>(width);
  dib.Height = static_cast<int>(height);
  switch (dib.Bpp) {
  case 1:
  case 4:
  case 8:
  case 16:
  case 24:
  case 32: break;
  default: Bad("Bitmap image is not valid: unsupported bit count");
  }
  size_t pos = headerSize;
  if (dib.Compression == 3 || dib.Compression == 6) {
    if (dib.Bpp != 16 && dib.Bpp != 32)
      Bad("Bitmap image is not valid: bit fields need 16 or 32 bits per pixel");
    size_t maskBytes = dib.Compression == 6 ? 16 : 12;
    const uint8_t *masks;
    // Headers of at least 52 bytes hold the colour masks at offset 40, so pos stays at the
    // header's end. After shorter headers the masks are separate, and pos moves past them so that
    // the returned length includes them.
    if (headerSize >= 52) {
      masks = data + 40;
    } else {
      if (pos + maskBytes > size)
        Bad("Bitmap image is not valid: bit fields run past the end of the data");
      masks = data + pos;
      pos += maskBytes;
    }
    dib.Red = TChannel(U32(masks));
    dib.Green = TChannel(U32(masks + 4));
    dib.Blue = TChannel(U32(masks + 8));
    if (maskBytes == 16 || headerSize >= 56)
      dib.Alpha = TChannel(U32(masks + 12));
  } else if (dib.Compression != 0) {
    Bad("Bitmap image is not valid: unsupported compression");
  } else if (dib.Bpp == 16) {
    // Without explicit masks a 16-bit pixel has 5 bits per channel, red highest, and its top bit
    // is ignored.
    dib.Red = TChannel(0x7C00);
    dib.Green = TChannel(0x03E0);
    dib.Blue = TChannel(0x001F);
  }
  if (dib.Bpp <= 8) {
    // The colour count sits at offset 32 and exists only in headers of 36 bytes or more. Zero, or
    // more than the depth can index, means a full palette: at 4 bits, 0 and 20 both give 16
    // entries, while 5 gives 5.
    uint32_t used = core || headerSize < 36 ? 0 : U32(data + 32);
    uint32_t count = used == 0 || used > (1u << dib.Bpp) ? (1u << dib.Bpp) : used;
    size_t entry = core ? 3 : 4;
    if (pos + size_t(count) * entry > size)
      Bad("Bitmap image is not valid: palette runs past the end of the data");
    dib.Palette.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t *e = data + pos + i * entry;
      // Entries are stored blue, green, red, which gives 0x00RRGGBB when read low byte first. The
      // fourth byte of the longer entries is skipped.
      dib.Palette[i] = uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16);
    }
    pos += size_t(count) * entry;
  }
  return pos;
}

// Decodes the colour rows from bits[0..size); size was checked by the caller.
void DecodePixels(const TDib &dib, const uint8_t *bits, TImage &image) {
  image.Width = dib.Width;
  image.Height = dib.Height;
  image.Pixels.assign(size_t(dib.Width) * dib.Height, 0);
  int64_t stride = Stride(dib.Width, dib.Bpp);
  for (int r = 0; r < dib.Height; ++r) {
    const uint8_t *row = bits + stride * r;
    // The picture is top to bottom in memory, so stored row 0 of a bottom-up bitmap goes to the
    // last output row.
    int y = dib.TopDown ? r : dib.Height - 1 - r;
    uint32_t *out = image.Pixels.data() + size_t(y) * dib.Width;
    if (dib.Bpp == 32 && !dib.Red.Mask) {
      // Plain 32-bit rows, as this system writes them: the common case.
      for (int x = 0; x < dib.Width; ++x)
        out[x] = U32(row + x * 4) & 0xFFFFFF;
      continue;
    }
    for (int x = 0; x < dib.Width; ++x) {
      uint32_t px = 0;
      switch (dib.Bpp) {
      case 1:
      case 4:
      case 8: {
        int64_t bit = int64_t(x) * dib.Bpp;
        // The leftmost pixel occupies the highest bits of a byte. At 4 bits, x = 0 shifts by 4 and
        // x = 1 by 0; at 1 bit, x = 10 reads byte 1 with a shift of 5.
        unsigned index = (row[bit / 8] >> (8 - dib.Bpp - bit % 8)) & ((1u << dib.Bpp) - 1);
        // A short palette leaves some indices without an entry; those pixels turn black instead of
        // reading past the vector.
        px = index < dib.Palette.size() ? dib.Palette[index] : 0;
        break;
      }
      case 16: {
        uint32_t v = U16(row + x * 2);
        px = (dib.Red.Get(v) << 16) | (dib.Green.Get(v) << 8) | dib.Blue.Get(v);
        break;
      }
      case 24:
        px = uint32_t(row[x * 3]) | (uint32_t(row[x * 3 + 1]) << 8) |
             (uint32_t(row[x * 3 + 2]) << 16);
        break;
      case 32: {
        uint32_t v = U32(row + x * 4);
        px = dib.Red.Mask ? (dib.Red.Get(v) << 16) | (dib.Green.Get(v) << 8) | dib.Blue.Get(v)
                          : (v & 0xFFFFFF);
        break;
      }
      }
      out[x] = px;
    }
  }
}

} // namespace

void CheckDimensions(int64_t width, int64_t height) {
  if (width < 0 || height < 0)
    Bad("Bitmap image is not valid: negative dimensions");
  // The sides are tested first, so the product stays at or below 2^30. 8192 x 8192 is exactly
  // MaxPixels and still accepted, as is a zero side.
  if (width > MaxSide || height > MaxSide || width * height > MaxPixels)
    Bad("Bitmap image is too large");
}

TImage ReadBmp(TStream &stream) {
  std::string file = ReadExact(stream, 14, "file header");
  if (file[0] != 'B' || file[1] != 'M')
    Bad("Bitmap image is not valid");
  uint32_t offBits = U32(reinterpret_cast<const uint8_t *>(file.data()) + 10);
  std::string sizeBytes = ReadExact(stream, 4, "info header");
  uint32_t headerSize = U32(reinterpret_cast<const uint8_t *>(sizeBytes.data()));
  // A rough range that keeps the next read small and headerSize - 4 positive; ParseDibHeader then
  // accepts only the exact sizes it knows.
  if (headerSize < 12 || headerSize > 124)
    Bad("Bitmap image is not valid: unknown header size");
  std::string head = sizeBytes + ReadExact(stream, headerSize - 4, "info header");
  // Masks and palette follow the header; read as much of them as may be
  // there, bounded by the pixel offset when it is plausible.
  int64_t extra = 16 + 256 * 4;
  // For a 40-byte header and an offset of 54 nothing lies between header and pixels, so extra
  // becomes 0. An offset inside the headers is ignored, and up to 1040 bytes are read.
  if (offBits >= 14 + headerSize)
    extra = std::min<int64_t>(extra, offBits - 14 - headerSize);
  extra = std::min<int64_t>(extra, stream.Remaining());
  std::string tail = ReadExact(stream, extra, "palette");
  head += tail;
  TDib dib;
  size_t used =
      ParseDibHeader(reinterpret_cast<const uint8_t *>(head.data()), head.size(), false, dib);
  // The pixels start at the offset when it lies past the palette, else they
  // follow it; some of them may have been read with the header already.
  int64_t consumed = 14 + int64_t(head.size());
  int64_t bitsStart = offBits > 14 + used ? int64_t(offBits) : 14 + int64_t(used);
  std::string bits;
  if (bitsStart < consumed) {
    // Pixel bytes read along with the palette are reused. With offset 0, a 40-byte header and
    // 24-bit pixels, bitsStart is 54 and everything in head from byte 40 on is pixel data.
    bits = head.substr(static_cast<size_t>(bitsStart - 14));
  } else if (bitsStart > consumed) {
    if (bitsStart - consumed > stream.Remaining())
      Bad("Bitmap image is not valid: pixel offset runs past the end of the data");
    stream.Seek(bitsStart - consumed, soCurrent);
  }
  // Only the bytes still lacking are fetched. This also proves that the pixels exist before
  // DecodePixels allocates the picture and reads them.
  int64_t need = Stride(dib.Width, dib.Bpp) * dib.Height;
  if (int64_t(bits.size()) < need)
    bits += ReadExact(stream, need - int64_t(bits.size()), "pixel data");
  TImage image;
  DecodePixels(dib, reinterpret_cast<const uint8_t *>(bits.data()), image);
  return image;
}

void WriteBmp(TStream &stream, int width, int height, const uint32_t *pixels) {
  // At MaxPixels this is 2^28 bytes, which fits in 32 bits.
  uint32_t imageSize = uint32_t(width) * uint32_t(height) * 4;
  std::string out = BmpHeaders(width, height, 32, 0, imageSize);
  size_t at = out.size();
  out.resize(at + imageSize);
  auto *p = reinterpret_cast<uint8_t *>(out.data() + at);
  // The source rows lie contiguously, width words each. Four-byte pixels need no row padding, and
  // the fourth byte is written as 0 whatever the source word holds there.
  for (int y = height - 1; y >= 0; --y)
    for (const uint32_t *px = pixels + size_t(y) * width, *end = px + width; px != end; ++px) {
      *p++ = uint8_t(*px);
      *p++ = uint8_t(*px >> 8);
      *p++ = uint8_t(*px >> 16);
      *p++ = 0;
    }
  stream.WriteBuffer(out.data(), int64_t(out.size()));
}

namespace {

// Six levels per channel, 51 apart; 40 greys between them, none equal to a
// grey of the cube (255 / 41 apart, so no level is met halfway).
constexpr int CubeLevels = 6, GreyCount = 40;
int CubeLevel(int index) { return index * 51; }
// Rounds (index + 1) * 255 / 41 to the nearest integer, so index 0 gives 6 and index 39 gives 249;
// black and white are left to the cube.
int GreyLevel(int index) { return ((index + 1) * 510 + 41) / 82; }

int Square(int v) { return v * v; }

// The index of the fixed palette's colour nearest to the pixel; on equal
// distances the lower index.
uint8_t NearestFixedColour(uint32_t pixel) {
  int c[3] = {int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)};
  // Channels are independent in the cube: its nearest colour has each
  // channel's nearest level.
  int cubeIndex = 0, cubeDistance = 0;
  for (int v : c) {
    // Rounds to the nearest multiple of 51: 25 gives level 0 and 26 gives level 1. The spacing is
    // odd, so there are no ties.
    int level = (v + 25) / 51;
    // Builds red * 36 + green * 6 + blue, the order in which FixedPalette lists the cube; pure red
    // becomes 180. The two must change together.
    cubeIndex = cubeIndex * CubeLevels + level;
    cubeDistance += Square(v - CubeLevel(level));
  }
  // The distance to a grey grows with its distance from the channels' mean,
  // so the nearest grey is one of the few around it.
  int sum = c[0] + c[1] + c[2];
  // Inverts GreyLevel for the mean, sum / 3. A sum of 300 gives 12682 / 765 = 16, less 1 is 15,
  // whose level is 100. Black gives -1 and white 40, so the loop clamps its range to valid greys.
  int around = (sum * 41 + 382) / 765 - 1;
  int best = cubeIndex, bestDistance = cubeDistance;
  for (int g = std::max(0, around - 1); g <= std::min(GreyCount - 1, around + 1); ++g) {
    int level = GreyLevel(g);
    int d = Square(c[0] - level) + Square(c[1] - level) + Square(c[2] - level);
    // The strict comparison, with the cube tried first and greys in ascending order, is what makes
    // the lower index win a tie.
    if (d < bestDistance) {
      bestDistance = d;
      best = CubeLevels * CubeLevels * CubeLevels + g;
    }
  }
  return uint8_t(best);
}

// The colours met so far and their palette indices, up to 256 of them.
class TColourTable {
public:
  TColourTable() { keys_.fill(Empty); }
  // The index of the colour, entered when new; -1 when it would be the 257th.
  int IndexOf(uint32_t colour, std::vector<uint32_t> &palette) {
    // Multiplicative hashing: the top 10 bits of the 32-bit product select one of 1024 slots.
    size_t slot = (colour * 2654435761u) >> (32 - Bits);
    // Linear probing with wraparound. It ends because at most 256 of the 1024 slots are ever
    // filled, so an empty one is always found.
    while (keys_[slot] != Empty) {
      if (keys_[slot] == colour)
        return indices_[slot];
      slot = (slot + 1) & (Slots - 1);
    }
    // Tested only after the search, so a full table still finds the colours it knows.
    if (palette.size() == 256)
      return -1;
    keys_[slot] = colour;
    // The palette size serves as the next index, so the same palette, empty at first, must be
    // passed on each call.
    indices_[slot] = uint8_t(palette.size());
    palette.push_back(colour);
    return indices_[slot];
  }

private:
  static constexpr int Bits = 10;
  static constexpr size_t Slots = size_t(1) << Bits;
  // No pixel has its top byte set.
  static constexpr uint32_t Empty = 0xFFFFFFFFu;
  std::array<uint32_t, Slots> keys_;
  std::array<uint8_t, Slots> indices_{};
};

} // namespace

const std::vector<uint32_t> &FixedPalette() {
  // Built once, on the first call, and shared by later ones; callers get a reference that stays
  // valid. 216 cube colours and 40 greys fill all 256 indices.
  static const std::vector<uint32_t> palette = [] {
    std::vector<uint32_t> p;
    for (int r = 0; r < CubeLevels; ++r)
      for (int g = 0; g < CubeLevels; ++g)
        for (int b = 0; b < CubeLevels; ++b)
          p.push_back(uint32_t(CubeLevel(r)) << 16 | uint32_t(CubeLevel(g)) << 8 |
                      uint32_t(CubeLevel(b)));
    for (int i = 0; i < GreyCount; ++i)
      p.push_back(uint32_t(GreyLevel(i)) * 0x010101u);
    return p;
  }();
  return palette;
}

TIndexedImage ReduceTo8Bits(int width, int height, const uint32_t *pixels, int64_t stride) {
  CheckDimensions(width, height);
  TIndexedImage image;
  image.Width = width;
  image.Height = height;
  image.Indices.resize(size_t(width) * height);
  uint8_t *out = image.Indices.data();
  TColourTable table;
  bool exact = true;
  for (int y = 0; y < height && exact; ++y) {
    // stride counts pixels, not bytes, because it is added to a uint32_t pointer.
    const uint32_t *row = pixels + y * stride;
    for (int x = 0; x < width; ++x) {
      // Clearing the top byte keeps a pixel from ever equalling the table's empty marker, and
      // makes words that differ only there count as one colour.
      int index = table.IndexOf(row[x] & 0xFFFFFF, image.Palette);
      if (index < 0) {
        exact = false;
        break;
      }
      *out++ = uint8_t(index);
    }
  }
  if (exact) {
    image.Palette.resize(256, 0);
    return image;
  }
  // The 257th colour ended the exact attempt. Its partial palette is replaced and out rewound, so
  // the indices already written are overwritten.
  image.Palette = FixedPalette();
  out = image.Indices.data();
  for (int y = 0; y < height; ++y) {
    const uint32_t *row = pixels + y * stride;
    // Neighbouring pixels often share their colour.
    uint32_t last = 0xFFFFFFFFu;
    uint8_t lastIndex = 0;
    for (int x = 0; x < width; ++x) {
      uint32_t px = row[x] & 0xFFFFFF;
      if (px != last) {
        last = px;
        lastIndex = NearestFixedColour(px);
      }
      *out++ = lastIndex;
    }
  }
  return image;
}

void WriteBmp8(TStream &stream, const TIndexedImage &image) {
  int w = image.Width, h = image.Height;
  uint32_t stride = uint32_t(Stride(w, 8));
  uint32_t imageSize = stride * uint32_t(h);
  std::string out = BmpHeaders(w, h, 8, 256, imageSize);
  for (int i = 0; i < 256; ++i) {
    // The header announces 256 entries, so a shorter palette is filled up with black to keep the
    // pixel offset right.
    uint32_t c = i < int(image.Palette.size()) ? image.Palette[i] : 0;
    out.push_back(char(c & 0xFF));
    out.push_back(char((c >> 8) & 0xFF));
    out.push_back(char((c >> 16) & 0xFF));
    out.push_back(0);
  }
  for (int y = h - 1; y >= 0; --y) {
    out.append(reinterpret_cast<const char *>(image.Indices.data()) + size_t(y) * w, size_t(w));
    // Zero bytes bring the row to its stride: a width of 5 has a stride of 8 and gets 3 of them.
    out.append(stride - uint32_t(w), '\0');
  }
  stream.WriteBuffer(out.data(), int64_t(out.size()));
}

TImage ReadIco(TStream &stream, std::string *fileBytes) {
  std::string header = ReadExact(stream, 6, "icon header");
  const uint8_t *h = reinterpret_cast<const uint8_t *>(header.data());
  uint16_t type = U16(h + 2), count = U16(h + 4);
  if (U16(h) != 0 || (type != 1 && type != 2))
    Bad("Icon image is not valid");
  if (count == 0)
    Bad("Icon image is not valid: it holds no image");
  std::string entries = ReadExact(stream, int64_t(count) * 16, "icon directory");
  const uint8_t *e = reinterpret_cast<const uint8_t *>(entries.data());
  int64_t end = 6 + int64_t(count) * 16;
  for (int i = 0; i < count; ++i) {
    // Each 16-byte directory entry holds the image's length at offset 8 and its position in the
    // file at offset 12. Signed 64-bit variables let their sum exceed 32 bits without wrapping.
    int64_t size = U32(e + i * 16 + 8), offset = U32(e + i * 16 + 12);
    if (offset < 6 + int64_t(count) * 16 || size < 40)
      Bad("Icon image is not valid: bad image entry");
    // Images may lie in any order, so the furthest end decides how much to read. That also
    // guarantees that the first image, the one decoded below, lies wholly inside the bytes read.
    end = std::max(end, offset + size);
  }
  std::string body = ReadExact(stream, end - 6 - int64_t(count) * 16, "icon images");
  std::string file = header + entries + body;
  const uint8_t *f = reinterpret_cast<const uint8_t *>(file.data());
  size_t size = U32(e + 8), offset = U32(e + 12);
  const uint8_t *data = f + offset;
  if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0)
    Bad("Icon image is not valid: compressed icon images are not supported");
  TDib dib;
  size_t used = ParseDibHeader(data, size, true, dib);
  // The colour rows come first and the 1-bit mask rows after them, each padded to its own stride.
  // dib.Height is already halved and applies to both.
  int64_t colour = Stride(dib.Width, dib.Bpp) * dib.Height;
  int64_t mask = Stride(dib.Width, 1) * dib.Height;
  if (int64_t(used) + colour > int64_t(size))
    Bad("Icon image is not valid: pixel data runs past the end of the image");
  TImage image;
  DecodePixels(dib, data + used, image);
  image.Mask.assign(size_t(dib.Width) * dib.Height, false);
  const uint8_t *maskBits = data + used + colour;
  // An absent or truncated mask is tolerated: without usable alpha the picture is then fully
  // opaque.
  bool haveMask = int64_t(used) + colour + mask <= int64_t(size);
  // Plain 32-bit images may carry alpha in the fourth byte, but many leave it all zero. A single
  // nonzero value makes alpha decide, with values below 128 transparent; otherwise the mask is
  // used, since all-zero alpha would hide the whole picture.
  bool alpha = dib.Bpp == 32 && !dib.Red.Mask;
  bool anyAlpha = false;
  if (alpha)
    for (int r = 0; r < dib.Height && !anyAlpha; ++r)
      for (int x = 0; x < dib.Width; ++x)
        if (data[used + Stride(dib.Width, 32) * r + x * 4 + 3]) {
          anyAlpha = true;
          break;
        }
  for (int r = 0; r < dib.Height; ++r) {
    // The same row flip as in DecodePixels, so that Mask and Pixels line up.
    int y = dib.TopDown ? r : dib.Height - 1 - r;
    for (int x = 0; x < dib.Width; ++x) {
      bool transparent = false;
      if (anyAlpha)
        transparent = data[used + Stride(dib.Width, 32) * r + x * 4 + 3] < 128;
      else if (haveMask)
        transparent = (maskBits[Stride(dib.Width, 1) * r + x / 8] >> (7 - x % 8)) & 1;
      image.Mask[size_t(y) * dib.Width + x] = transparent;
    }
  }
  // Moving the string must come last, because data and maskBits point into it.
  if (fileBytes)
    *fileBytes = std::move(file);
  return image;
}

void WriteIco(TStream &stream, const TImage &image) {
  int w = image.Width, h = image.Height;
  int64_t maskStride = Stride(w, 1);
  // Info header, 4 bytes per pixel and the padded mask: 32 x 32 gives 40 + 4096 + 128 = 4264.
  uint32_t imageSize = uint32_t(40 + int64_t(w) * h * 4 + maskStride * h);
  std::string out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, 1);
  // The directory has one byte per side, in which 0 stands for 256; larger sides are written as 0
  // too, and the info header carries the real size.
  out.push_back(char(w >= 256 ? 0 : w));
  out.push_back(char(h >= 256 ? 0 : h));
  out.push_back(0);
  out.push_back(0);
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, imageSize);
  // The image follows the 6-byte header and its single 16-byte directory entry.
  Put32(out, 22);
  Put32(out, 40);
  Put32(out, uint32_t(w));
  // Doubled to cover the colour and mask rows, matching the halving in ParseDibHeader.
  Put32(out, uint32_t(h * 2));
  Put16(out, 1);
  Put16(out, 32);
  // Six zero fields complete the 40-byte header; the first is the compression, so the pixels are
  // plain.
  for (int i = 0; i < 6; ++i)
    Put32(out, 0);
  // An empty Mask means that no pixel is transparent, so it must not be indexed.
  auto masked = [&](int x, int y) { return !image.Mask.empty() && image.Mask[size_t(y) * w + x]; };
  // Visible pixels get alpha 255 and masked ones 0, so ReadIco recovers the same transparency. If
  // all are masked, every alpha is 0 and ReadIco falls back to the mask written below, with the
  // same outcome.
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x)
      Put32(out, masked(x, y) ? 0 : (image.Pixels[size_t(y) * w + x] & 0xFFFFFF) | 0xFF000000u);
  for (int y = h - 1; y >= 0; --y) {
    std::string row(static_cast<size_t>(maskStride), '\0');
    for (int x = 0; x < w; ++x)
      if (masked(x, y))
        row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
    out += row;
  }
  stream.WriteBuffer(out.data(), int64_t(out.size()));
}

} // namespace ImageCodecs
