#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace chengheng {

// The record layer of the old binary workbooks (BIFF5/7 in a "Book" stream,
// BIFF8 in a "Workbook" stream): records, the CONTINUE records that carry
// long data on, their strings and numbers. Every read is checked against the
// data it reads from; none runs past a record or the stream.

namespace biff {
inline constexpr std::uint16_t kFormula = 0x0006;
inline constexpr std::uint16_t kEof = 0x000A;
inline constexpr std::uint16_t kFilePass = 0x002F;
inline constexpr std::uint16_t kContinue = 0x003C;
inline constexpr std::uint16_t kCodePage = 0x0042;
inline constexpr std::uint16_t kBoundSheet = 0x0085;
inline constexpr std::uint16_t kMulRk = 0x00BD;
inline constexpr std::uint16_t kRString = 0x00D6;
inline constexpr std::uint16_t kSst = 0x00FC;
inline constexpr std::uint16_t kLabelSst = 0x00FD;
inline constexpr std::uint16_t kNumber = 0x0203;
inline constexpr std::uint16_t kLabel = 0x0204;
inline constexpr std::uint16_t kBoolErr = 0x0205;
inline constexpr std::uint16_t kString = 0x0207;
inline constexpr std::uint16_t kRk = 0x027E;
inline constexpr std::uint16_t kBof = 0x0809;
}  // namespace biff

// Little-endian integers and doubles of record data; the caller has checked
// that the bytes are there.
inline std::uint16_t BiffU16(std::string_view data, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1])
                                                                               << 8);
}
inline std::uint32_t BiffU32(std::string_view data, std::size_t at) {
  return BiffU16(data, at) | static_cast<std::uint32_t>(BiffU16(data, at + 2)) << 16;
}
double BiffDouble(std::string_view data, std::size_t at);

// The number of an RK value: the top 30 bits of a double (its low 34 bits
// zero), or with bit 1 set a signed 30-bit integer; with bit 0 set the
// number divided by 100 (one correctly rounded division).
double RkNumber(std::uint32_t rk);

struct BiffRecord {
  std::uint16_t type = 0;
  std::string_view data;
  std::size_t offset = 0;  // of its header in the stream
};

// The records of a stream in order from an offset: a 4-byte header (type and
// length) and the data. A header or data running past the stream's end is
// damage.
class BiffReader {
 public:
  enum class Result { kRecord, kEnd, kDamaged };

  BiffReader(std::string_view stream, std::size_t offset) : stream_(stream), offset_(offset) {}

  // The next record; kEnd exactly at the stream's end.
  Result Next(BiffRecord& record);
  // The data of the next record when that is a whole CONTINUE record, which
  // is then taken; false, taking nothing, otherwise.
  bool NextContinue(std::string_view& data);

 private:
  std::string_view stream_;
  std::size_t offset_;
};

// The data of a record and of the CONTINUE records after it, read as one:
// integers and skipped spans (rich-text runs, phonetic data) run on from
// one record into the next, while a string's characters, when they go on
// in a new record, start it with an option byte whose bit 0 gives their
// width from there (a string begun in 16-bit characters may go on in 8-bit
// ones, and back). The reader passes the CONTINUE records it uses.
class ContinuedData {
 public:
  ContinuedData(std::string_view first, BiffReader& reader) : data_(first), reader_(reader) {}

  bool Skip(std::size_t count);
  bool U8(std::uint8_t& value);
  bool U16(std::uint16_t& value);
  bool U32(std::uint32_t& value);

  // count characters, first in the given width (16-bit when wide), handed to
  // sink(bytes, wide) in runs of one width. False when the data end first
  // or a character is split between records.
  template <class Sink>
  bool Chars(std::size_t count, bool wide, Sink&& sink) {
    while (count > 0) {
      if (at_ == data_.size()) {
        if (!reader_.NextContinue(data_) || data_.empty()) return false;
        wide = (data_[0] & 1) != 0;
        at_ = 1;
        continue;
      }
      const std::size_t width = wide ? 2 : 1;
      const std::size_t fit = (data_.size() - at_) / width;
      if (fit == 0) return false;
      const std::size_t n = fit < count ? fit : count;
      sink(data_.substr(at_, n * width), wide);
      at_ += n * width;
      count -= n;
    }
    return true;
  }

  // Whether this record's data are used up and no CONTINUE record follows.
  bool AtEnd() const;

 private:
  std::string_view data_;
  std::size_t at_ = 0;
  BiffReader& reader_;
};

// Characters of one width as UTF-16 code units: 8-bit characters are the
// low bytes of their code units (Latin-1), 16-bit ones little-endian.
void AppendCodeUnits(std::u16string& units, std::string_view bytes, bool wide);
// Whether characters of one width are all blanks (space, TAB, CR, LF), as
// the cell rules count an empty value.
bool BlankChars(std::string_view bytes, bool wide);
// UTF-16 code units as UTF-8; a surrogate without its partner becomes
// U+FFFD.
std::string Utf8OfCodeUnits(std::u16string_view units);

// The byte strings of a BIFF5/7 workbook in its code page (the CODEPAGE
// record's number: 936 GBK, 1252, 10000 or 32768 Mac Roman, ...) as UTF-8,
// through iconv; an unknown code page is read as 1252, and a byte that does
// not convert becomes U+FFFD.
class CodePageText {
 public:
  explicit CodePageText(int codepage);
  ~CodePageText();
  CodePageText(const CodePageText&) = delete;
  CodePageText& operator=(const CodePageText&) = delete;

  std::string operator()(std::string_view bytes) const;

 private:
  void* cd_;  // iconv_t
};

}  // namespace chengheng
