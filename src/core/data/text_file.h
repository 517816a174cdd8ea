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

// Converts `in` with an open iconv descriptor (an iconv_t, reset first),
// appending to out; a sequence that does not convert becomes `replacement`
// (in the target encoding) and one input byte is skipped.
void ConvertAppend(void* descriptor, std::string_view in, std::string& out, std::string_view replacement);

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

// The reasons a save refuses a file that the user could otherwise replace.
inline constexpr const char* kReadOnlyFile = "文件只读";
inline constexpr const char* kFolderRefusesFiles = "此文件夹不允许新建文件，无法安全保存，请另存到其他文件夹";

// Writes text (UTF-8, written as GB18030) to a file so that the file holds,
// at every moment and after a kill or a crash, either its old bytes or all
// the new ones: the new bytes go to a file without a name in the target's
// folder (O_TMPFILE), are flushed to the disk, get a name carrying the
// process id (".chengheng-save-<pid>-<random>") and are renamed over the
// target; the folder is then flushed. Where the file system has no nameless
// files, the named file is made at once. The temporary file goes on every
// failure, and each save removes those that processes no longer running
// left in the folder. A link is followed, the file it ends at replaced.
// Refused: a target that is not a regular file ("不是普通文件", or "这是一个
// 文件夹，不是文件"), one whose mode bits give the user no write permission
// (kReadOnlyFile, also for root), and a folder that refuses new files
// (kFolderRefusesFiles: the old file is never rewritten in place). A
// file-size limit is an ordinary write error. False with a reason on
// failure; the target then holds its old bytes, unless only the folder's
// flush after the rename failed.
bool WriteTextFile(const std::string& path, std::string_view text, std::string& error);

// The companion's -o: a pipe or a character device (such as /dev/stdout)
// takes the text (as GB18030) directly; anything else is saved as
// WriteTextFile saves, and refused when it exists and is not a regular file.
bool WriteTextOutput(const std::string& path, std::string_view text, std::string& error);

// WriteTextFile and WriteTextOutput for bytes written as they are (a CSV in
// UTF-8, say).
bool WriteBytesFile(const std::string& path, std::string_view bytes, std::string& error);
bool WriteBytesOutput(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace chengheng
