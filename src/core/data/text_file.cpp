#include "data/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <limits>
#include <sstream>
#include <system_error>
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
  ConvertAppend(cd, in, out, replacement);
  iconv_close(cd);
  return out;
}

// Appends decoded text, turning each line end (CR LF, CR or LF) into CR LF
// when crlf is set, and a run of characters that did not decode into one
// U+FFFD. Characters are gathered in a buffer of its own and appended a
// block at a time (a large file passes through here a character at a time);
// Finish appends the rest.
class Output {
 public:
  Output(std::string& out, bool crlf) : out_(out), crlf_(crlf) {}

  void Ascii(char c) {
    invalid_run_ = false;
    if (!crlf_) {
      Put(c);
      return;
    }
    if (c == '\n' && after_cr_) {  // the LF of a CR LF: already written
      after_cr_ = false;
      return;
    }
    after_cr_ = c == '\r';
    if (c == '\r' || c == '\n') {
      Put('\r');
      Put('\n');
      line_open_ = false;
    } else {
      Put(c);
      line_open_ = true;
    }
  }
  // ASCII characters other than CR and LF, in one go.
  void PlainAscii(std::string_view run) {
    invalid_run_ = false;
    after_cr_ = false;
    line_open_ = true;
    if (run.size() <= sizeof buffer_ / 4) {  // a short run joins the gathered characters
      if (used_ + run.size() > sizeof buffer_) Flush();
      std::memcpy(buffer_ + used_, run.data(), run.size());
      used_ += run.size();
      return;
    }
    Flush();
    out_.append(run);
  }
  [[gnu::always_inline]] void Char(char32_t cp) {
    if (cp < 0x80) return Ascii(static_cast<char>(cp));
    invalid_run_ = false;
    after_cr_ = false;
    line_open_ = true;
    if (used_ + 4 > sizeof buffer_) Flush();
    used_ += Utf8Bytes(cp, buffer_ + used_);
  }
  void Invalid() {
    if (!invalid_run_) Char(0xFFFD);
    invalid_run_ = true;
  }
  // A last line without its end gets one; everything gathered is appended.
  void Finish() {
    if (crlf_ && line_open_) {
      Put('\r');
      Put('\n');
    }
    Flush();
  }

 private:
  void Put(char c) {
    if (used_ == sizeof buffer_) Flush();
    buffer_[used_++] = c;
  }
  void Flush() {
    out_.append(buffer_, used_);
    used_ = 0;
  }

  std::string& out_;
  bool crlf_;
  bool invalid_run_ = false;
  bool after_cr_ = false;
  bool line_open_ = false;
  char buffer_[16384];
  std::size_t used_ = 0;
};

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
bool IsAsciiLetter(char32_t c) { return c < 0x80 && std::isalpha(static_cast<int>(c)) != 0; }
constexpr int kGluedLetter = 10;

// One character of a reading: its code point, or kInvalid for a byte that
// does not decode (skipped alone), and the bytes it takes.
constexpr char32_t kInvalid = 0xFFFFFFFF;
struct Decoded {
  char32_t cp = kInvalid;
  std::size_t length = 1;
};

struct Utf8Reading {
  static constexpr bool kUtf8 = true;
  Decoded operator()(std::string_view bytes, std::size_t pos) const {
    std::size_t p = pos;
    const char32_t cp = NextCodePoint(bytes, p);
    // NextCodePoint reads an invalid byte as U+FFFD and moves one byte; a
    // U+FFFD that the text itself holds takes three.
    if (cp == 0xFFFD && p - pos == 1) return {};
    return {cp, p - pos};
  }
};

// GB18030, as glibc's iconv reads it, from tables built once by asking
// iconv about every two-byte code and every four-byte code of the Basic
// Multilingual Plane; the four-byte codes beyond it follow a formula. A
// byte where no code begins, or whose code is not complete, does not decode.
class Gb18030 {
 public:
  static const Gb18030& Get() {
    static const Gb18030 tables;
    return tables;
  }

