#include "data/workbook/ods_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "data/workbook/sheet_builder.h"
#include "data/workbook/xml_stream.h"

namespace chengheng {
namespace {

using Status = ZipContainer::Status;

constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kCalcExtNs = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// The cells of content.xml. Covered cells keep their places (the cells after
// a merged range stay in their columns), and a repeated row puts its cells on
// every row it stands for.
class OdsContent final : public XmlHandler {
 public:
  OdsContent(std::string_view choice, SheetTable& table) : choice_(choice), table_(table), builder_(table) {}

  void StartElement(std::string_view ns, std::string_view name, const XmlAttributes& a) override {
    if (ns == kTableNs) {
      StartTableElement(name, a);
    } else if (ns == kTextNs && in_cell_) {
      StartTextElement(name, a);
    }
  }

  void EndElement(std::string_view ns, std::string_view name) override {
    if (ns == kTableNs) {
      if (name == "table") {
        in_table_ = false;
      } else if (name == "table-row" && in_table_) {
        EndRow();
      } else if ((name == "table-cell" || name == "covered-table-cell") && in_table_) {
        EndCell();
      }
    } else if (ns == kTextNs && name == "p" && paragraph_depth_ > 0) {
      --paragraph_depth_;
    }
  }

  void Characters(std::string_view text) override {
    if (paragraph_depth_ > 0 && cell_.text.size() < kMaxCellText) {
      cell_.text.append(text.substr(0, kMaxCellText - cell_.text.size()));
    }
  }

  // After the parse: the chosen sheet, the one named first, by number else.
  bool Finish(std::string& error) {
    if (names_.empty()) {
      error = kWorkbookDamaged;
      return false;
    }
    if (chosen_ < 0) {
      error = NoSuchSheet(choice_, names_);
      return false;
    }
    builder_.Finish();
    if (builder_.TooLarge()) {
      error = kWorkbookTooLarge;
      return false;
    }
    table_.sheet = chosen_;
    table_.sheet_names = names_;
    return true;
  }

 private:
  struct Cell {
    long repeat = 1;
    long rows_spanned = 1;
    long columns_spanned = 1;
    std::string value;  // the value as the grid keeps it; empty for none
    std::string text;   // the paragraphs
    bool from_text = false;
    // A number 0 or 1 that may be shown as a boolean: a formula's boolean
    // result is stored as a float, told apart only by its text.
    bool maybe_boolean = false;
  };
  struct RowCell {
    long column;
    long repeat;
    std::string value;
  };

  static long Count(const XmlAttributes& a, std::string_view name) {
    const char* v = a.Get(kTableNs, name);
    long n = 1;
    if (v != nullptr) std::from_chars(v, v + std::char_traits<char>::length(v), n);
    return std::clamp<long>(n, 1, 1L << 24);
  }

  void StartTableElement(std::string_view name, const XmlAttributes& a) {
    if (name == "table") {
      const char* n = a.Get(kTableNs, "name");
      names_.emplace_back(n != nullptr ? n : "");
      const std::size_t index = names_.size() - 1;
      const SheetChoice sheet(choice_);
      // A sheet chosen by name replaces one chosen by number before it.
      in_table_ = false;
      if (sheet.ByName(names_.back()) && !named_) {
        named_ = true;
        in_table_ = true;
      } else if (!named_ && chosen_ < 0 && sheet.ByNumber(index)) {
        in_table_ = true;
      }
      if (in_table_) {
        if (chosen_ >= 0) builder_.Reset();  // a sheet by number came first: start again
        chosen_ = static_cast<int>(index);
        row_ = 0;
      }
    } else if (!in_table_) {
      return;
    } else if (name == "table-row") {
      row_repeat_ = Count(a, "number-rows-repeated");
      row_cells_.clear();
      column_ = 0;
    } else if (name == "table-cell" || name == "covered-table-cell") {
      in_cell_ = true;
      cell_ = Cell{};
      cell_.repeat = Count(a, "number-columns-repeated");
      if (name == "table-cell") {
        cell_.rows_spanned = Count(a, "number-rows-spanned");
        cell_.columns_spanned = Count(a, "number-columns-spanned");
        cell_.value = CellValue(a, cell_.from_text);
        cell_.maybe_boolean = cell_.value == "0" || cell_.value == "1";
      }
    }
  }

