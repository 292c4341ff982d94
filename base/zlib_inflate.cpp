#include "base/zlib_inflate.h"

#include <zlib.h>

#include <limits>
#include <string>

#include "base/errors.h"

namespace base {

namespace {

// Owns one inflate stream so that every path out ends it.
class InflateStream {
 public:
  InflateStream() {
    if (inflateInit(&_stream) != Z_OK) throw FormatError("Bad zlib data: cannot start inflating");
  }
  ~InflateStream() { inflateEnd(&_stream); }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  z_stream& get() { return _stream; }

 private:
  z_stream _stream{};
};

[[noreturn]] void badData(const z_stream& stream, const char* fallback) {
  throw FormatError(std::string("Bad zlib data: ") + (stream.msg ? stream.msg : fallback));
}

}  // namespace

Inflated zlibInflate(std::span<const std::uint8_t> data, std::size_t limit) {
  // zlib counts in uInt; larger inputs are not ours to inflate in one go.
  if (data.size() > std::numeric_limits<uInt>::max() || limit >= std::numeric_limits<uInt>::max()) {
    throw FormatError("Bad zlib data: too large");
  }
  Inflated out;
  out.bytes.resize(limit + 1);
  InflateStream holder;
  z_stream& stream = holder.get();
  stream.next_in = const_cast<Bytef*>(data.data());  // zlib's API is not const-correct; it only reads input
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.bytes.data();
  stream.avail_out = static_cast<uInt>(out.bytes.size());

  int status = Z_OK;
  while (status == Z_OK && stream.avail_out > 0) status = inflate(&stream, Z_NO_FLUSH);
  const std::size_t produced = out.bytes.size() - stream.avail_out;
  if (status == Z_STREAM_END) {
    if (produced > limit) {
      out.exceeded = true;
    } else if (stream.avail_in != 0) {
      throw FormatError("Bad zlib data: bytes after the end of the stream");
    }
  } else if ((status == Z_OK || status == Z_BUF_ERROR) && stream.avail_out == 0) {
    // The buffer of limit + 1 bytes is full and the stream goes on.
    out.exceeded = true;
  } else if (status == Z_BUF_ERROR) {
    badData(stream, "the stream ends early");
  } else if (status == Z_NEED_DICT) {
    badData(stream, "the stream needs a preset dictionary");
  } else {
    badData(stream, "corrupt stream");
  }
  out.bytes.resize(produced);
  return out;
}

}  // namespace base
