#include "data/workbook/xls_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/workbook/biff_records.h"
#include "data/workbook/compound_file.h"
#include "data/workbook/sheet_builder.h"

namespace chengheng {
namespace {

using Result = BiffReader::Result;

enum class Outcome { kOk, kDamaged, kEncrypted, kTooLarge };

const char* OutcomeMessage(Outcome outcome) {
  switch (outcome) {
    case Outcome::kEncrypted: return kWorkbookEncrypted;
    case Outcome::kTooLarge: return kWorkbookTooLarge;
    default: return kWorkbookDamaged;
  }
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Reads the shared-string table (an SST record at offset and its CONTINUE
// records) string by string: for each, visit(index, data, count, wide) takes
// its count characters from data (ContinuedData::Chars) and says whether
// they were there. Rich-text runs and phonetic data are skipped. A table
// that holds fewer strings than it declares ends where its data end. False
// when a string runs past the data.
template <class Visit>
bool ReadSharedStrings(std::string_view stream, std::size_t offset, Visit&& visit) {
  BiffReader reader(stream, offset);
  BiffRecord sst;
  if (reader.Next(sst) != Result::kRecord) return false;
  ContinuedData in(sst.data, reader);
  std::uint32_t total = 0, unique = 0;
  if (!in.U32(total) || !in.U32(unique)) return false;
  for (std::uint32_t i = 0; i < unique && !in.AtEnd(); ++i) {
    std::uint16_t chars = 0, runs = 0;
    std::uint8_t options = 0;
    std::uint32_t phonetic = 0;
    if (!in.U16(chars) || !in.U8(options)) return false;
    if ((options & 0x08) != 0 && !in.U16(runs)) return false;
    if ((options & 0x04) != 0 && !in.U32(phonetic)) return false;
    if (!visit(i, in, chars, (options & 0x01) != 0)) return false;
    if (!in.Skip(4U * runs) || !in.Skip(phonetic)) return false;
  }
  return true;
}

// The workbook stream of one .xls file: its globals (code page, sheets,
// shared strings) and the cells of a chosen sheet.
class XlsWorkbook {
 public:
  explicit XlsWorkbook(std::string_view stream) : stream_(stream) {}

  // The globals substream at the stream's start, to its EOF record; every
  // sheet's substream must start with a BOF record.
  Outcome ReadGlobals();

  std::vector<std::string>& Names() { return names_; }

  // The cells of sheet index, to its EOF record (the substreams of charts
  // inside it passed over), into builder.
  Outcome ReadSheet(std::size_t index, SheetBuilder& builder);

 private:
  struct Sheet {
    std::uint32_t offset;
    std::string_view name;  // as stored: BIFF8 characters, or code page bytes
    bool wide;
  };

  // A string inside one record at data[at]: BIFF8 a 2-byte count, an option
  // byte and the characters; BIFF5/7 a 2-byte count and bytes in the code
  // page. False when it runs past the data.
  bool RecordString(std::string_view data, std::size_t at, std::string& text) const;
  // A formula's string result, from a STRING record and its CONTINUE
  // records.
  bool FormulaString(const BiffRecord& record, BiffReader& reader, std::string& text) const;
  std::string Decode(std::string_view chars, bool wide) const;

  Outcome Cell(const BiffRecord& record, BiffReader& reader);
  Outcome PutText(long row, long col, const std::string& text);
  Outcome PutNumber(long row, long col, double value);
  Outcome PutSharedStrings();

  std::string_view stream_;
  bool biff8_ = true;
  int codepage_ = 1252;
  std::unique_ptr<CodePageText> code_page_;  // BIFF5/7: its byte strings as UTF-8
  std::vector<Sheet> sheets_;
  std::vector<std::string> names_;
  bool has_sst_ = false;
  std::size_t sst_offset_ = 0;
  std::vector<bool> sst_blank_;  // by index: whether the string is blank

  // While a sheet is read.
  SheetBuilder* builder_ = nullptr;
  // The shared string (index + 1) of each cell of the block, put once the
  // texts the block uses are read; 0 for none.
  std::vector<std::uint32_t> sst_cells_;
  bool string_pending_ = false;  // a formula whose string result comes next
  long pending_row_ = 0;
  long pending_col_ = 0;
};

std::string XlsWorkbook::Decode(std::string_view chars, bool wide) const {
  std::u16string units;
  AppendCodeUnits(units, chars, wide);
  return Utf8OfCodeUnits(units);
}

bool XlsWorkbook::RecordString(std::string_view data, std::size_t at, std::string& text) const {
  if (data.size() < at || data.size() - at < 2) return false;
  const std::size_t count = BiffU16(data, at);
  if (!biff8_) {
    if (data.size() - at - 2 < count) return false;
    text = (*code_page_)(data.substr(at + 2, count));
    return true;
  }
  if (data.size() - at < 3) return false;
  const bool wide = (data[at + 2] & 1) != 0;
  const std::size_t bytes = count * (wide ? 2 : 1);
  if (data.size() - at - 3 < bytes) return false;
  text = Decode(data.substr(at + 3, bytes), wide);
  return true;
}

bool XlsWorkbook::FormulaString(const BiffRecord& record, BiffReader& reader, std::string& text) const {
  if (!biff8_) return RecordString(record.data, 0, text);
  // As the format has it: a string that goes on in a CONTINUE record goes
  // on with an option byte there, each record holding whole characters.
  {
    BiffReader after = reader;
    ContinuedData in(record.data, after);
    std::uint16_t count = 0;
    std::uint8_t options = 0;
    std::u16string units;
    if (in.U16(count) && in.U8(options) &&
        in.Chars(count, (options & 1) != 0,
                 [&units](std::string_view chars, bool wide) { AppendCodeUnits(units, chars, wide); }) &&
        in.AtEnd()) {
      reader = after;
      text = Utf8OfCodeUnits(units);
      return true;
    }
  }
  // Some writers cut a long string's bytes where the record is full, inside
  // a character too, and go on without an option byte: the records' data
  // joined are then the string exactly.
  std::string joined(record.data);
  BiffReader after = reader;
  bool continued = false;
  for (std::string_view more; after.NextContinue(more);) {
    joined.append(more);
    continued = true;
    if (joined.size() > 3 + 2 * 65535) return false;
  }
  if (!RecordString(joined, 0, text)) return false;
  const std::size_t width = (joined[2] & 1) != 0 ? 2 : 1;
  if (continued && joined.size() != 3 + BiffU16(joined, 0) * width) return false;
  reader = after;
  return true;
}

Outcome XlsWorkbook::ReadGlobals() {
  BiffReader reader(stream_, 0);
  BiffRecord record;
  if (reader.Next(record) != Result::kRecord || record.type != biff::kBof || record.data.size() < 4 ||
      BiffU16(record.data, 2) != 0x0005) {
    return Outcome::kDamaged;
  }
  biff8_ = BiffU16(record.data, 0) >= 0x0600;
  for (;;) {
    if (reader.Next(record) != Result::kRecord) return Outcome::kDamaged;  // no EOF
    const std::string_view d = record.data;
    if (record.type == biff::kEof) break;
    switch (record.type) {
      case biff::kFilePass: return Outcome::kEncrypted;
      case biff::kBof: return Outcome::kDamaged;  // a substream inside the globals
      case biff::kCodePage:
        if (d.size() < 2) return Outcome::kDamaged;
        codepage_ = BiffU16(d, 0);
        break;
      case biff::kBoundSheet: {
        if (d.size() < 7) return Outcome::kDamaged;
        const std::size_t count = static_cast<unsigned char>(d[6]);
        Sheet sheet{BiffU32(d, 0), {}, false};
        if (biff8_) {
          if (d.size() < 8) return Outcome::kDamaged;
          sheet.wide = (d[7] & 1) != 0;
          if (d.size() - 8 < count * (sheet.wide ? 2 : 1)) return Outcome::kDamaged;
          sheet.name = d.substr(8, count * (sheet.wide ? 2 : 1));
        } else {
          if (d.size() - 7 < count) return Outcome::kDamaged;
          sheet.name = d.substr(7, count);
        }
        sheets_.push_back(sheet);
        break;
      }
      case biff::kSst: {
        if (!biff8_ || has_sst_) break;
        has_sst_ = true;
        sst_offset_ = record.offset;
        const auto blank = [this](std::uint32_t, ContinuedData& in, std::size_t chars, bool wide) {
          bool all_blank = true;
          if (!in.Chars(chars, wide,
                        [&all_blank](std::string_view c, bool w) { all_blank = all_blank && BlankChars(c, w); })) {
            return false;
          }
          sst_blank_.push_back(all_blank);
          return true;
        };
        if (!ReadSharedStrings(stream_, sst_offset_, blank)) return Outcome::kDamaged;
        break;
      }
      default: break;
    }
  }
  if (sheets_.empty()) return Outcome::kDamaged;
  // The names are decoded once the code page is known, wherever its record
  // stands.
  code_page_ = std::make_unique<CodePageText>(codepage_);
  for (const Sheet& sheet : sheets_) {
    BiffReader at(stream_, sheet.offset);
    BiffRecord bof;
    if (sheet.offset >= stream_.size() || at.Next(bof) != Result::kRecord || bof.type != biff::kBof ||
        bof.data.size() < 4) {
      return Outcome::kDamaged;
    }
    names_.push_back(biff8_ ? Decode(sheet.name, sheet.wide) : (*code_page_)(sheet.name));
  }
  return Outcome::kOk;
}

Outcome XlsWorkbook::PutText(long row, long col, const std::string& text) {
  if (SheetBuilder::InBlock(row, col) && !IsBlank(text)) {
    sst_cells_[static_cast<std::size_t>(row * kSheetColumnsLoaded + col)] = 0;
  }
  builder_->Put(row, col, text);
  return builder_->TooLarge() ? Outcome::kTooLarge : Outcome::kOk;
}

Outcome XlsWorkbook::PutNumber(long row, long col, double value) {
  // No writer stores an infinity or a NaN as a cell's number.
  if (!std::isfinite(value)) return Outcome::kDamaged;
  if (SheetBuilder::InBlock(row, col)) sst_cells_[static_cast<std::size_t>(row * kSheetColumnsLoaded + col)] = 0;
  builder_->PutNumber(row, col, value);
  return Outcome::kOk;
}

Outcome XlsWorkbook::Cell(const BiffRecord& record, BiffReader& reader) {
  const std::string_view d = record.data;
  if (record.type == biff::kString) {
    if (!string_pending_) return Outcome::kOk;  // a result whose formula is not ours to read
    std::string text;
    if (!FormulaString(record, reader, text)) return Outcome::kDamaged;
    string_pending_ = false;
    return PutText(pending_row_, pending_col_, text);
  }
  // Each cell record starts with its row and column (and its format).
  const long row = d.size() >= 4 ? BiffU16(d, 0) : 0;
  const long col = d.size() >= 4 ? BiffU16(d, 2) : 0;
  switch (record.type) {
    case biff::kNumber:
      if (d.size() < 14) return Outcome::kDamaged;
      return PutNumber(row, col, BiffDouble(d, 6));
    case biff::kRk:
      if (d.size() < 10) return Outcome::kDamaged;
      return PutNumber(row, col, RkNumber(BiffU32(d, 6)));
    case biff::kMulRk: {
      // Row, first column, 6 bytes a cell (format, RK value), last column.
      if (d.size() < 12 || (d.size() - 6) % 6 != 0) return Outcome::kDamaged;
      const std::size_t cells = (d.size() - 6) / 6;
      if (BiffU16(d, d.size() - 2) != col + static_cast<long>(cells) - 1) return Outcome::kDamaged;
      for (std::size_t k = 0; k < cells; ++k) {
        const Outcome put = PutNumber(row, col + static_cast<long>(k), RkNumber(BiffU32(d, 4 + 6 * k + 2)));
        if (put != Outcome::kOk) return put;
      }
      return Outcome::kOk;
    }
    case biff::kBoolErr:
      if (d.size() < 8) return Outcome::kDamaged;
      return PutText(row, col,
                     d[7] == 0 ? BooleanCellText(d[6] != 0) : ErrorCellText(static_cast<unsigned char>(d[6])));
    case biff::kLabel:
    case biff::kRString: {
      std::string text;
      if (d.size() < 6 || !RecordString(d, 6, text)) return Outcome::kDamaged;
      return PutText(row, col, text);
    }
    case biff::kLabelSst: {
      if (d.size() < 10) return Outcome::kDamaged;
      const std::uint32_t index = BiffU32(d, 6);
      if (!has_sst_ || index >= sst_blank_.size()) return Outcome::kDamaged;
      if (sst_blank_[index]) return Outcome::kOk;
      builder_->Extend(row, col);
      if (SheetBuilder::InBlock(row, col)) {
        sst_cells_[static_cast<std::size_t>(row * kSheetColumnsLoaded + col)] = index + 1;
      }
      return Outcome::kOk;
    }
    case biff::kFormula: {
      // Cell (6 bytes), result (8), options (2), reserved (4), the formula's
      // length (2) and its tokens.
      if (d.size() < 22 || d.size() - 22 < BiffU16(d, 20)) return Outcome::kDamaged;
      string_pending_ = false;
      if (BiffU16(d, 12) != 0xFFFF) return PutNumber(row, col, BiffDouble(d, 6));
      // Not a number: the first byte says what the result is.
      switch (d[6]) {
        case 0:  // a string, in the STRING record that follows
          string_pending_ = true;
          pending_row_ = row;
          pending_col_ = col;
          return Outcome::kOk;
        case 1: return PutText(row, col, BooleanCellText(d[8] != 0));
        case 2: return PutText(row, col, ErrorCellText(static_cast<unsigned char>(d[8])));
        case 3: return Outcome::kOk;  // an empty string
        default: return Outcome::kDamaged;
      }
    }
    default: return Outcome::kOk;
  }
}

Outcome XlsWorkbook::PutSharedStrings() {
  std::vector<std::uint32_t> wanted;
  for (const std::uint32_t cell : sst_cells_) {
    if (cell != 0) wanted.push_back(cell - 1);
  }
  if (wanted.empty()) return Outcome::kOk;
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  // A second reading of the table, keeping the texts of just these strings:
  // a table of millions of strings costs a bit each, not their texts.
  std::vector<std::string> texts(wanted.size());
  std::size_t next = 0;
  const auto keep = [&](std::uint32_t index, ContinuedData& in, std::size_t chars, bool wide) {
    if (next == wanted.size() || wanted[next] != index) {
      return in.Chars(chars, wide, [](std::string_view, bool) {});
    }
    std::u16string units;
    if (!in.Chars(chars, wide, [&units](std::string_view c, bool w) { AppendCodeUnits(units, c, w); })) return false;
    texts[next++] = Utf8OfCodeUnits(units);
    return true;
  };
  if (!ReadSharedStrings(stream_, sst_offset_, keep) || next != wanted.size()) return Outcome::kDamaged;
  for (std::size_t i = 0; i < sst_cells_.size(); ++i) {
    if (sst_cells_[i] == 0) continue;
    const auto at = std::lower_bound(wanted.begin(), wanted.end(), sst_cells_[i] - 1) - wanted.begin();
    const std::string& text = texts[static_cast<std::size_t>(at)];
    builder_->Put(static_cast<long>(i) / kSheetColumnsLoaded, static_cast<long>(i) % kSheetColumnsLoaded, text);
    if (builder_->TooLarge()) return Outcome::kTooLarge;
  }
  return Outcome::kOk;
}

Outcome XlsWorkbook::ReadSheet(std::size_t index, SheetBuilder& builder) {
  builder_ = &builder;
  sst_cells_.assign(static_cast<std::size_t>(kSheetRowsLoaded) * kSheetColumnsLoaded, 0);
  BiffReader reader(stream_, sheets_[index].offset);
  BiffRecord record;
  reader.Next(record);  // its BOF, checked with the globals
  for (int depth = 1; depth > 0;) {
    if (reader.Next(record) != Result::kRecord) return Outcome::kDamaged;  // no EOF
    if (record.type == biff::kBof) {
      ++depth;
    } else if (record.type == biff::kEof) {
      --depth;
    } else if (depth == 1) {
      const Outcome cell = Cell(record, reader);
      if (cell != Outcome::kOk) return cell;
    }
  }
  const Outcome strings = PutSharedStrings();
  if (strings != Outcome::kOk) return strings;
  builder.Finish();
  return Outcome::kOk;
}

// Whether bytes name a stream "EncryptedPackage" in a compound file's
// directory (UTF-16), when libgsf cannot open the file to look.
bool NamesEncryptedPackage(std::string_view bytes) {
  const std::u16string_view mark = u"EncryptedPackage";
  return bytes.find(std::string_view(reinterpret_cast<const char*>(mark.data()), mark.size() * 2)) !=
         std::string_view::npos;
}

}  // namespace

bool LoadXls(std::string_view bytes, std::string_view choice, SheetTable& table, std::string& error) {
  CompoundFile file;
  if (!file.Open(bytes)) {
    error = NamesEncryptedPackage(bytes) ? kWorkbookEncrypted : kWorkbookDamaged;
    return false;
  }
  // BIFF8 workbooks keep their records in "Workbook", BIFF5/7 ones in
  // "Book"; a stream is never larger than its file.
  std::string stream;
  CompoundFile::Status status = file.Read("Workbook", stream, bytes.size());
  if (status == CompoundFile::Status::kMissing) status = file.Read("Book", stream, bytes.size());
  if (status != CompoundFile::Status::kOk) {
    // An encrypted xlsx is a compound file too, holding the encrypted
    // package instead of a workbook.
    error = status == CompoundFile::Status::kMissing && file.Has("EncryptedPackage") ? kWorkbookEncrypted
                                                                                     : kWorkbookDamaged;
    return false;
  }
  XlsWorkbook book(stream);
  Outcome outcome = book.ReadGlobals();
  if (outcome != Outcome::kOk) {
    error = OutcomeMessage(outcome);
    return false;
  }
  const int chosen = SheetChoice(choice).Pick(book.Names());
  if (chosen < 0) {
    error = NoSuchSheet(choice, book.Names());
    return false;
  }
  SheetBuilder builder(table);
  outcome = book.ReadSheet(static_cast<std::size_t>(chosen), builder);
  if (outcome != Outcome::kOk) {
    error = OutcomeMessage(outcome);
    return false;
  }
  table.sheet = chosen;
  table.sheet_names = std::move(book.Names());
  return true;
}

bool IsCompoundFile(std::string_view bytes) {
  return bytes.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

}  // namespace chengheng
