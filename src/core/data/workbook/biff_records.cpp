/*
 * Reads the record stream of an old binary workbook and decodes its numbers and strings.
 * BiffReader walks the records by their 4-byte headers and hands out views into the stream.
 * ContinuedData reads one record's data and, when it runs out, pulls in the following CONTINUE
 * records through that same reader, moving it past each one used. Strings end as UTF-8: characters
 * of either width are gathered as UTF-16 code units for Utf8OfCodeUnits, and BIFF5/7 byte strings
 * pass through an iconv converter opened for the workbook's code page.
 */
#include "data/workbook/biff_records.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "data/text_file.h"
#include "numeric/display_width.h"

namespace chengheng {
namespace {

// iconv's name of a Windows or Mac code page.
std::string IconvName(int codepage) {
  // Code pages that iconv knows under other names are mapped here; any other number becomes "CP"
  // plus the number, e.g. 936 gives "CP936".
  switch (codepage) {
    case 367: return "ASCII";
    case 10000:
    case 32768: return "MACINTOSH";
    case 32769: return "CP1252";  // the old Windows code page number
    default: return "CP" + std::to_string(codepage);
  }
}

}  // namespace

double BiffDouble(std::string_view data, std::size_t at) {
  // The two little-endian 32-bit halves, the second being the high word, make the 64-bit pattern,
  // and memcpy reads that pattern as a double.
  const std::uint64_t bits = BiffU32(data, at) | static_cast<std::uint64_t>(BiffU32(data, at + 4)) << 32;
  double x = 0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

double RkNumber(std::uint32_t rk) {
  double x = 0;
  // E.g. rk 0x0F: bit 1 is set, so the int32 cast keeps the sign and 15 >> 2 gives 3; bit 0 is
  // set, so the result is 0.03.
  if ((rk & 2) != 0) {
    // An arithmetic shift of the signed 30-bit integer.
    x = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    // The two flag bits are cleared and the 30 bits go to the top of the 64-bit pattern, its low
    // 34 bits zero.
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCU) << 32;
    std::memcpy(&x, &bits, sizeof x);
  }
  return (rk & 1) != 0 ? x / 100 : x;
}

BiffReader::Result BiffReader::Next(BiffRecord& record) {
  // Only an offset exactly at the end is kEnd; an offset past it, or fewer than 4 bytes left for a
  // header, is damage.
  if (offset_ == stream_.size()) return Result::kEnd;
  if (offset_ > stream_.size() || stream_.size() - offset_ < 4) return Result::kDamaged;
  const std::size_t length = BiffU16(stream_, offset_ + 2);
  // Comparing the length against the remaining size, known to be at least 4, catches a record
  // running past the end without any overflowing sum.
  if (stream_.size() - offset_ - 4 < length) return Result::kDamaged;
  record.type = BiffU16(stream_, offset_);
  record.data = stream_.substr(offset_ + 4, length);
  record.offset = offset_;
  offset_ += 4 + length;
  return Result::kRecord;
}

bool BiffReader::NextContinue(std::string_view& data) {
  // A copy looks ahead and is kept only for a CONTINUE record, so a failed look leaves this reader
  // in place and a different or damaged record stays for Next.
  BiffReader peek = *this;
  BiffRecord record;
  if (peek.Next(record) != Result::kRecord || record.type != biff::kContinue) return false;
  *this = peek;
  data = record.data;
  return true;
}

bool ContinuedData::Skip(std::size_t count) {
  // Skipped bytes run on across CONTINUE records with no option byte, and an empty CONTINUE record
  // just loops on to the next one.
  while (count > 0) {
    if (at_ == data_.size()) {
      if (!reader_.NextContinue(data_)) return false;
      at_ = 0;
      continue;
    }
    const std::size_t n = std::min(count, data_.size() - at_);
    at_ += n;
    count -= n;
  }
  return true;
}

bool ContinuedData::U8(std::uint8_t& value) {
  while (at_ == data_.size()) {
    if (!reader_.NextContinue(data_)) return false;
    at_ = 0;
  }
  value = static_cast<std::uint8_t>(data_[at_++]);
  return true;
}

bool ContinuedData::U16(std::uint16_t& value) {
  std::uint8_t low = 0, high = 0;
  if (!U8(low) || !U8(high)) return false;
  // The low byte comes first, as in every BIFF integer.
  value = static_cast<std::uint16_t>(low | high << 8);
  return true;
}

bool ContinuedData::U32(std::uint32_t& value) {
  std::uint16_t low = 0, high = 0;
  if (!U16(low) || !U16(high)) return false;
  value = low | static_cast<std::uint32_t>(high) << 16;
  return true;
}

bool ContinuedData::AtEnd() const {
  if (at_ < data_.size()) return false;
  // The look-ahead runs on a copy, so asking never takes the next record.
  BiffReader peek = reader_;
  std::string_view next;
  return !peek.NextContinue(next);
}

void AppendCodeUnits(std::u16string& units, std::string_view bytes, bool wide) {
  if (wide) {
    // An odd last byte of wide data is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) units += static_cast<char16_t>(BiffU16(bytes, i));
  } else {
    for (const char c : bytes) units += static_cast<char16_t>(static_cast<unsigned char>(c));
  }
}

bool BlankChars(std::string_view bytes, bool wide) {
  const auto blank = [](unsigned int u) { return u == ' ' || u == '\t' || u == '\r' || u == '\n'; };
  if (wide) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      if (!blank(BiffU16(bytes, i))) return false;
    }
  } else {
    for (const char c : bytes) {
      if (!blank(static_cast<unsigned char>(c))) return false;
    }
  }
  return true;
}

std::string Utf8OfCodeUnits(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    // A high surrogate followed by a low one joins into one code point; e.g. D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

CodePageText::CodePageText(int codepage) {
  // When iconv does not know the name, CP1252 is tried; when neither opens, cd_ is null and bytes
  // are later read as Latin-1.
  iconv_t cd = iconv_open("UTF-8", IconvName(codepage).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "CP1252");
  cd_ = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
}

CodePageText::~CodePageText() {
  if (cd_ != nullptr) iconv_close(static_cast<iconv_t>(cd_));
}

std::string CodePageText::operator()(std::string_view bytes) const {
  std::string out;
  if (cd_ == nullptr) {  // no converter at all: Latin-1
    for (const char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
  }
  ConvertAppend(cd_, bytes, out, "\uFFFD");  // an invalid or truncated sequence: one byte as U+FFFD
  return out;
}

}  // namespace chengheng
