#pragma once
// Reads the text of a screenshot. With Tesseract present (FERROWIN_WITH_OCR) the
// image is decoded by Leptonica and read in English and Japanese; without it only
// the size check works and `available()` is false.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/image_draft.hpp"
#include "core/result.hpp"

namespace ferrowin::cloud::capture {

// Pixel count above which an image is refused before it is decoded.
inline constexpr long long kMaxPixels = 40'000'000;

class ImageReader {
 public:
  ImageReader();
  ~ImageReader();
  ImageReader(const ImageReader&) = delete;
  ImageReader& operator=(const ImageReader&) = delete;

  static bool available();
  // Checks the header (format and size) without decoding the pixels.
  static Status check(std::string_view bytes);
  // The recognised text; the engine is loaded on first use and kept.
  Result<std::string> read(std::string_view bytes);
  // The same, line by line with each line's height and each word's confidence.
  Result<std::vector<OcrLine>> read_lines(std::string_view bytes);

 private:
  struct Engine;
  std::mutex mutex_;
  std::unique_ptr<Engine> engine_;
};

// Standard Base64 (padding optional, no blanks); nothing when malformed.
std::optional<std::string> base64_decode(std::string_view in);

}  // namespace ferrowin::cloud::capture
