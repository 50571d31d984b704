// Reads the screenshots that headless Chromium writes (PNG, 8 bits per
// channel, grey, RGB or RGBA, not interlaced) into plain RGB pixels, so that
// a test can look at parts of a rendered page without an image library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavir::testing {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // row after row from the top
  const Rgb& at(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// The image of a PNG file's bytes; false with a reason in *error when the
// file is not a PNG of that kind or is damaged.
bool decode_png(std::string_view bytes, Image* image, std::string* error);

}  // namespace kavir::testing
