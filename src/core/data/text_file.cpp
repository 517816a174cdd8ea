#include "data/text_file.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "numeric/display_width.h"

namespace chengheng {
namespace {

bool IsValidUtf8(std::string_view s, bool& has_non_ascii) {
  has_non_ascii = false;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    has_non_ascii = true;
    int len = 0;
    char32_t cp = 0;
    if ((b & 0xE0) == 0xC0) {
      len = 2;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4;
      cp = b & 0x07;
    } else {
      return false;
    }
    if (i + static_cast<std::size_t>(len) > s.size()) return false;
    for (int k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(len);
  }
  return true;
}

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

}  // namespace

std::string DecodeTextBytes(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
    bool non_ascii = false;
    if (IsValidUtf8(bytes, non_ascii)) return std::string(bytes);
    return Convert(bytes, "UTF-8", "UTF-8", "\uFFFD");
  }
  bool non_ascii = false;
  if (IsValidUtf8(bytes, non_ascii)) return std::string(bytes);
  return Convert(bytes, "UTF-8", "GB18030", "\uFFFD");
}

std::string TextFromBytes(std::string_view bytes) { return ToCrLfLines(DecodeTextBytes(bytes)); }

std::string EncodeGb18030(std::string_view utf8) { return Convert(utf8, "GB18030", "UTF-8", "?"); }

bool ReadTextFileChecked(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = "文件不存在";
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "这是一个文件夹，不是文件";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "文件无法打开";
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    error = "读取文件时出错";
    return false;
  }
  text = TextFromBytes(ss.str());
  return true;
}

std::string ReadTextFile(const std::string& path) {
  std::string text;
  std::string error;
  ReadTextFileChecked(path, text, error);
  return text;
}

bool WriteTextFile(const std::string& path, std::string_view text, std::string& error) {
  const std::string bytes = EncodeGb18030(text);
  const auto slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string tmp = dir + "/.chengheng-save-XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  tmp.assign(name.data());
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  // Keep the permissions of the file being replaced, or the usual ones.
  struct stat st {};
  mode_t mode = 0;
  if (::stat(path.c_str(), &st) == 0) {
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
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    error = std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace chengheng