  void StartTextElement(std::string_view name, const XmlAttributes& a) {
    if (name == "p") {
      if (paragraph_depth_ == 0 && paragraphs_++ > 0) cell_.text += '\n';
      ++paragraph_depth_;
    } else if (paragraph_depth_ > 0 && name == "s" && cell_.text.size() < kMaxCellText) {
      const char* c = a.Get(kTextNs, "c");
      long n = 1;
      if (c != nullptr) std::from_chars(c, c + std::char_traits<char>::length(c), n);
      cell_.text.append(static_cast<std::size_t>(std::clamp<long>(n, 1, 1000)), ' ');
    } else if (paragraph_depth_ > 0 && (name == "tab" || name == "line-break")) {
      cell_.text += ' ';
    }
  }

  // The value of a cell by its type; a string without office:string-value,
  // and an error value, is the text of its paragraphs (from_text).
  static std::string CellValue(const XmlAttributes& a, bool& from_text) {
    from_text = false;
    const char* type = a.Get(kOfficeNs, "value-type");
    const char* ext_type = a.Get(kCalcExtNs, "value-type");
    if (ext_type != nullptr && std::string_view(ext_type) == "error") {
      // The error's text ("#DIV/0!") stands in the paragraph.
      from_text = true;
      return std::string();
    }
    if (type == nullptr) return std::string();
    const std::string_view t(type);
    if (t == "string") {
      if (const char* v = a.Get(kOfficeNs, "string-value")) return v;
      from_text = true;
      return std::string();
    }
    if (t == "boolean") {
      const char* v = a.Get(kOfficeNs, "boolean-value");
      return BooleanCellText(v != nullptr && (std::string_view(v) == "true" || std::string_view(v) == "1"));
    }
    if (t == "date") {
      const char* v = a.Get(kOfficeNs, "date-value");
      double serial = 0;
      return v != nullptr && SerialDayOfIsoText(v, serial) ? ShortestNumberText(serial) : std::string();
    }
    if (t == "time") {
      const char* v = a.Get(kOfficeNs, "time-value");
      int h = 0, mi = 0;
      double sec = 0;
      if (v == nullptr || std::sscanf(v, "PT%dH%dM%lfS", &h, &mi, &sec) < 1) return std::string();
      return ShortestNumberText((h * 3600.0 + mi * 60.0 + sec) / 86400.0);
    }
    // float, percentage, currency: office:value.
    const char* v = a.Get(kOfficeNs, "value");
    if (v == nullptr) return std::string();
    // A number shown as a boolean (a typed TRUE, or a formula's) follows the
    // rule of booleans.
    if (ext_type != nullptr && std::string_view(ext_type) == "boolean") {
      const std::string number = NumberCellText(v);
      return BooleanCellText(number != "0" && number != "-0");
    }
    return NumberCellText(v);
  }

  void EndCell() {
    if (!in_cell_) return;
    in_cell_ = false;
    paragraph_depth_ = 0;
    paragraphs_ = 0;
    if (cell_.from_text) {
      cell_.value = std::move(cell_.text);
    } else if (cell_.maybe_boolean && (cell_.text == "TRUE" || cell_.text == "FALSE")) {
      cell_.value = BooleanCellText(cell_.text == "TRUE");
    }
    if (!cell_.value.empty()) {
      row_cells_.push_back({column_, cell_.repeat, std::move(cell_.value)});
      if (cell_.rows_spanned > 1 || cell_.columns_spanned > 1) {
        for (long r = 0; r < row_repeat_ && row_ + r < kSheetRowsLoaded; ++r) {
          builder_.Merge(row_ + r, column_, row_ + r + cell_.rows_spanned - 1, column_ + cell_.columns_spanned - 1);
        }
      }
    }
    column_ += cell_.repeat;
  }

  void EndRow() {
    for (const RowCell& c : row_cells_) builder_.PutBlock(row_, c.column, row_repeat_, c.repeat, c.value);
    row_ += row_repeat_;
  }

  std::string_view choice_;
  SheetTable& table_;
  SheetBuilder builder_;
  std::vector<std::string> names_;
  int chosen_ = -1;
  bool named_ = false;
  bool in_table_ = false;
  bool in_cell_ = false;
  int paragraph_depth_ = 0;
  int paragraphs_ = 0;
  long row_ = 0;
  long row_repeat_ = 1;
  long column_ = 0;
  Cell cell_;
  std::vector<RowCell> row_cells_;
};

}  // namespace

bool IsOdsPackage(const ZipContainer& zip) { return zip.Has("content.xml"); }

bool LoadOds(ZipContainer& zip, std::string_view choice, SheetTable& table, std::string& error) {
  OdsContent handler(choice, table);
  const Status status = ReadXmlEntry(zip, "content.xml", handler);
  if (status != Status::kOk) {
    error = ContainerError(status);
    return false;
  }
  return handler.Finish(error);
}

}  // namespace chengheng
