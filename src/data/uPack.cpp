#include "data/uPack.h"

#include <algorithm>

#include "data/ByteOrder.h"

namespace {
constexpr size_t kMaxRun = 127;
constexpr size_t kHeaderBytes = 4;
}  // namespace

uint32_t UnpackedSize(std::span<const uint8_t> stored) {
  if (stored.size() < kHeaderBytes) return 0;
  return le::U32(stored, 0);
}

uint32_t Unpack(std::span<uint8_t> dest, std::span<const uint8_t> stored) {
  const uint32_t total = UnpackedSize(stored);
  const size_t limit = std::min<size_t>(dest.size(), total);
  size_t in = kHeaderBytes;
  size_t out = 0;
  // Stops at the end byte, at the end of the stored bytes, or when the
  // block is full; whatever no run writes stays zero.
  while (in < stored.size() && out < limit) {
    const uint8_t c = stored[in++];
    if (c == 0) break;
    if (c & 0x80) {
      if (in >= stored.size()) break;
      const uint8_t v = stored[in++];
      const size_t n = std::min<size_t>(c & 0x7F, limit - out);
      std::fill_n(dest.begin() + ptrdiff_t(out), n, v);
      out += n;
    } else {
      const size_t n = std::min({size_t(c), limit - out, stored.size() - in});
      std::copy_n(stored.begin() + ptrdiff_t(in), n, dest.begin() + ptrdiff_t(out));
      in += n;
      out += n;
    }
  }
  return total;
}

std::vector<uint8_t> Pack(std::span<const uint8_t> raw) {
  std::vector<uint8_t> out(kHeaderBytes);
  out.reserve(kHeaderBytes + raw.size() + raw.size() / kMaxRun + 2);
  le::PutU32(out, 0, uint32_t(raw.size()));

  size_t literalStart = 0, literalLength = 0;
  auto flushLiteral = [&] {
    if (literalLength == 0) return;
    out.push_back(uint8_t(literalLength));
    out.insert(out.end(), raw.begin() + ptrdiff_t(literalStart),
               raw.begin() + ptrdiff_t(literalStart + literalLength));
    literalLength = 0;
  };

  size_t i = 0;
  while (i < raw.size()) {
    size_t run = 1;
    while (i + run < raw.size() && run < kMaxRun && raw[i + run] == raw[i]) ++run;
    // A repeat costs two bytes. Three equal bytes always pay for it; two pay
    // only when no literal is open (inside one they cost the same and would
    // split it).
    if (run >= 3 || (run == 2 && literalLength == 0)) {
      flushLiteral();
      out.push_back(uint8_t(0x80 | run));
      out.push_back(raw[i]);
      i += run;
      continue;
    }
    if (literalLength == 0) literalStart = i;
    ++literalLength;
    ++i;
    if (literalLength == kMaxRun) flushLiteral();
  }
  flushLiteral();
  out.push_back(0);
  return out;
}
