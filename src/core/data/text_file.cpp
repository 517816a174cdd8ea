#include "data/text_file.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "numeric/display_width.h"

namespace chengheng {
namespace {

// Converts with iconv; a sequence that does not convert is replaced by
// `replacement` (in the target encoding) and one input byte is skipped.
std::string Convert(std::string_view in, const char* to, const char* from, std::string_view replacement) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  out.reserve(in.size() * 2);
  char* inp = const_cast<char*>(in.data());
  std::size_t inleft = in.size();
  char buf[4096];
  while (inleft > 0) {
    char* outp = buf;
    std::size_t outleft = sizeof buf;
    const std::size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
    out.append(buf, static_cast<std::size_t>(outp - buf));
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: an invalid or truncated sequence.
      out.append(replacement);
      ++inp;
      --inleft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* outp = buf;
  std::size_t outleft = sizeof buf;
  iconv(cd, nullptr, nullptr, &outp, &outleft);
  out.append(buf, static_cast<std::size_t>(outp - buf));
  iconv_close(cd);
  return out;
}

// Each line of the text, ended by CR LF, CR or LF, followed by CR LF.
std::string ToCrLfLines(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 16 + 2);
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t end = s.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      out.append(s.substr(pos));
      out += "\r\n";
      break;
    }
    out.append(s.substr(pos, end - pos));
    out += "\r\n";
    if (s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n') ++end;
    pos = end + 1;
  }
  return out;
}

// The GB2312 row of each code point of the Basic Multilingual Plane (its
// first byte, 0xA1..0xF7), 0 for characters outside GB2312. Rows 0xB0..0xD7
// hold the 3755 common hanzi, 0xD8..0xF7 the less common ones, the rows
// below 0xB0 punctuation and symbols. Built once, by asking iconv.
const std::array<std::uint8_t, 0x10000>& Gb2312Rows() {
  static const std::unique_ptr<std::array<std::uint8_t, 0x10000>> rows = [] {
    auto t = std::make_unique<std::array<std::uint8_t, 0x10000>>();
    t->fill(0);
    iconv_t cd = iconv_open("UTF-32LE", "GB2312");
    if (cd == reinterpret_cast<iconv_t>(-1)) return t;
    for (int hi = 0xA1; hi <= 0xF7; ++hi) {
      for (int lo = 0xA1; lo <= 0xFE; ++lo) {
        std::array<char, 2> in{static_cast<char>(hi), static_cast<char>(lo)};
        std::array<unsigned char, 8> out{};
        char* inp = in.data();
        char* outp = reinterpret_cast<char*>(out.data());
        std::size_t inleft = in.size();
        std::size_t outleft = out.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<std::size_t>(-1) || outleft != 4) continue;
        const char32_t cp = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
        if (cp < 0x10000) (*t)[cp] = static_cast<std::uint8_t>(hi);
      }
    }
    iconv_close(cd);
    return t;
  }();
  return *rows;
}

bool IsAsciiAlnum(char32_t c) { return c < 0x80 && std::isalnum(static_cast<int>(c)) != 0; }

// How ordinary the character at text[i] is in a Chinese data file: common
// hanzi, Chinese and full-width punctuation score high, the unit and number
// signs ° ² ³ µ ± · × high beside a Latin letter or digit, rare hanzi low,
// hanzi outside GB2312 and other scripts below zero, an undecodable byte
// far below. In a UTF-8 reading, a character of three or more bytes that
// is Chinese scores more: random bytes seldom form such sequences, so each
// one is evidence of UTF-8.
int CharacterScore(std::u32string_view text, std::size_t i, bool utf8) {
  const char32_t c = text[i];
  if (c < 0x80) return 0;
  if (c == 0xFFFD) return -10;
  const int long_sequence = utf8 && c >= 0x800 ? 3 : 0;
  if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF)) return 2 + long_sequence;
  if (c == U'°' || c == U'²' || c == U'³' || c == U'µ' || c == U'±' || c == U'·' || c == U'×') {
    const bool beside = (i > 0 && IsAsciiAlnum(text[i - 1])) || (i + 1 < text.size() && IsAsciiAlnum(text[i + 1]));
    return beside ? 4 : 1;
  }
  const std::uint8_t row = c < 0x10000 ? Gb2312Rows()[c] : 0;
  if (c >= 0x4E00 && c <= 0x9FFF) {
    if (row == 0) return -1 + long_sequence;
    return (row >= 0xB0 && row <= 0xD7 ? 3 : 1) + long_sequence;
  }
  if (row != 0 && row < 0xB0) return 1 + long_sequence;
  return -3;
}

int Plausibility(std::u32string_view text, bool utf8) {
  int score = 0;
  for (std::size_t i = 0; i < text.size(); ++i) score += CharacterScore(text, i, utf8);
  return score;
}