  Decoded Next(std::string_view bytes, std::size_t pos) const {
    const auto b1 = static_cast<unsigned char>(bytes[pos]);
    if (b1 < 0x80) return {b1, 1};
    if (single_[b1] != 0) return {single_[b1], 1};
    if (b1 == 0x80 || b1 == 0xFF || pos + 1 >= bytes.size()) return {};
    const auto b2 = static_cast<unsigned char>(bytes[pos + 1]);
    if (b2 >= 0x40 && b2 <= 0xFE && b2 != 0x7F) {
      const char32_t cp = two_[TwoIndex(b1, b2)];
      return cp != 0 ? Decoded{cp, 2} : Decoded{};
    }
    if (b2 < 0x30 || b2 > 0x39 || pos + 3 >= bytes.size()) return {};
    const auto b3 = static_cast<unsigned char>(bytes[pos + 2]);
    const auto b4 = static_cast<unsigned char>(bytes[pos + 3]);
    if (b3 < 0x81 || b3 > 0xFE || b4 < 0x30 || b4 > 0x39) return {};
    const long linear = FourIndex(b1, b2, b3, b4);
    if (linear < static_cast<long>(four_.size())) {
      const char32_t cp = four_[static_cast<std::size_t>(linear)];
      return cp != 0 ? Decoded{cp, 4} : Decoded{};
    }
    // U+10000 is GB18030 90 30 81 30, the four-byte code number 189000.
    if (b1 >= 0x90 && linear - 189000 + 0x10000 <= 0x10FFFF) return {static_cast<char32_t>(linear - 189000 + 0x10000), 4};
    return {};
  }

 private:
  static std::size_t TwoIndex(unsigned b1, unsigned b2) { return (b1 - 0x81) * 191 + (b2 - 0x40); }
  static long FourIndex(unsigned b1, unsigned b2, unsigned b3, unsigned b4) {
    return ((static_cast<long>(b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
  }

  // The code point of bytes that iconv reads as exactly one character, 0
  // otherwise.
  static char32_t Ask(iconv_t cd, const unsigned char* code, std::size_t length) {
    std::array<char, 4> in{};
    std::memcpy(in.data(), code, length);
    std::array<unsigned char, 8> out{};
    char* inp = in.data();
    char* outp = reinterpret_cast<char*>(out.data());
    std::size_t inleft = length;
    std::size_t outleft = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<std::size_t>(-1) || inleft != 0 || outleft != 4) return 0;
    return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
  }

  Gb18030() : single_{}, two_(126 * 191, 0), four_(4 * 10 * 126 * 10, 0) {
    iconv_t cd = iconv_open("UTF-32LE", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
      const unsigned char code[1] = {static_cast<unsigned char>(b)};
      single_[b] = Ask(cd, code, 1);
    }
    for (unsigned b1 = 0x81; b1 <= 0xFE; ++b1) {
      for (unsigned b2 = 0x40; b2 <= 0xFE; ++b2) {
        if (b2 == 0x7F) continue;
        const unsigned char code[2] = {static_cast<unsigned char>(b1), static_cast<unsigned char>(b2)};
        two_[TwoIndex(b1, b2)] = Ask(cd, code, 2);
      }
    }
    for (unsigned b1 = 0x81; b1 <= 0x84; ++b1) {
      for (unsigned b2 = 0x30; b2 <= 0x39; ++b2) {
        for (unsigned b3 = 0x81; b3 <= 0xFE; ++b3) {
          for (unsigned b4 = 0x30; b4 <= 0x39; ++b4) {
            const unsigned char code[4] = {static_cast<unsigned char>(b1), static_cast<unsigned char>(b2),
                                           static_cast<unsigned char>(b3), static_cast<unsigned char>(b4)};
            four_[static_cast<std::size_t>(FourIndex(b1, b2, b3, b4))] = Ask(cd, code, 4);
          }
        }
      }
    }
    iconv_close(cd);
  }

  std::array<char32_t, 256> single_;
  std::vector<char32_t> two_;
  std::vector<char32_t> four_;  // the four-byte codes 81 30 81 30 .. 84 39 FE 39
};

struct Gb18030Reading {
  static constexpr bool kUtf8 = false;
  const Gb18030& tables = Gb18030::Get();
  Decoded operator()(std::string_view bytes, std::size_t pos) const { return tables.Next(bytes, pos); }
};

// How ordinary a character is in a Chinese data file, given its
// neighbours: common hanzi, Chinese and full-width punctuation score high,
// the unit and number signs ° ² ³ µ ± · × high beside a Latin letter or
// digit, rare hanzi low, hanzi outside GB2312 and other scripts below zero,
// a byte that does not decode far below. In a UTF-8 reading, a character of
// three or more bytes that is Chinese scores more: random bytes seldom form
// such sequences, so each one is evidence of UTF-8.
int CharacterScore(char32_t c, char32_t before, char32_t after, char32_t after2, bool utf8,
                   const std::array<std::uint8_t, 0x10000>& rows) {
  if (c < 0x80) return 0;
  if (c == kInvalid || c == 0xFFFD) return -10;
  const int long_sequence = utf8 && c >= 0x800 ? 4 : 0;
  if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)) return 1 + long_sequence;  // full-width letters
  if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF)) return 2 + long_sequence;
  if (c == U'°' || c == U'²' || c == U'³' || c == U'µ' || c == U'±' || c == U'·' || c == U'×') {
    return IsAsciiAlnum(before) || IsAsciiAlnum(after) ? 4 : 1;
  }
  // Latin-1 signs and letters and Greek letters, read as UTF-8, right next
  // to an ASCII letter, digit or unit sign: μg/L, α1, x/°, é in a word. Not
  // beside a separator or a bracket: a lone é between separators is the
  // GBK 茅 of the same bytes.
  if (utf8 && ((c >= 0xA0 && c <= 0xFF) || (c >= 0x370 && c <= 0x3FF))) {
    const auto unit_like = [](char32_t n) { return IsAsciiAlnum(n) || n == '/' || n == '.' || n == '+' || n == '-' || n == '%'; };
    if (unit_like(before) || unit_like(after)) return 4;
  }
  const std::uint8_t row = c < 0x10000 ? rows[c] : 0;
  if (c >= 0x4E00 && c <= 0x9FFF) {
    // Read as UTF-8, a hanzi glued to one lone ASCII letter is what a GBK
    // code with a letter for its second byte looks like (鏈結 is E6 9C BD
    // 59: 朽 and Y); a word of letters after a hanzi is ordinary.
    const int glued = utf8 && IsAsciiLetter(after) && !IsAsciiAlnum(after2) ? kGluedLetter : 0;
    if (row == 0) return -1 + long_sequence - glued;
    return (row >= 0xB0 && row <= 0xD7 ? 3 : 1) + long_sequence - glued;
  }
  if (row != 0 && row < 0xB0) return 1 + long_sequence;
  return -3;
}

