#include "data/workbook/xls_reader.h"

#include <fcntl.h>
#include <freexl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "data/workbook/sheet_builder.h"

namespace chengheng {
namespace {


// A FreeXL date, date-time or time text ("2024-01-15", "2024-01-15 08:30:00",
// "08:30:00") as its serial day number.
double SerialDayOfText(const char* text) {
  int y = 1899, mo = 12, d = 30, h = 0, mi = 0;
  double s = 0;
  if (std::sscanf(text, "%d-%d-%d %d:%d:%lf", &y, &mo, &d, &h, &mi, &s) < 3) {
    y = 1899, mo = 12, d = 30;
    std::sscanf(text, "%d:%d:%lf", &h, &mi, &s);
  }
  return SerialDay(y, mo, d, h, mi, s);
}

// A file of its own for FreeXL, which reads only by name: the bytes in the
// temporary folder, removed when done.
class TemporaryCopy {
 public:
  explicit TemporaryCopy(std::string_view bytes) {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/chengheng-xls-XXXXXX";
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    const int fd = ::mkstemp(buf.data());
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    ::close(fd);
    path_.assign(buf.data());
    if (done != bytes.size()) {
      ::unlink(path_.c_str());
      path_.clear();
    }
  }
  ~TemporaryCopy() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class FreeXlHandle {
 public:
  ~FreeXlHandle() {
    if (handle != nullptr) freexl_close(handle);
  }
  const void* handle = nullptr;
};

}  // namespace

bool LoadXls(std::string_view bytes, std::string_view choice, SheetTable& table, std::string& error) {
  const TemporaryCopy copy(bytes);
  if (copy.Path().empty()) {
    error = "读取文件时出错";
    return false;
  }
  FreeXlHandle xls;
  const int opened = freexl_open(copy.Path().c_str(), &xls.handle);
  if (opened == FREEXL_INSUFFICIENT_MEMORY) {
    error = "读取文件时出错";
    return false;
  }
  unsigned int info = 0;
  if (opened == FREEXL_OK && freexl_get_info(xls.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
      info == FREEXL_BIFF_OBFUSCATED) {
    error = kWorkbookEncrypted;
    return false;
  }
  if (opened != FREEXL_OK) {
    // An encrypted xlsx is a compound file too, holding the encrypted
    // package instead of a workbook.
    const std::u16string_view mark = u"EncryptedPackage";
    const std::string_view mark_bytes(reinterpret_cast<const char*>(mark.data()), mark.size() * 2);
    error = bytes.find(mark_bytes) != std::string_view::npos ? kWorkbookEncrypted : kWorkbookDamaged;
    return false;
  }
  unsigned int count = 0;
  if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0) {
    error = kWorkbookDamaged;
    return false;
  }
  std::vector<std::string> names;
  const SheetChoice sheet_choice(choice);
  int by_name = -1;
  int by_number = -1;
  for (unsigned int i = 0; i < count && i < 65535; ++i) {
    const char* name = nullptr;
    names.emplace_back(freexl_get_worksheet_name(xls.handle, static_cast<unsigned short>(i), &name) == FREEXL_OK &&
                               name != nullptr
                           ? name
                           : "");
    if (by_name < 0 && sheet_choice.ByName(names.back())) by_name = static_cast<int>(i);
    if (sheet_choice.ByNumber(i)) by_number = static_cast<int>(i);
  }
  const int chosen = by_name >= 0 ? by_name : by_number;
  if (chosen < 0) {
    error = NoSuchSheet(choice, names);
    return false;
  }
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (freexl_select_active_worksheet(xls.handle, static_cast<unsigned short>(chosen)) != FREEXL_OK ||
      freexl_worksheet_dimensions(xls.handle, &rows, &columns) != FREEXL_OK) {
    error = kWorkbookDamaged;
    return false;
  }
  SheetBuilder builder(table);
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue v{};
      if (freexl_get_cell_value(xls.handle, r, c, &v) != FREEXL_OK) continue;
      switch (v.type) {
        case FREEXL_CELL_INT: builder.PutNumber(r, c, v.value.int_value); break;
        case FREEXL_CELL_DOUBLE: builder.PutNumber(r, c, v.value.double_value); break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
          if (v.value.text_value != nullptr) builder.Put(r, c, v.value.text_value);
          break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          if (v.value.text_value != nullptr) builder.PutNumber(r, c, SerialDayOfText(v.value.text_value));
          break;
        default: break;
      }
    }
  }
  table.sheet = chosen;
  table.sheet_names = std::move(names);
  return true;
}

bool IsCompoundFile(std::string_view bytes) {
  return bytes.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

}  // namespace chengheng
