#pragma once

#include <string>
#include <string_view>

namespace chengheng {

// Decodes the bytes of a text file: UTF-8 (with or without a byte-order mark)
// when the bytes are valid UTF-8 and not plain ASCII, otherwise GB18030 (a
// superset of GBK). Bytes that do not decode become U+FFFD.
std::string DecodeTextBytes(std::string_view bytes);

// Encodes UTF-8 text as GB18030: GBK characters get exactly their GBK bytes,
// and every other character still has a code.
std::string EncodeGb18030(std::string_view utf8);

// Decoded bytes as lines, each (ended by CR LF, CR or LF) followed by CR LF.
std::string TextFromBytes(std::string_view bytes);

// Reads a text file: each line (ended by CR LF, CR or LF) followed by CR LF.
// A file that does not exist, or cannot be read, gives empty text.
std::string ReadTextFile(const std::string& path);

// The same, reporting why a file could not be read ("文件不存在", ...).
bool ReadTextFileChecked(const std::string& path, std::string& text, std::string& error);

// Writes text (UTF-8, written as GB18030) to a file by way of a temporary file
// in the same folder renamed over the target, so a failed save leaves any
// old file intact. False with a reason on failure.
bool WriteTextFile(const std::string& path, std::string_view text, std::string& error);

}  // namespace chengheng