// The sum of the character scores of a reading, read straight from the
// bytes.
template <typename Reading>
long Plausibility(std::string_view bytes, const Reading& next) {
  const auto& rows = Gb2312Rows();
  const auto at = [&](std::size_t pos) { return pos < bytes.size() ? next(bytes, pos) : Decoded{0, 0}; };
  long score = 0;
  char32_t before = 0;
  std::size_t pos = 0;
  Decoded current = at(0);
  Decoded after = at(current.length);
  while (pos < bytes.size()) {
    const std::size_t after_pos = pos + current.length;
    const Decoded after2 = after_pos < bytes.size() ? at(after_pos + after.length) : Decoded{0, 0};
    if (current.cp >= 0x80) score += CharacterScore(current.cp, before, after.cp, after2.cp, Reading::kUtf8, rows);
    before = current.cp;
    pos = after_pos;
    current = after;
    after = after2;
  }
  return score;
}

// A reading into out (Finish is the caller's); each run of bytes that do not
// decode becomes one U+FFFD.
template <typename Reading>
void DecodeWith(std::string_view bytes, const Reading& next, Output& out) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[pos]);
    if (b < 0x80) {
      if (b == '\r' || b == '\n') {
        out.Ascii(static_cast<char>(b));
        ++pos;
        continue;
      }
      std::size_t end = pos + 1;
      while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80 && bytes[end] != '\r' &&
             bytes[end] != '\n') {
        ++end;
      }
      out.PlainAscii(bytes.substr(pos, end - pos));
      pos = end;
      continue;
    }
    const Decoded d = next(bytes, pos);
    if (d.cp == kInvalid) {
      out.Invalid();
    } else {
      out.Char(d.cp);
    }
    pos += d.length;
  }
}

// UTF-16 (little or big endian) into out, straight from its code units: a
// surrogate pair is one character, a lone surrogate or a last odd byte
// becomes U+FFFD.
void DecodeUtf16(std::string_view bytes, bool little_endian, Output& out) {
  const auto unit = [&](std::size_t i) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    return little_endian ? static_cast<char32_t>(b0 | b1 << 8) : static_cast<char32_t>(b0 << 8 | b1);
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char32_t u = unit(i);
    if (u < 0xD800 || u > 0xDFFF) {
      out.Char(u);
    } else if (u <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      out.Char(0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00));
      i += 2;
    } else {
      out.Char(0xFFFD);
    }
  }
  if (i < bytes.size()) out.Char(0xFFFD);
}

