/*
 * Decodes PNG bytes into RGB pixels with an inflate decoder of its own. decode_png walks the
 * chunks, joins the compressed data and hands it to zlib_inflate, which runs one decoder per block
 * type until the block marked last; the row filters are then undone from top to bottom. The block
 * decoders share one BitStream, whose position carries over from block to block, and append to one
 * output string, so back references can reach into earlier blocks. Running out of input sets a
 * flag in the stream instead of stopping the read, so callers must test it before they trust a
 * value.
 */
#include "png_image.h"

#include <array>
#include <cstdlib>

namespace kavir::testing {

namespace {

// Deflate data (RFC 1951) read bit by bit, least significant bit first.
struct BitStream {
  std::string_view in;
  size_t pos = 0;
  // Holds the count bits already taken from in but not yet handed out, the next one lowest; pos is
  // the next byte to load.
  std::uint32_t buf = 0;
  int count = 0;
  bool over = false;  // read past the end
};

// Bytes are loaded only while too few bits are held, so fewer than 8 remain after a successful
// call; inflate_stored relies on that. With n = 0 it returns 0 and consumes nothing, as codes
// without extra bits need.
int get_bits(BitStream& s, int n) {
  while (s.count < n) {
    if (s.pos >= s.in.size()) {
      s.over = true;
      return 0;
    }
    s.buf |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(s.in[s.pos++])) << s.count;
    s.count += 8;
  }
  const int v = static_cast<int>(s.buf & ((1u << n) - 1u));
  s.buf >>= n;
  s.count -= n;
  return v;
}

// A canonical Huffman code: the number of codes of each length and the
// symbols in code order.
struct Huffman {
  // count[0] is the number of symbols without a code; decode starts at length 1 and never looks at
  // it.
  std::array<int, 16> count{};
  std::vector<int> symbol;
};

// False when the lengths ask for more codes than there are.
bool build(Huffman& h, const int* length, int n) {
  h.count.fill(0);
  h.symbol.assign(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) ++h.count[static_cast<size_t>(length[i])];
  // left is the number of codes still free at each length. Lengths 1, 2, 2 give 1, then 0; three
  // codes of length 1 give -1 and fail. Leftover codes are accepted, which the fixed distance
  // table needs: it uses 30 of the 32 codes of 5 bits.
  int left = 1;
  for (size_t len = 1; len < 16; ++len) {
    left = 2 * left - h.count[len];
    if (left < 0) return false;
  }
  // offset[len] is where the symbols of that length start in symbol. Filling in rising symbol
  // order keeps equal lengths sorted, as canonical codes require.
  std::array<int, 16> offset{};
  for (size_t len = 1; len < 15; ++len) offset[len + 1] = offset[len] + h.count[len];
  for (int i = 0; i < n; ++i)
    if (length[i] != 0) h.symbol[static_cast<size_t>(offset[static_cast<size_t>(length[i])]++)] = i;
  return true;
}

// Adds one bit at a time at the low end and compares with the range of codes of that length: first
// is the lowest such code, index its place in symbol. For lengths 1, 2, 2 the bits 1, 0 pass
// length 1, then give code 2 with first 2 and index 1, so symbol[1]. Returns -1 when 15 bits match
// no code.
int decode(BitStream& s, const Huffman& h) {
  int code = 0, first = 0, index = 0;
  for (size_t len = 1; len < 16; ++len) {
    code |= get_bits(s, 1);
    const int count = h.count[len];
    if (code - count < first) return h.symbol[static_cast<size_t>(index + code - first)];
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -1;
}

bool inflate_codes(BitStream& s, std::string& out, const Huffman& lens, const Huffman& dists) {
  static const int kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const int kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static const int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  while (true) {
    int sym = decode(s, lens);
    if (sym < 0 || s.over) return false;
    if (sym < 256) {
      out += static_cast<char>(sym);
      continue;
    }
    if (sym == 256) return true;
    sym -= 257;
    if (sym >= 29) return false;
    // Symbol 266 becomes index 9: base 13 plus one extra bit, so length 13 or 14. The extra bits
    // must be read before the distance code that follows them.
    const int len = kLenBase[sym] + get_bits(s, kLenExtra[sym]);
    const int dsym = decode(s, dists);
    if (dsym < 0 || dsym >= 30) return false;
    const size_t dist = static_cast<size_t>(kDistBase[dsym] + get_bits(s, kDistExtra[dsym]));
    // A distance may not reach back before the start of the output.
    if (s.over || dist > out.size()) return false;
    // Copied byte by byte because source and target may overlap: distance 1 with length 5 repeats
    // the last byte five times.
    for (int i = 0; i < len; ++i) out += out[out.size() - dist];
  }
}

bool inflate_stored(BitStream& s, std::string& out) {
  // Stored data starts at a byte boundary, so the rest of the current byte is dropped.
  s.buf = 0;
  s.count = 0;
  if (s.pos + 4 > s.in.size()) return false;
  const auto byte = [&](size_t k) {
    return static_cast<unsigned>(static_cast<std::uint8_t>(s.in[k]));
  };
  const unsigned len = byte(s.pos) | byte(s.pos + 1) << 8;
  const unsigned nlen = byte(s.pos + 2) | byte(s.pos + 3) << 8;
  s.pos += 4;
  // The length is followed by its complement: 5 comes with 0xFFFA.
  if (len != (~nlen & 0xFFFFu) || s.pos + len > s.in.size()) return false;
  out.append(s.in.substr(s.pos, len));
  s.pos += len;
  return true;
}

bool inflate_fixed(BitStream& s, std::string& out) {
  // Built once, on the first fixed block. Symbols 286 and 287 take part only to complete the code;
  // inflate_codes rejects them.
  static const std::pair<Huffman, Huffman> kCodes = [] {
    int l[288];
    for (int i = 0; i < 288; ++i) l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    Huffman lens, dists;
    build(lens, l, 288);
    for (int i = 0; i < 30; ++i) l[i] = 5;
    build(dists, l, 30);
    return std::make_pair(lens, dists);
  }();
  return inflate_codes(s, out, kCodes.first, kCodes.second);
}

bool inflate_dynamic(BitStream& s, std::string& out) {
  // The order in which the code lengths' own lengths are sent; those past ncode stay 0, meaning
  // unused.
  static const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  const int nlen = get_bits(s, 5) + 257, ndist = get_bits(s, 5) + 1, ncode = get_bits(s, 4) + 4;
  if (nlen > 286 || ndist > 30) return false;
  int lengths[320] = {};
  for (int i = 0; i < ncode; ++i) lengths[kOrder[i]] = get_bits(s, 3);
  Huffman lencode, distcode;
  if (!build(lencode, lengths, 19)) return false;
  // Literal and distance lengths form one sequence, so a repeat may run across the border between
  // them; they are split only after the loop.
  for (int i = 0; i < nlen + ndist;) {
    const int sym = decode(s, lencode);
    if (sym < 0 || s.over) return false;
    if (sym < 16) {
      lengths[i++] = sym;
      continue;
    }
    // 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros, 18 writes 11 to 138.
    int value = 0, repeat = 0;
    if (sym == 16) {
      if (i == 0) return false;
      value = lengths[i - 1];
      repeat = 3 + get_bits(s, 2);
    } else {
      repeat = sym == 17 ? 3 + get_bits(s, 3) : 11 + get_bits(s, 7);
    }
    if (i + repeat > nlen + ndist) return false;
    while (repeat-- > 0) lengths[i++] = value;
  }
  // Without a code for symbol 256 the block could not end.
  if (lengths[256] == 0) return false;
  if (!build(lencode, lengths, nlen) || !build(distcode, lengths + nlen, ndist)) return false;
  return inflate_codes(s, out, lencode, distcode);
}

// The data of a zlib stream (RFC 1950); its checksum is not checked.
bool zlib_inflate(std::string_view in, std::string& out) {
  if (in.size() < 2) return false;
  const unsigned cmf = static_cast<std::uint8_t>(in[0]), flg = static_cast<std::uint8_t>(in[1]);
  // Requires the deflate method, a header divisible by 31 and no preset dictionary. The bytes 0x78
  // 0x9C pass: 30876 is 31 * 996.
  if ((cmf & 0x0Fu) != 8 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20u)) return false;
  BitStream s{in, 2};
  while (true) {
    const int last = get_bits(s, 1);
    const int type = get_bits(s, 2);
    const bool ok = type == 0   ? inflate_stored(s, out)
                    : type == 1 ? inflate_fixed(s, out)
                    : type == 2 ? inflate_dynamic(s, out)
                                : false;
    if (!ok || s.over) return false;
    if (last) return true;
  }
}

std::uint32_t be32(std::string_view b, size_t at) {
  std::uint32_t v = 0;
  for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<std::uint8_t>(b[at + k]);
  return v;
}

// Picks the neighbour closest to a + b - c, ties going to a, then b. For 10, 20, 12 the estimate
// is 18, so b wins.
int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

bool decode_png(std::string_view bytes, Image* image, std::string* error) {
  const auto fail = [&](const std::string& why) {
    *error = why;
    return false;
  };
  if (bytes.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) return fail("no PNG");
  std::uint32_t width = 0, height = 0;
  int channels = 0;
  std::string idat;
  for (size_t p = 8;;) {
    // A chunk has 12 bytes besides its data: length, type and checksum. This test also keeps the
    // subtraction below from wrapping.
    if (p + 12 > bytes.size()) return fail("file ends inside a chunk");
    const std::uint32_t len = be32(bytes, p);
    const std::string_view type = bytes.substr(p + 4, 4);
    if (len > bytes.size() - p - 12) return fail("chunk longer than the file");
    const std::string_view data = bytes.substr(p + 8, len);
    p += 12 + len;
    if (type == "IHDR") {
      if (len != 13) return fail("bad IHDR");
      width = be32(data, 0);
      height = be32(data, 4);
      const int depth = static_cast<std::uint8_t>(data[8]),
                colour = static_cast<std::uint8_t>(data[9]);
      // Samples per pixel by colour type; 0 marks a type that is refused, palette images among
      // them.
      channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 0;
      if (depth != 8 || channels == 0 || data[12] != 0)
        return fail("not 8-bit grey, RGB or RGBA without interlacing");
      if (width == 0 || height == 0 || std::uint64_t{width} * height > 200'000'000u)
        return fail("bad size");
    } else if (type == "IDAT") {
      // The chunks are pieces of one zlib stream, cut at arbitrary places, so they are joined
      // before inflating.
      idat.append(data);
    } else if (type == "IEND") {
      break;
    }
  }
  if (channels == 0) return fail("no IHDR");
  std::string raw;
  if (!zlib_inflate(idat, raw)) return fail("damaged image data");
  const size_t stride = size_t{width} * static_cast<size_t>(channels);
  // Each row has a filter byte before its samples: 2 RGB pixels take 7 bytes.
  if (raw.size() < (stride + 1) * height) return fail("image data too short");
  const size_t bpp = static_cast<size_t>(channels);
  // The row above the first one counts as zeros.
  std::vector<std::uint8_t> prev(stride, 0), cur(stride);
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->pixels.assign(size_t{width} * height, Rgb{});
  for (size_t y = 0; y < height; ++y) {
    const char* row = raw.data() + y * (stride + 1);
    const int filter = static_cast<std::uint8_t>(row[0]);
    if (filter > 4) return fail("bad filter");
    for (size_t i = 0; i < stride; ++i) {
      const int x = static_cast<std::uint8_t>(row[1 + i]);
      // a is the same sample one pixel to the left, b the one above, c the one above left; left of
      // the edge they are 0.
      const int a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      const int pred = filter == 0   ? 0
                       : filter == 1 ? a
                       : filter == 2 ? b
                       : filter == 3 ? (a + b) / 2
                                     : paeth(a, b, c);
      // The sum wraps modulo 256, as the filters require: 250 + 10 gives 4.
      cur[i] = static_cast<std::uint8_t>(x + pred);
    }
    for (size_t x = 0; x < width; ++x) {
      // Grey fills all three channels; an alpha sample is dropped without blending.
      const std::uint8_t* px = cur.data() + x * bpp;
      image->pixels[y * width + x] =
          channels < 3 ? Rgb{px[0], px[0], px[0]} : Rgb{px[0], px[1], px[2]};
    }
    // The finished row becomes the one above; the old buffer is wholly overwritten next.
    std::swap(prev, cur);
  }
  return true;
}

}  // namespace kavir::testing
