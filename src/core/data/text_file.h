#pragma once

#include <string>
#include <string_view>

namespace chengheng {

// Decodes the bytes of a text file as UTF-8 text. A byte-order mark decides
// (UTF-8, UTF-16 LE or BE); plain ASCII is itself. Otherwise the bytes are
// read both as UTF-8 and as GB18030 (a superset of GBK), and the reading
// whose characters are the more ordinary ones for a Chinese data file wins,
// GB18030 on a tie: validity alone cannot decide, since GBK text of common
// characters is often valid UTF-8 (水位 reads as "ˮλ"). Bytes that do not
// decode become U+FFFD.
std::string DecodeTextBytes(std::string_view bytes);

// Encodes UTF-8 text as GB18030: GBK characters get exactly their GBK bytes,
// and every other character still has a code.
std::string EncodeGb18030(std::string_view utf8);

// Decoded bytes as lines, each (ended by CR LF, CR or LF) followed by CR LF.
std::string TextFromBytes(std::string_view bytes);

// Reads a text file: each line (ended by CR LF, CR or LF) followed by CR LF.
// A file that does not exist, or cannot be read, gives empty text.
std::string ReadTextFile(const std::string& path);

// The largest file the readers take. The largest table the program holds is
// well under a megabyte as text; larger files are refused before they are
// read, so that no memory or time is spent on them.
inline constexpr long long kMaxTextFileBytes = 64LL * 1024 * 1024;

// The same, reporting why a file could not be read: "文件不存在",
// "文件无法打开" (no permission), "这是一个文件夹，不是文件", "不是普通文件"
// (a FIFO, device or socket: only regular files are read, so a read never
// waits), "符号链接形成循环", "文件太大" (over kMaxTextFileBytes),
// "读取文件时出错" (a read error, or memory exhausted).
bool ReadTextFileChecked(const std::string& path, std::string& text, std::string& error);

// The bytes of a regular file of at most kMaxTextFileBytes, with the reasons
// of ReadTextFileChecked.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error);

// True when the path (after links) is a FIFO: a named pipe, or a process
// substitution such as /dev/fd/63.
bool IsPipe(const std::string& path);

// The bytes of a pipe up to its end: standard input for "-", otherwise the
// FIFO at path (waiting for its writer, as standard input does). "文件太大"
// past kMaxTextFileBytes, "文件无法打开", "读取文件时出错".
bool ReadPipeBytes(const std::string& path, std::string& bytes, std::string& error);

// Writes text (UTF-8, written as GB18030) to a file by way of a temporary file
// in the same folder renamed over the target, so a failed save leaves any
// old file intact. A folder that refuses new files but holds a writable
// target has it rewritten in place (WriteInPlace). A target that exists and
// is not a regular file is never replaced ("不是普通文件", or "这是一个文件夹，
// 不是文件"). A file-size limit is an ordinary write error. False with a
// reason on failure.
bool WriteTextFile(const std::string& path, std::string_view text, std::string& error);

// Rewrites an existing regular file in place: its old bytes go to a backup
// in the temporary folder ($TMPDIR or /tmp), the new bytes are written over
// them from the start, flushed, and the file cut to their length; the
// backup is then removed. A failure puts the old bytes back; should even
// that fail, the reason names the backup, which is kept.
bool WriteInPlace(const std::string& target, std::string_view bytes, std::string& error);

// The companion's -o: a pipe or a character device (such as /dev/stdout)
// takes the text (as GB18030) directly; anything else is saved as
// WriteTextFile saves, and refused when it exists and is not a regular file.
bool WriteTextOutput(const std::string& path, std::string_view text, std::string& error);

// WriteTextFile and WriteTextOutput for bytes written as they are (a CSV in
// UTF-8, say).
bool WriteBytesFile(const std::string& path, std::string_view bytes, std::string& error);
bool WriteBytesOutput(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace chengheng