// The bytes that are CR or LF, and those above 0x7F, eight at a time.
void CountLineEndsAndHighBytes(std::string_view bytes, std::size_t& line_ends, std::size_t& high) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  // The high bit of each byte that is zero, exactly (no carries between bytes).
  const auto zero_bytes = [](std::uint64_t w) { return ~(((w & ~kHigh) + ~kHigh) | w) & kHigh; };
  // The number of high bits set in a mask of byte high bits: the bits moved to
  // the bytes' low ends and added up by one multiplication (no popcount
  // instruction is assumed).
  const auto count = [](std::uint64_t mask) { return static_cast<std::size_t>(((mask >> 7) * kOnes) >> 56); };
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, bytes.data() + i, 8);
    high += count(w & kHigh);
    line_ends += count(zero_bytes(w ^ (kOnes * '\r')) | zero_bytes(w ^ (kOnes * '\n')));
  }
  for (; i < bytes.size(); ++i) {
    line_ends += static_cast<std::size_t>(bytes[i] == '\r' || bytes[i] == '\n');
    high += static_cast<std::size_t>(static_cast<unsigned char>(bytes[i]) >= 0x80);
  }
}

// True when the UTF-8 reading is the more plausible; GB18030 wins a tie. A
// big file is weighed in both readings at once, on two threads. Only the
// start of the file up to its 4 Mi-th byte above 0x7F is weighed: some two
// million characters decide beyond doubt, and a file that is mostly such
// bytes (a huge line of text, random bytes) then costs no more to weigh
// than a data file of that size.
bool Utf8IsMorePlausible(std::string_view bytes) {
  constexpr std::size_t kHighBytesWeighed = 4U << 20;
  std::size_t high = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    high += static_cast<std::size_t>(static_cast<unsigned char>(bytes[i]) >= 0x80);
    if (high == kHighBytesWeighed) {
      bytes = bytes.substr(0, i + 1);
      break;
    }
  }
  constexpr std::size_t kWorthAThread = 1 << 20;
  if (bytes.size() >= kWorthAThread) {
    try {
      auto gb18030 = std::async(std::launch::async, [bytes] { return Plausibility(bytes, Gb18030Reading{}); });
      const long utf8 = Plausibility(bytes, Utf8Reading{});
      return utf8 > gb18030.get();
    } catch (const std::system_error&) {  // no thread to be had: one after the other
    }
  }
  return Plausibility(bytes, Utf8Reading{}) > Plausibility(bytes, Gb18030Reading{});
}

std::string Decode(std::string_view bytes, bool crlf) {
  // Room for the text as it usually comes out: a lone CR or LF grows by a
  // byte, a two-byte GB18030 character by one (half of it, so a byte above
  // 0x7F is given one more); the string grows further only for what is
  // rare (undecodable bytes between ASCII ones).
  std::size_t line_ends = 0;
  std::size_t high = 0;
  CountLineEndsAndHighBytes(bytes, line_ends, high);
  std::string out;
  out.reserve(bytes.size() + (crlf ? line_ends : 0) + high + 2);
  Output sink(out, crlf);
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    DecodeWith(bytes.substr(3), Utf8Reading{}, sink);
  } else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    DecodeUtf16(bytes.substr(2), bytes[0] == '\xFF', sink);
  } else if (high == 0) {
    DecodeWith(bytes, Utf8Reading{}, sink);
  } else if (Utf8IsMorePlausible(bytes)) {
    DecodeWith(bytes, Utf8Reading{}, sink);
  } else {
    DecodeWith(bytes, Gb18030Reading{}, sink);
  }
  sink.Finish();
  return out;
}

// Reads a descriptor to its end, appending to bytes; false with a reason
// (and the bytes emptied) on a read error, past kMaxTextFileBytes, or when
// memory runs out.
bool ReadToEnd(int fd, std::string& bytes, std::string& error) {
  try {
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = "读取文件时出错";
        break;
      }
      if (n == 0) return true;
      bytes.append(buf, static_cast<std::size_t>(n));
      if (bytes.size() > static_cast<std::size_t>(kMaxTextFileBytes)) {
        error = "文件太大";
        break;
      }
    }
  } catch (const std::exception&) {  // memory exhausted
    error = "读取文件时出错";
  }
  bytes.clear();
  return false;
}

}  // namespace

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
      ok = ReadToEnd(fd, bytes, error);  // "文件太大" when it grew while being read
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

