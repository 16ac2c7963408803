/*
 * Decodes Base64 and reads the words of an image, with two builds of the reader chosen by
 * FERROWIN_WITH_OCR. In the OCR build, reading goes from the header check through pixel decoding
 * to a Tesseract engine that is loaded under the mutex and reused by later calls. The other build
 * checks signatures only and answers reads with 501. Both builds share the Base64 decoder and the
 * constructor and destructor.
 */
#include "capture/image_reader.hpp"

#include <array>
#include <cstdint>
#include <optional>

#if FERROWIN_WITH_OCR
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#endif
#if FERROWIN_OCR_OPENMP
#include <omp.h>
#endif

namespace ferrowin::cloud::capture {

// Each character adds six bits to acc, and a byte leaves whenever eight or more are waiting.
// "TWE=" loses its padding; T and W give 12 bits, so 'M' goes out and 4 remain; E makes 10, so 'a'
// goes out and the last 2 are dropped. Empty input gives an empty string, not nullopt.
std::optional<std::string> base64_decode(std::string_view in) {
  while (!in.empty() && in.back() == '=') in.remove_suffix(1);
  // One character left over after groups of four carries six bits, too few for a byte, so no valid
  // encoding has that length.
  if (in.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(in.size() * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : in) {
    int v = c >= 'A' && c <= 'Z'   ? c - 'A'
            : c >= 'a' && c <= 'z' ? c - 'a' + 26
            : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '+'             ? 62
            : c == '/'             ? 63
                                   : -1;
    if (v < 0) return std::nullopt;
    // Old bits shift out of the top of acc unnoticed; that does no harm, since at most 12 bits are
    // waiting at once and the mask keeps eight.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

#if FERROWIN_WITH_OCR

// Defined here rather than in the header, so code that includes the header doesn't need
// Tesseract's.
struct ImageReader::Engine {
  tesseract::TessBaseAPI api;
};

namespace {

struct PixDeleter {
  // pixDestroy takes the address of the pointer and sets it to null; here that is only the local
  // copy.
  void operator()(Pix* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// Tesseract returns the text as a new[] array that the caller must free with delete[].
struct TextDeleter {
  void operator()(char* p) const { delete[] p; }
};

const auto* bytes_of(std::string_view s) { return reinterpret_cast<const l_uint8*>(s.data()); }

}  // namespace

bool ImageReader::available() { return true; }

Status ImageReader::check(std::string_view bytes) {
  l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, iscmap = 0;
  if (bytes.empty() ||
      pixReadHeaderMem(bytes_of(bytes), bytes.size(), &format, &w, &h, &bps, &spp, &iscmap) != 0 ||
      w <= 0 || h <= 0) {
    return bad_request("The image could not be read; send a JPEG or PNG screenshot.");
  }
  if (format != IFF_JFIF_JPEG && format != IFF_PNG) {
    return bad_request("The image could not be read; send a JPEG or PNG screenshot.");
  }
  // Widened before multiplying, as the product of two 32-bit sides can overflow. 8000 x 5000 is
  // exactly the limit and passes.
  if (static_cast<long long>(w) * h > kMaxPixels) {
    return ApiError{413, "The image has too many pixels to read."};
  }
  return ok();
}

// Each line ends in a newline, the last one too; an image without text gives an empty string.
Result<std::string> ImageReader::read(std::string_view bytes) {
  auto lines = read_lines(bytes);
  if (!lines.ok()) return lines.error();
  std::string out;
  for (const auto& line : *lines) {
    for (std::size_t i = 0; i < line.words.size(); ++i) {
      if (i > 0) out += ' ';
      out += line.words[i].text;
    }
    out += '\n';
  }
  return out;
}

Result<std::vector<OcrLine>> ImageReader::read_lines(std::string_view bytes) {
  // The check comes before pixReadMem, so an image over the pixel limit is refused before memory
  // is spent on its pixels.
  if (auto s = check(bytes); !s.ok()) return s.error();
  PixPtr pix(pixReadMem(bytes_of(bytes), bytes.size()));
  if (!pix) return bad_request("The image could not be read; send a JPEG or PNG screenshot.");
  // Decoding is done by now, so concurrent calls on one reader wait only for the engine, which
  // handles one image at a time.
  std::lock_guard lock(mutex_);
  if (!engine_) {
    auto engine = std::make_unique<Engine>();
    // English alone is the fallback when the pair can't be loaded. If that fails too, engine_
    // stays empty and the next call tries again.
    if (engine->api.Init(nullptr, "eng+jpn") != 0 && engine->api.Init(nullptr, "eng") != 0) {
      return ApiError{501, "vision_unavailable"};
    }
    engine_ = std::move(engine);
  }
#if FERROWIN_OCR_OPENMP
  // Tesseract asks OpenMP for several threads per text line. On a busy server
  // those threads spin at every barrier while competing with the other requests
  // for the cores, which made one screenshot take three times as long as reading
  // it on this thread alone. The setting belongs to the calling thread.
  omp_set_max_active_levels(0);
#endif
  engine_->api.SetImage(pix.get());
  std::vector<OcrLine> lines;
  if (engine_->api.Recognize(nullptr) == 0) {
    std::unique_ptr<tesseract::ResultIterator> it(engine_->api.GetIterator());
    if (it) {
      do {
        // The iterator moves word by word, so the first word of each text line opens a new OcrLine
        // and the following words join lines.back().
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
          OcrLine line;
          int left = 0, top = 0, right = 0, bottom = 0;
          if (it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) {
            line.height = bottom - top;
          }
          lines.push_back(std::move(line));
        }
        std::unique_ptr<char[], TextDeleter> word(it->GetUTF8Text(tesseract::RIL_WORD));
        if (word && !lines.empty()) {
          lines.back().words.push_back({word.get(), it->Confidence(tesseract::RIL_WORD)});
        }
      } while (it->Next(tesseract::RIL_WORD));
    }
  }
  // Drops this image and its results but keeps the loaded language data for the next call. The
  // iterator points into those results, so it must be gone first, which its scope ensures.
  engine_->api.Clear();
  return lines;
}

#else

struct ImageReader::Engine {};

bool ImageReader::available() { return false; }

// Width and height aren't looked at in this build, so kMaxPixels plays no part.
Status ImageReader::check(std::string_view bytes) {
  // Without a decoder only the signature can be checked.
  static constexpr std::array<unsigned char, 3> kJpeg = {0xFF, 0xD8, 0xFF};
  static constexpr std::array<unsigned char, 4> kPng = {0x89, 'P', 'N', 'G'};
  auto starts = [&](const auto& sig) {
    if (bytes.size() < sig.size()) return false;
    for (std::size_t i = 0; i < sig.size(); ++i) {
      // The cast matters where char is signed: byte 0xFF would read as -1 and never equal 0xFF.
      if (static_cast<unsigned char>(bytes[i]) != sig[i]) return false;
    }
    return true;
  };
  if (!starts(kJpeg) && !starts(kPng)) {
    return bad_request("The image could not be read; send a JPEG or PNG screenshot.");
  }
  return ok();
}

// The same answer as when the engine can't load, so callers handle one case for both.
Result<std::string> ImageReader::read(std::string_view) {
  return ApiError{501, "vision_unavailable"};
}

Result<std::vector<OcrLine>> ImageReader::read_lines(std::string_view) {
  return ApiError{501, "vision_unavailable"};
}

#endif

// Defined here, where Engine is complete, because unique_ptr needs the full type to delete it.
ImageReader::ImageReader() = default;
ImageReader::~ImageReader() = default;

}  // namespace ferrowin::cloud::capture
