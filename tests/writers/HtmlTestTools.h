// Helpers of the HTML writer tests: headless Chromium opening a written
// document as a file URL, for its DOM and for a screenshot read back as pixels.
#pragma once

#include <cairo.h>

#include <string>

#include "tests/writers/PdfTestTools.h"

namespace HtmlTestTools {

namespace fs = std::filesystem;
using PdfTestTools::CommandResult;
using PdfTestTools::Quote;
using PdfTestTools::RunCommand;

// The browser the set-up script installs; the tests run as root, so without
// its sandbox. A profile of its own lets tests run side by side.
inline std::string Browser(const fs::path &profile) {
  for (const char *name : {"chromium-headless-shell", "chromium"})
    if (RunCommand(std::string("command -v ") + name).Status == 0)
      return std::string(name) +
             " --headless --no-sandbox --disable-gpu --user-data-dir=" + Quote(profile.string());
  ADD_FAILURE() << "no headless Chromium installed (scripts/setup.sh installs it)";
  return "false";
}

inline std::string FileUrl(const fs::path &file) { return "file://" + fs::absolute(file).string(); }

// The document's DOM as the browser serialises it (UTF-8).
inline std::string DumpDom(const fs::path &file) {
  PdfTestTools::TTempFolder profile;
  CommandResult r =
      RunCommand(Browser(profile.Path()) + " --dump-dom " + Quote(FileUrl(file)) + " 2>/dev/null");
  EXPECT_EQ(r.Status, 0) << r.Output;
  return r.Output;
}

// A screenshot of width x height pixels.
struct Shot {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels; // 0x00RRGGBB
  uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

inline Shot Screenshot(const fs::path &file, int width, int height) {
  PdfTestTools::TTempFolder dir;
  fs::path png = dir / "shot.png";
  CommandResult r = RunCommand(Browser(dir.Make("profile")) + " --hide-scrollbars --window-size=" +
                               std::to_string(width) + "," + std::to_string(height) +
                               " --screenshot=" + Quote(png.string()) + " " + Quote(FileUrl(file)));
  EXPECT_EQ(r.Status, 0) << r.Output;
  Shot shot;
  cairo_surface_t *s = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    shot.Width = cairo_image_surface_get_width(s);
    shot.Height = cairo_image_surface_get_height(s);
    const unsigned char *data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < shot.Height; ++y)
      for (int x = 0; x < shot.Width; ++x)
        shot.Pixels.push_back(reinterpret_cast<const uint32_t *>(data + y * stride)[x] & 0xFFFFFFu);
  } else
    ADD_FAILURE() << "no screenshot: " << r.Output;
  cairo_surface_destroy(s);
  return shot;
}

} // namespace HtmlTestTools