bool IsPipe(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool ReadPipeBytes(const std::string& path, std::string& bytes, std::string& error) {
  bytes.clear();
  const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = "文件无法打开";
    return false;
  }
  const bool ok = ReadToEnd(fd, bytes, error);
  if (fd != STDIN_FILENO) ::close(fd);
  return ok;
}

namespace {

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

// A file-size limit ends a write with an error (EFBIG) rather than the
// program: the save then cleans up as after any other failed write.
void IgnoreFileSizeSignal() {
  static const bool ignored = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  static_cast<void>(ignored);
}


// The start of the names of saves' temporary files, followed by the saving
// process's id, a "-" and eight random characters.
constexpr std::string_view kSavePrefix = ".chengheng-save-";

// The process id that a save's temporary file carries in its name, 0 for
// any other name.
pid_t SavePid(std::string_view name) {
  if (!name.starts_with(kSavePrefix)) return 0;
  name.remove_prefix(kSavePrefix.size());
  long pid = 0;
  std::size_t digits = 0;
  while (digits < name.size() && digits < 10 && name[digits] >= '0' && name[digits] <= '9') {
    pid = pid * 10 + (name[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits == name.size() || name[digits] != '-' || pid > std::numeric_limits<pid_t>::max()) return 0;
  return static_cast<pid_t>(pid);
}

// A fresh name for this process's temporary file.
std::string TemporaryName() {
  static std::atomic<std::uint64_t> count{0};
  std::uint64_t random = 0;
  if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    random = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  random ^= (count++ + 1) * 0x9E3779B97F4A7C15ULL;
  std::string name(kSavePrefix);
  name += std::to_string(::getpid());
  name += '-';
  for (int i = 0; i < 8; ++i, random /= 36) name += "abcdefghijklmnopqrstuvwxyz0123456789"[random % 36];
  return name;
}

// Removes the temporary files that saves of processes no longer running
// left in the folder (killed between creating and renaming them): they would
// otherwise stay for good and, on a nearly full disk, take the room every
// later save needs. Files of running processes, and every other name, stay.
void RemoveStaleSaves(int folder) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t pid = SavePid(entry->d_name);
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(folder, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

// True when the current user is in the group, as its own or as a
// supplementary group.
bool InGroup(gid_t group) {
  if (::getegid() == group) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// True when the file's mode bits give the current user no write permission:
// the owner's bit when the user owns it, any write bit for root (who may
// write whatever some class may), else the group's or the others' bit.
// Judged by the bits and not by access(2), which lets root write anything:
// a file made read-only is refused to root as well.
bool ModeForbidsWriting(const struct stat& st) {
  const uid_t user = ::geteuid();
  if (user == st.st_uid) return (st.st_mode & S_IWUSR) == 0;
  if (user == 0) return (st.st_mode & 0222) == 0;
  if (InGroup(st.st_gid)) return (st.st_mode & S_IWGRP) == 0;
  return (st.st_mode & S_IWOTH) == 0;
}

// Closes a descriptor at the end of its scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// The new bytes of a save on their way into the folder: a file without a
// name (O_TMPFILE), which a kill leaves nowhere, given a name carrying the
// process id only just before it is renamed over the target. Where the file
// system has no such files, the named file is made at once. Either name is
// removed on every failure, and a later save removes what a kill left.
class TemporaryFile {
 public:
  explicit TemporaryFile(int folder) : folder_(folder) {}
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates the file; false with errno set.
  bool Create() {
    fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) return true;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    for (int tries = 0; tries < 100; ++tries) {
      const std::string name = TemporaryName();
      fd_ = ::openat(folder_, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd_ >= 0) {
        name_ = name;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  // Writes the bytes, gives the file its mode, flushes it to the disk,
  // gives it its name (unless it has one) and closes it; false with errno
  // set.
  bool Finish(std::string_view bytes, mode_t mode) {
    if (!WriteAll(fd_, bytes) || ::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) return false;
    if (name_.empty() && !Link()) return false;
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

  // Renames the file over `target` (a name in the folder); false with errno
  // set.
  bool RenameTo(const std::string& target) {
    if (::renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0) return false;
    name_.clear();
    return true;
  }

 private:
  // Links the nameless file into the folder under a fresh name: through
  // /proc/self/fd, or, without /proc, by AT_EMPTY_PATH where the kernel
  // permits it.
  bool Link() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int tries = 0; tries < 100; ++tries) {
      const std::string name = TemporaryName();
      int linked = ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW);
      if (linked != 0 && errno == ENOENT) linked = ::linkat(fd_, "", folder_, name.c_str(), AT_EMPTY_PATH);
      if (linked == 0) {
        name_ = name;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  int folder_;
  int fd_ = -1;
  std::string name_;  // the file's name in the folder, while it has one
};

}  // namespace

bool WriteBytesOutput(const std::string& path, std::string_view bytes, std::string& error) {
  IgnoreFileSizeSignal();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
    // A pipe or a device (such as /dev/stdout) takes the bytes as they are.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      error = std::strerror(errno);
      return false;
    }
    const bool written = WriteAll(fd, bytes);
    const int why = errno;
    if (::close(fd) != 0 || !written) {
      error = std::strerror(written ? errno : why);
      return false;
    }
    return true;
  }
  return WriteBytesFile(path, bytes, error);
}

bool WriteTextOutput(const std::string& path, std::string_view text, std::string& error) {
  try {
    return WriteBytesOutput(path, EncodeGb18030(text), error);
  } catch (const std::exception&) {  // memory exhausted: nothing was written
    error = std::strerror(ENOMEM);
    return false;
  }
}

void ConvertAppend(void* descriptor, std::string_view in, std::string& out, std::string_view replacement) {
  const auto cd = static_cast<iconv_t>(descriptor);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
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
}

std::string DecodeTextBytes(std::string_view bytes) { return Decode(bytes, false); }

std::string TextFromBytes(std::string_view bytes) { return Decode(bytes, true); }

std::string EncodeGb18030(std::string_view utf8) { return Convert(utf8, "GB18030", "UTF-8", "?"); }

bool ReadTextFileChecked(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  std::string bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  try {
    text = TextFromBytes(bytes);
    std::string().swap(bytes);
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
    return WriteBytesFile(path, EncodeGb18030(text), error);
  } catch (const std::exception&) {  // memory exhausted: nothing was replaced
    error = std::strerror(ENOMEM);
    return false;
  }
}

bool WriteBytesFile(const std::string& path, std::string_view bytes, std::string& error) {
  IgnoreFileSizeSignal();
  try {
    std::string target;
    if (!ResolveLinks(path, target, error)) return false;
    // Only a regular file is ever replaced: a pipe, a device or a folder of
    // that name stays what it is; nor is a file made read-only.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
      error = S_ISDIR(existing.st_mode) ? "这是一个文件夹，不是文件" : "不是普通文件";
      return false;
    }
    if (exists && ModeForbidsWriting(existing)) {
      error = kReadOnlyFile;
      return false;
    }
    const auto slash = target.find_last_of('/');
    const std::string folder_path = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // The folder is held open, so that every step works in the same folder;
    // one that cannot be read is still written into, without its clean-up
    // and its flush.
    int fd = ::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool listable = fd >= 0;
    if (fd < 0 && errno == EACCES) fd = ::open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int open_error = errno;
    const Descriptor folder(fd);
    const auto refusal = [&error](int why) {
      error = why == EACCES || why == EPERM || why == EROFS ? kFolderRefusesFiles : std::strerror(why);
      return false;
    };
    if (fd < 0) return refusal(open_error);
    if (listable) RemoveStaleSaves(folder.Get());
    // Keep the permissions of the file being replaced, or the usual ones.
    mode_t mode = 0;
    if (exists) {
      mode = existing.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    TemporaryFile file(folder.Get());
    if (!file.Create()) return refusal(errno);
    if (!file.Finish(bytes, mode) || !file.RenameTo(name)) {
      error = std::strerror(errno);
      return false;
    }
    // The rename itself reaches the disk with the folder.
    if (listable && ::fsync(folder.Get()) != 0 && errno != EINVAL) {
      error = std::strerror(errno);
      return false;
    }
    return true;
  } catch (const std::exception&) {  // memory exhausted: nothing was replaced
    error = std::strerror(ENOMEM);
    return false;
  }
}

}  // namespace chengheng
