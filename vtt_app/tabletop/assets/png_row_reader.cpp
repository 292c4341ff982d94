/*
 * Decodes PNG data held in memory into bands of plain rows through libpng. open() builds a fresh
 * State, and openPng reads the header and picks the one format all bands share. libpng hands the
 * State back to the read and error callbacks, so both the offset into the bytes and the error text
 * live there. An error arrives as a long jump, which the helpers turn into false and the reader
 * into an exception. _next remembers how far readRows has come.
 */
#include "vtt_app/tabletop/assets/png_row_reader.h"

#include <png.h>

#include <QtEndian>
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/game/large_image.h"
#include "vtt_app/tabletop/assets/map_tiler.h"

namespace app {

struct PngRowReader::State {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const QByteArray* bytes = nullptr;
  std::size_t offset = 0;
  char error[200] = {};
  int width = 0;
  int height = 0;
  int passes = 1;
  QImage::Format format = QImage::Format_RGB32;

  ~State() { png_destroy_read_struct(&png, &info, nullptr); }
};

namespace {

void readPngBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* state = static_cast<PngRowReader::State*>(png_get_io_ptr(png));
  const auto size = static_cast<std::size_t>(state->bytes->size());
  // offset grows only by lengths checked here, so it never passes size and the subtraction cannot
  // wrap, as offset + length could.
  if (length > size - state->offset) png_error(png, "The PNG data ends early");
  std::memcpy(out, state->bytes->constData() + state->offset, length);
  state->offset += length;
}

// libpng requires that its error handler does not return. The message is copied into the State,
// cut to 199 characters and a terminator, and is read there after the jump.
[[noreturn]] void failPngRead(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngRowReader::State*>(png_get_error_ptr(png));
  const std::size_t length = std::min(std::strlen(message), sizeof state->error - 1);
  std::memcpy(state->error, message, length);
  state->error[length] = '\0';
  png_longjmp(png, 1);
}

void warnPngRead(png_structp /*png*/, png_const_charp /*message*/) {}

// Whether a palette's transparency table makes any entry less than opaque (Qt keeps such a palette's alpha).
bool pngPaletteHasAlpha(png_structp png, png_infop info) {
  png_bytep alphas = nullptr;
  int count = 0;
  png_color_16p colour = nullptr;
  if (png_get_tRNS(png, info, &alphas, &count, &colour) == 0 || alphas == nullptr) return false;
  return std::any_of(alphas, alphas + count, [](png_byte a) { return a != 255; });
}

// Reads the header and sets the transforms that give the plain pixels; false on libpng's error. Nothing here
// owns anything that the long jump of an error would skip.
bool openPng(PngRowReader::State& state) {
  if (setjmp(png_jmpbuf(state.png)) != 0) return false;
  png_set_read_fn(state.png, &state, &readPngBytes);
  png_read_info(state.png, state.info);
  const int colour = png_get_color_type(state.png, state.info);
  const int depth = png_get_bit_depth(state.png, state.info);
  const bool transparency = png_get_valid(state.png, state.info, PNG_INFO_tRNS) != 0;
  state.width = static_cast<int>(png_get_image_width(state.png, state.info));
  state.height = static_cast<int>(png_get_image_height(state.png, state.info));
  // A transparent colour on a grey or RGB picture counts as alpha, but a palette whose table holds
  // only 255 becomes RGB32.
  const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 ||
                     (transparency && (colour != PNG_COLOR_TYPE_PALETTE || pngPaletteHasAlpha(state.png, state.info)));
  if (colour == PNG_COLOR_TYPE_GRAY && depth == 8 && !transparency) {
    state.format = QImage::Format_Grayscale8;
  } else {
    state.format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    png_set_expand(state.png);
    if ((colour & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(state.png);
    // Rounded to the nearest 8-bit value, as Qt converts its 16-bit pictures.
    if (depth == 16) png_set_scale_16(state.png);
    // Three-byte pixels need a fourth byte to fill a 32-bit word. With a transparency table the
    // expansion has already added one, even for an all-opaque palette.
    if (!alpha && !transparency) {
      png_set_filler(state.png, 0xff, PNG_FILLER_AFTER);
    }
    // ARGB32 and RGB32 are 32-bit words 0xAARRGGBB.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(state.png);
#else
    png_set_swap_alpha(state.png);
#endif
  }
  // Must come before png_read_update_info, which fixes the row layout. Gives 7 for an interlaced
  // picture and 1 otherwise.
  state.passes = png_set_interlace_handling(state.png);
  png_read_update_info(state.png, state.info);
  // libpng writes rowBytes into each row it is given, so a longer row would run over the band's
  // line. A width of 1000 needs 4000 bytes, or 1000 in Grayscale8.
  const std::size_t rowBytes = png_get_rowbytes(state.png, state.info);
  const std::size_t wanted = static_cast<std::size_t>(state.width) * (state.format == QImage::Format_Grayscale8 ? 1 : 4);
  if (rowBytes != wanted) png_error(state.png, "The PNG's rows do not have the expected size");
  return true;
}

// Reads `count` rows into `first`, `first + stride`, ...; false on libpng's error.
bool readPngRows(PngRowReader::State& state, uchar* first, qsizetype stride, int count) {
  // Set anew in each helper, because the earlier jump target belongs to a function that has
  // already returned.
  if (setjmp(png_jmpbuf(state.png)) != 0) return false;
  for (int y = 0; y < count; ++y) png_read_row(state.png, first + y * stride, nullptr);
  return true;
}

// Reads every pass of an interlaced picture, keeping rows [top, top + count) in `first`... and giving every
// other row to `scratch`; false on libpng's error.
bool readInterlacedPngRows(PngRowReader::State& state, uchar* first, qsizetype stride, int top, int count,
                           uchar* scratch) {
  if (setjmp(png_jmpbuf(state.png)) != 0) return false;
  // Each pass fills in only its own pixels, so a kept row must be the same memory in every pass.
  // With top 2048 and count 2048, row 2048 lands in first and row 4096 in scratch.
  for (int pass = 0; pass < state.passes; ++pass) {
    for (int y = 0; y < state.height; ++y) {
      const bool kept = y >= top && y < top + count;
      png_read_row(state.png, kept ? first + (y - top) * stride : scratch, nullptr);
    }
  }
  return true;
}

[[noreturn]] void failPngRows(const PngRowReader::State& state) {
  throw UnsupportedImageException(std::string("Could not read the image: ") + state.error);
}

}  // namespace

PngRowReader::PngRowReader(const QByteArray& bytes) : _bytes(bytes) { open(); }

// Defined here, where State is complete, as the unique_ptr needs to delete it.
PngRowReader::~PngRowReader() = default;

void PngRowReader::open() {
  _state = std::make_unique<State>();
  _state->bytes = &_bytes;
  _state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, _state.get(), &failPngRead, &warnPngRead);
  if (_state->png != nullptr) _state->info = png_create_info_struct(_state->png);
  if (_state->png == nullptr || _state->info == nullptr) throw std::runtime_error("Not enough memory to read a PNG");
  if (!openPng(*_state)) failPngRows(*_state);
  _next = 0;
}

QSize PngRowReader::size() const { return {_state->width, _state->height}; }

QImage::Format PngRowReader::format() const { return _state->format; }

QImage PngRowReader::readRows(int top, int rows) {
  if (top < 0 || rows < 1 || top + rows > _state->height) throw std::out_of_range("The rows lie outside the PNG");
  QImage band = platform::largeImage(QSize(_state->width, rows), _state->format);
  if (band.isNull()) throw std::runtime_error("Not enough memory for a band of a map picture");
  if (_state->passes > 1) {
    // The constructor's open() serves the first band; a later one needs a new start, as the passes
    // are used up.
    if (_next != 0) open();
    // Owned here and not in the helper, so the long jump skips no destructor.
    std::vector<uchar> scratch(static_cast<std::size_t>(band.bytesPerLine()));
    if (!readInterlacedPngRows(*_state, band.bits(), band.bytesPerLine(), top, rows, scratch.data())) {
      failPngRows(*_state);
    }
    _next = top + rows;
    return band;
  }
  // After readRows(0, 2048) the next top must be 2048, since libpng cannot go back.
  if (top != _next) throw std::logic_error("The bands of a PNG are read in order from the top");
  if (!readPngRows(*_state, band.bits(), band.bytesPerLine(), rows)) failPngRows(*_state);
  _next = top + rows;
  return band;
}

}  // namespace app
