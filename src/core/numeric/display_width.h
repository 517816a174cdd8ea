#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace chengheng {

// The number of columns a text takes in a fixed-width Chinese font: 2 for a
// character that is a double-byte character in the GBK encoding, 1 for every
// other character (and for every byte that is not valid UTF-8).
int DisplayWidth(std::string_view text);

// text followed (PadRightToWidth) or preceded (PadLeftToWidth) by blanks up
// to a display width of `width`; a text as wide or wider is returned
// unchanged. Columns of a fixed-width Chinese font line up with these.
std::string PadRightToWidth(std::string_view text, int width);
std::string PadLeftToWidth(std::string_view text, int width);

// True when the code point is written with two bytes in GBK.
bool IsDoubleByteGbk(char32_t code_point);

// The code points of a UTF-8 text; an invalid byte becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);
void AppendUtf8(std::string& out, char32_t code_point);

// The number of characters (code points) of a UTF-8 text.
int CharCount(std::string_view text);

// The first `count` characters of a UTF-8 text (all of it when shorter).
std::string LeftChars(std::string_view text, int count);

// The characters from position `start` (from 1) on, `count` of them or to the
// end when count < 0.
std::string MidChars(std::string_view text, int start, int count = -1);

// Blanks (U+0020) removed from both ends.
std::string TrimBlanks(std::string_view text);

}  // namespace chengheng