// The bytes of a regular file of at most kMaxTextFileBytes, or why not.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error) {
  bytes.clear();
  try {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      error = errno == ELOOP ? "符号链接形成循环" : (errno == EACCES ? "文件无法打开" : "文件不存在");
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      error = "这是一个文件夹，不是文件";
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      error = "不是普通文件";  // a FIFO, device or socket could block or never end
      return false;
    }
    if (st.st_size > kMaxTextFileBytes) {
      error = "文件太大";
      return false;
    }
    // O_NONBLOCK: should the name have become a FIFO since the check, the
    // open does not wait for a writer; the check is then repeated on what
    // was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      error = errno == ELOOP ? "符号链接形成循环" : "文件无法打开";
      return false;
    }
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) error = "不是普通文件";
    if (ok) {
      bytes.reserve(static_cast<std::size_t>(st.st_size));
      char buf[65536];
      for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          ok = false;
          error = "读取文件时出错";
          break;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
        if (bytes.size() > static_cast<std::size_t>(kMaxTextFileBytes)) {  // it grew while being read
          ok = false;
          error = "文件太大";
          break;
        }
      }
    }
    ::close(fd);
    if (!ok) bytes.clear();
    return ok;
  } catch (const std::exception&) {  // memory exhausted
    bytes.clear();
    error = "读取文件时出错";
    return false;
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// The file a save should replace: the path itself, or, when it is a symbolic
// link, the file the chain of links ends at (which need not exist yet), so
// that the link stays a link and its target gets the new text.
bool ResolveLinks(const std::string& path, std::string& target, std::string& error) {
  target = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (hops == 40) {
      error = "符号链接形成循环";
      return false;
    }
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(target.c_str(), buf.data(), buf.size());
    if (n < 0 || static_cast<std::size_t>(n) >= buf.size()) {
      error = std::strerror(n < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    std::string next(buf.data(), static_cast<std::size_t>(n));
    if (next.empty() || next[0] != '/') {
      const auto slash = target.find_last_of('/');
      if (slash != std::string::npos) next = target.substr(0, slash + 1) + next;
    }
    target = next;
  }
}

// Rewrites an existing file in place: its old bytes are read first and put
// back if the new ones cannot be written whole.
bool WriteInPlace(const std::string& target, std::string_view bytes, std::string& error) {
  std::string old;
  if (!ReadFileBytes(target, old, error)) return false;
  const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (WriteAll(fd, bytes) && ::fsync(fd) == 0 && ::close(fd) == 0) return true;
  error = std::strerror(errno);
  ::close(fd);
  const int again = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (again >= 0) {
    WriteAll(again, old);
    ::fsync(again);
    ::close(again);
  }
  return false;
}

}  // namespace

std::string DecodeTextBytes(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return EncodeUtf8(DecodeUtf8(bytes.substr(3)));
  if (bytes.starts_with("\xFF\xFE")) return Convert(bytes.substr(2), "UTF-8", "UTF-16LE", "\uFFFD");
  if (bytes.starts_with("\xFE\xFF")) return Convert(bytes.substr(2), "UTF-8", "UTF-16BE", "\uFFFD");
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(bytes);
  }
  // Both readings, and the more plausible one; GB18030 on a tie.
  const std::u32string utf8 = DecodeUtf8(bytes);
  const std::string gb = Convert(bytes, "UTF-8", "GB18030", "\uFFFD");
  if (Plausibility(utf8, true) > Plausibility(DecodeUtf8(gb), false)) return EncodeUtf8(utf8);
  return gb;
}

std::string TextFromBytes(std::string_view bytes) { return ToCrLfLines(DecodeTextBytes(bytes)); }

std::string EncodeGb18030(std::string_view utf8) { return Convert(utf8, "GB18030", "UTF-8", "?"); }

bool ReadTextFileChecked(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  std::string bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  try {
    text = TextFromBytes(bytes);
    return true;
  } catch (const std::exception&) {  // memory exhausted
    text.clear();
    error = "读取文件时出错";
    return false;
  }
}

std::string ReadTextFile(const std::string& path) {
  std::string text;
  std::string error;
  ReadTextFileChecked(path, text, error);
  return text;
}

bool WriteTextFile(const std::string& path, std::string_view text, std::string& error) {
  try {
    std::string target;
    if (!ResolveLinks(path, target, error)) return false;
    const std::string bytes = EncodeGb18030(text);
    const auto slash = target.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    std::string tmp = dir + "/.chengheng-save-XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
      const int why = errno;
      // A folder that refuses new files may still hold a file the user can
      // write: then the file itself is rewritten.
      if ((why == EACCES || why == EPERM) && ::access(target.c_str(), W_OK) == 0) {
        return WriteInPlace(target, bytes, error);
      }
      error = std::strerror(why);
      return false;
    }
    tmp.assign(name.data());
    if (!WriteAll(fd, bytes)) {
      error = std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    // Keep the permissions of the file being replaced, or the usual ones.
    struct stat st {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &st) == 0) {
      mode = st.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
      error = std::strerror(errno);
      ::unlink(tmp.c_str());
      return false;
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
      error = std::strerror(errno);
      ::unlink(tmp.c_str());
      return false;
    }
    return true;
  } catch (const std::exception&) {  // memory exhausted: nothing was replaced
    error = std::strerror(ENOMEM);
    return false;
  }
}

}  // namespace chengheng
