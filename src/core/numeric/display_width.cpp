/*
 * Measures and slices UTF-8 text by characters and by display columns. A character takes two
 * columns when it is a Basic Multilingual Plane code point that GBK encodes in two bytes. The
 * width functions walk the text with NextCodePoint and test a bitset. That bitset is filled on
 * first use by converting each non-ASCII BMP code point through iconv, so later calls only read
 * bits. Padding, counting, slicing and trimming share the same decoder, so a stray byte counts as
 * one character and one column throughout.
 */
#include "numeric/display_width.h"

#include <climits>

#include <iconv.h>

#include <array>
#include <bitset>
#include <memory>

namespace chengheng {
namespace {

// One bit per code point of the Basic Multilingual Plane: set when GBK writes
// it with two bytes. Built once, by asking iconv for each code point.
const std::bitset<0x10000>& DoubleByteTable() {
  // C++ runs this initialiser once, even when several threads make the first call together. The 8
  // KB of bits live on the heap behind the pointer.
  static const std::unique_ptr<std::bitset<0x10000>> table = [] {
    auto t = std::make_unique<std::bitset<0x10000>>();
    iconv_t cd = iconv_open("GBK", "UTF-32LE");
    // When iconv cannot open the conversion, the table stays all clear and every character
    // measures one column.
    if (cd == reinterpret_cast<iconv_t>(-1)) return t;
    // ASCII is single-byte and never reaches the table. Surrogates are not characters and are
    // skipped.
    for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      // Little-endian UTF-32 puts the low byte first, so U+4E2D becomes the bytes 2D 4E 00 00.
      std::array<char, 4> in{static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF), 0, 0};
      std::array<char, 8> out{};
      char* inp = in.data();
      char* outp = out.data();
      std::size_t inleft = 4;
      std::size_t outleft = out.size();
      // Resets the conversion state so that a failed earlier conversion cannot affect this one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<std::size_t>(-1) &&
          out.size() - outleft == 2) {
        t->set(cp);
      }
    }
    iconv_close(cd);
    return t;
  }();
  return *table;
}

}  // namespace


bool IsDoubleByteGbk(char32_t cp) {
  return cp < 0x10000 && cp >= 0x80 && DoubleByteTable().test(cp);
}

// With limit INT_MAX - 2, the loop stops at a width of at most limit + 2 = INT_MAX, so the sum
// cannot overflow.
int DisplayWidth(std::string_view text) { return DisplayWidthPast(text, INT_MAX - 2); }

int DisplayWidthPast(std::string_view text, int limit) {
  int width = 0;
  std::size_t pos = 0;
  while (pos < text.size() && width <= limit) {
    const std::size_t before = pos;
    const char32_t cp = NextCodePoint(text, pos);
    // Tells the decoder's substitute apart from a real U+FFFD. The substitute consumed exactly one
    // byte of 0x80 or above, while a real U+FFFD takes three. An invalid byte always counts one
    // column.
    const bool invalid = cp == 0xFFFD && pos == before + 1 && static_cast<unsigned char>(text[before]) >= 0x80;
    width += (!invalid && IsDoubleByteGbk(cp)) ? 2 : 1;
  }
  return width;
}

std::string PadRightToWidth(std::string_view text, int width) {
  std::string out(text);
  const int w = DisplayWidth(text);
  if (w < width) out.append(static_cast<std::size_t>(width - w), ' ');
  return out;
}

std::string PadLeftToWidth(std::string_view text, int width) {
  const int w = DisplayWidth(text);
  if (w >= width) return std::string(text);
  return std::string(static_cast<std::size_t>(width - w), ' ') + std::string(text);
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(NextCodePoint(text, pos));
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return;
  }
  char bytes[4];
  out.append(bytes, Utf8Bytes(cp, bytes));
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) AppendUtf8(out, cp);
  return out;
}

int CharCount(std::string_view text) {
  int n = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    NextCodePoint(text, pos);
    ++n;
  }
  return n;
}

std::string MidChars(std::string_view text, int start, int count) {
  std::size_t pos = 0;
  int index = 1;
  while (pos < text.size() && index < start) {
    NextCodePoint(text, pos);
    ++index;
  }
  const std::size_t begin = pos;
  int taken = 0;
  while (pos < text.size() && (count < 0 || taken < count)) {
    NextCodePoint(text, pos);
    ++taken;
  }
  return std::string(text.substr(begin, pos - begin));
}

std::string LeftChars(std::string_view text, int count) {
  // A negative count must not reach MidChars, where it would mean "to the end".
  return count <= 0 ? std::string() : MidChars(text, 1, count);
}

std::string_view TrimmedView(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string TrimBlanks(std::string_view text) { return std::string(TrimmedView(text)); }

}  // namespace chengheng
