#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace chengheng {

// The number of columns a text takes in a fixed-width Chinese font: 2 for a
// character that is a double-byte character in the GBK encoding, 1 for every
// other character (and for every byte that is not valid UTF-8).
int DisplayWidth(std::string_view text);

// The same, counted only until it passes `limit`: min(DisplayWidth(text),
// limit + 1) or more, at a cost bounded by the limit rather than the text
// (for aligning columns, where no column is wider than a limit).
int DisplayWidthPast(std::string_view text, int limit);

// text followed (PadRightToWidth) or preceded (PadLeftToWidth) by blanks up
// to a display width of `width`; a text as wide or wider is returned
// unchanged. Columns of a fixed-width Chinese font line up with these.
std::string PadRightToWidth(std::string_view text, int width);
std::string PadLeftToWidth(std::string_view text, int width);

// True when the code point is written with two bytes in GBK.
bool IsDoubleByteGbk(char32_t code_point);

// The code points of a UTF-8 text; an invalid byte becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
// The code point at text[pos] (U+FFFD for a byte that does not begin a
// valid sequence, which is then skipped alone); pos moves past it. Inline:
// the readers of large files call it for every character.
inline char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  auto cont = [&](std::size_t i) -> int {
    if (pos + i >= text.size()) return -1;
    const auto b = static_cast<unsigned char>(text[pos + i]);
    return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
  };
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i < len; ++i) {
    const int c = cont(static_cast<std::size_t>(i));
    if (c < 0) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | static_cast<char32_t>(c);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += static_cast<std::size_t>(len);
  return cp;
}
std::string EncodeUtf8(std::u32string_view text);
void AppendUtf8(std::string& out, char32_t code_point);

// The UTF-8 bytes of a code point into out (room for four); their number.
// Inline: the readers of large files call it for every character.
inline std::size_t Utf8Bytes(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  std::size_t n = 0;
  if (cp < 0x800) {
    out[n++] = static_cast<char>(0xC0 | (cp >> 6));
  } else if (cp < 0x10000) {
    out[n++] = static_cast<char>(0xE0 | (cp >> 12));
    out[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  } else {
    out[n++] = static_cast<char>(0xF0 | (cp >> 18));
    out[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  }
  out[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  return n;
}

// The number of characters (code points) of a UTF-8 text.
int CharCount(std::string_view text);

// The first `count` characters of a UTF-8 text (all of it when shorter).
std::string LeftChars(std::string_view text, int count);

// The characters from position `start` (from 1) on, `count` of them or to the
// end when count < 0.
std::string MidChars(std::string_view text, int start, int count = -1);

// Blanks (U+0020) removed from both ends.
std::string TrimBlanks(std::string_view text);
// The same as a view into text, for callers that only append it.
std::string_view TrimmedView(std::string_view text);

}  // namespace chengheng
