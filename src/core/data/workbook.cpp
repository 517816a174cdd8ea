#include "data/workbook.h"

#include <fcntl.h>
#include <freexl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/sax_ns_parser.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/xml_namespace.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <tuple>
#include <unordered_map>

#include "data/text_file.h"
#include "data/text_format.h"

namespace chengheng {
namespace {

namespace ss = orcus::spreadsheet;

// The serial day number of a date and time: days since 1899-12-30, the
// time as the fraction of a day (what a spreadsheet stores for 1900-03-01
// and after).
double SerialDay(int year, int month, int day, int hour, int minute, double second) {
  // Days from 1970-01-01 of a date in the proleptic Gregorian calendar.
  const auto days = [](long y, long m, long d) {
    y -= m <= 2 ? 1 : 0;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
  };
  return static_cast<double>(days(year, month, day) - days(1899, 12, 30)) +
         (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

// A cell's text as the grid keeps it: TAB and line ends become blanks, so
// that the grid's lines and fields stay what they are.
std::string CellText(std::string_view text) {
  std::string out(text);
  std::replace_if(out.begin(), out.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  return out;
}

bool IsBlankText(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Collects one sheet: the cells inside the loaded block, the extent of all,
// and the merged ranges, whose cells take their top-left value at the end.
class SheetBuilder {
 public:
  explicit SheetBuilder(SheetTable& table) : table_(table) {}

  // row and col from 0, as the libraries count.
  void Put(long row, long col, std::string_view text) {
    if (row < 0 || col < 0 || IsBlankText(text)) return;
    table_.rows = static_cast<int>(std::max<long>(table_.rows, std::min<long>(row + 1, 1L << 30)));
    table_.columns = static_cast<int>(std::max<long>(table_.columns, std::min<long>(col + 1, 1L << 30)));
    if (row < kSheetRowsLoaded && col < kSheetColumnsLoaded) {
      table_.cells.Set(static_cast<int>(row) + 1, static_cast<int>(col) + 1, CellText(text));
    }
  }
  void PutNumber(long row, long col, double value) { Put(row, col, ShortestNumberText(value)); }

  // A value on rows row..row+rows-1 and columns col..col+cols-1: each cell
  // inside the loaded block, and the far corner for the extent.
  void PutBlock(long row, long col, long rows, long cols, std::string_view text) {
    if (row < 0 || col < 0 || rows <= 0 || cols <= 0) return;
    for (long r = row; r < std::min<long>(row + rows, kSheetRowsLoaded); ++r) {
      for (long c = col; c < std::min<long>(col + cols, kSheetColumnsLoaded); ++c) Put(r, c, text);
    }
    Put(row + rows - 1, col + cols - 1, text);
  }

  // The cell's value repeated on the `count` rows below it.
  void FillDown(long row, long col, long count) {
    if (row >= 0 && col >= 0) PutBlock(row + 1, col, count, 1, Get(row, col));
  }

  // Starts again on an empty table.
  void Reset() {
    table_ = SheetTable{};
    merges_.clear();
  }

  void Merge(long row1, long col1, long row2, long col2) {
    if (row1 < 0 || col1 < 0 || row2 < row1 || col2 < col1) return;
    if (row1 >= kSheetRowsLoaded || col1 >= kSheetColumnsLoaded) return;
    merges_.push_back({row1, col1, row2, col2});
  }

  void Finish() {
    // The merged ranges of a sound sheet do not overlap, so together they
    // cover the block at most once; a file whose ranges cover more is not
    // followed further.
    long budget = static_cast<long>(kSheetRowsLoaded) * kSheetColumnsLoaded;
    for (const Range& m : merges_) {
      const std::string text = Get(m.row1, m.col1);
      if (text.empty()) continue;
      for (long r = m.row1; r <= std::min<long>(m.row2, kSheetRowsLoaded - 1); ++r) {
        for (long c = m.col1; c <= std::min<long>(m.col2, kSheetColumnsLoaded - 1); ++c) {
          if (--budget < 0) return;
          if (Get(r, c).empty()) Put(r, c, text);
        }
      }
    }
  }

 private:
  struct Range {
    long row1, col1, row2, col2;
  };
  std::string Get(long row, long col) const {
    return row < kSheetRowsLoaded && col < kSheetColumnsLoaded
               ? table_.cells.Raw(static_cast<int>(row) + 1, static_cast<int>(col) + 1)
               : std::string();
  }
  SheetTable& table_;
  std::vector<Range> merges_;
};

// ---- xlsx, by liborcus -----------------------------------------------------

// One sheet as liborcus hands it over: its cells, formula results and merged
// ranges go to a builder; a sheet without a builder (one not asked for) is
// read and dropped.
class OrcusSheet final : public ss::iface::import_sheet,
                         public ss::iface::import_sheet_properties,
                         public ss::iface::import_formula,
                         public ss::iface::import_array_formula {
 public:
  OrcusSheet(SheetBuilder* builder, const std::vector<std::string>& strings) : builder_(builder), strings_(strings) {}

  // import_sheet
  import_sheet_properties* get_sheet_properties() override { return this; }
  import_formula* get_formula() override { return this; }
  import_array_formula* get_array_formula() override { return this; }
  void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override { Put(row, col, s); }
  void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override {
    if (sindex < strings_.size()) Put(row, col, strings_[sindex]);
  }
  void set_value(ss::row_t row, ss::col_t col, double value) override { PutNumber(row, col, value); }
  void set_bool(ss::row_t row, ss::col_t col, bool value) override { Put(row, col, value ? "TRUE" : "FALSE"); }
  void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                     double second) override {
    PutNumber(row, col, SerialDay(year, month, day, hour, minute, second));
  }
  void set_format(ss::row_t, ss::col_t, std::size_t) override {}
  void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, std::size_t) override {}
  void fill_down_cells(ss::row_t src_row, ss::col_t src_col, ss::row_t range_size) override {
    if (builder_ != nullptr) builder_->FillDown(src_row, src_col, range_size);
  }
  ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

  // import_sheet_properties
  void set_column_width(ss::col_t, double, orcus::length_unit_t) override {}
  void set_column_hidden(ss::col_t, bool) override {}
  void set_row_height(ss::row_t, double, orcus::length_unit_t) override {}
  void set_row_hidden(ss::row_t, bool) override {}
  void set_merge_cell_range(const ss::range_t& range) override {
    if (builder_ != nullptr) builder_->Merge(range.first.row, range.first.column, range.last.row, range.last.column);
  }

  // import_formula: the cached result is the cell's value.
  void set_position(ss::row_t row, ss::col_t col) override {
    formula_row_ = row;
    formula_col_ = col;
    formula_result_.reset();
  }
  void set_formula(ss::formula_grammar_t, std::string_view) override {}
  void set_shared_formula_index(std::size_t) override {}
  void set_result_string(std::string_view value) override { formula_result_ = std::string(value); }
  void set_result_value(double value) override { formula_result_ = ShortestNumberText(value); }
  void set_result_bool(bool value) override { formula_result_ = value ? "TRUE" : "FALSE"; }
  void set_result_empty() override { formula_result_.reset(); }
  void commit() override {
    if (formula_result_) Put(formula_row_, formula_col_, *formula_result_);
    formula_result_.reset();
  }

  // import_array_formula: each cell of the range has its own result.
  void set_range(const ss::range_t&) override {}
  void set_result_string(ss::row_t row, ss::col_t col, std::string_view value) override { Put(row, col, value); }
  void set_result_value(ss::row_t row, ss::col_t col, double value) override { PutNumber(row, col, value); }
  void set_result_bool(ss::row_t row, ss::col_t col, bool value) override {
    Put(row, col, value ? "TRUE" : "FALSE");
  }
  void set_result_empty(ss::row_t, ss::col_t) override {}

 private:
  void Put(long row, long col, std::string_view text) {
    if (builder_ != nullptr) builder_->Put(row, col, text);
  }
  void PutNumber(long row, long col, double value) {
    if (builder_ != nullptr) builder_->PutNumber(row, col, value);
  }

  SheetBuilder* builder_;
  const std::vector<std::string>& strings_;
  long formula_row_ = 0;
  long formula_col_ = 0;
  std::optional<std::string> formula_result_;
};

// The A1 references of a sheet's merged ranges and extents ("B4",
// "A5:A6", "$C$2"); anything else resolves to A1, which the reading does
// not use.
class A1Resolver final : public ss::iface::import_reference_resolver {
 public:
  ss::src_address_t resolve_address(std::string_view address) override {
    std::string plain(address.substr(address.find('!') == std::string_view::npos ? 0 : address.find('!') + 1));
    plain.erase(std::remove(plain.begin(), plain.end(), '$'), plain.end());
    int row = 1;
    int col = 1;
    if (!ParseCellReference(plain, row, col)) row = col = 1;
    return {0, row - 1, col - 1};
  }
  ss::src_range_t resolve_range(std::string_view range) override {
    const std::size_t colon = range.find(':');
    const ss::src_address_t first = resolve_address(range.substr(0, colon));
    return {first, colon == std::string_view::npos ? first : resolve_address(range.substr(colon + 1))};
  }
};

// Which sheet a choice names: by name first, by number (from 1) otherwise;
// both are watched while the sheets arrive, and the name wins at the end.
struct SheetChoice {
  std::string_view text;
  int number = 0;  // 0 when the choice is not a number

  explicit SheetChoice(std::string_view choice) : text(choice) {
    if (!choice.empty() && choice.size() <= 6 && choice.find_first_not_of("0123456789") == std::string_view::npos) {
      number = std::atoi(std::string(choice).c_str());
    }
  }
  bool ByName(std::string_view name) const { return !text.empty() && name == text; }
  bool ByNumber(std::size_t index) const {
    return text.empty() ? index == 0 : number > 0 && index + 1 == static_cast<std::size_t>(number);
  }
};

// Hands liborcus the sheets and the shared strings; the sheet chosen by
// name and the one chosen by number are each built into a table of their own.
class OrcusFactory final : public ss::iface::import_factory, public ss::iface::import_shared_strings {
 public:
  explicit OrcusFactory(std::string_view choice) : choice_(choice), by_name_(name_table_), by_number_(number_table_) {}

  // import_factory
  ss::iface::import_shared_strings* get_shared_strings() override { return this; }
  ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override {
    return &resolver_;
  }
  ss::iface::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override {
    const std::size_t index = names_.size();
    names_.emplace_back(name);
    SheetBuilder* builder = nullptr;
    if (choice_.ByName(name) && !named_) {
      named_ = true;
      name_index_ = static_cast<int>(index);
      builder = &by_name_;
    } else if (choice_.ByNumber(index)) {
      numbered_ = true;
      number_index_ = static_cast<int>(index);
      builder = &by_number_;
    }
    sheets_.push_back(std::make_unique<OrcusSheet>(builder, strings_));
    return sheets_.back().get();
  }
  ss::iface::import_sheet* get_sheet(std::string_view name) override {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name) return sheets_[i].get();
    }
    return nullptr;
  }
  ss::iface::import_sheet* get_sheet(ss::sheet_t index) override {
    return index >= 0 && static_cast<std::size_t>(index) < sheets_.size() ? sheets_[static_cast<std::size_t>(index)].get()
                                                                          : nullptr;
  }
  void finalize() override {}

  // import_shared_strings
  std::size_t append(std::string_view s) override {
    strings_.emplace_back(s);
    return strings_.size() - 1;
  }
  std::size_t add(std::string_view s) override {
    const auto [it, added] = string_index_.try_emplace(std::string(s), strings_.size());
    if (added) strings_.emplace_back(s);
    return it->second;
  }
  void set_segment_font(std::size_t) override {}
  void set_segment_bold(bool) override {}
  void set_segment_italic(bool) override {}
  void set_segment_font_name(std::string_view) override {}
  void set_segment_font_size(double) override {}
  void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
  void append_segment(std::string_view s) override { segments_ += s; }
  std::size_t commit_segments() override {
    strings_.push_back(std::move(segments_));
    segments_.clear();
    return strings_.size() - 1;
  }

  // The chosen sheet into table; false when there is none.
  bool Take(SheetTable& table) {
    if (!named_ && !numbered_) return false;
    SheetTable& chosen = named_ ? name_table_ : number_table_;
    (named_ ? by_name_ : by_number_).Finish();
    chosen.sheet = named_ ? name_index_ : number_index_;
    chosen.sheet_names = names_;
    table = std::move(chosen);
    return true;
  }
  const std::vector<std::string>& Names() const { return names_; }

 private:
  SheetChoice choice_;
  A1Resolver resolver_;
  SheetTable name_table_;
  SheetTable number_table_;
  SheetBuilder by_name_;
  SheetBuilder by_number_;
  bool named_ = false;
  bool numbered_ = false;
  int name_index_ = 0;
  int number_index_ = 0;
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<OrcusSheet>> sheets_;
  std::vector<std::string> strings_;
  std::unordered_map<std::string, std::size_t> string_index_;
  std::string segments_;
};

std::string NoSuchSheet(std::string_view choice, const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : "、") + ("“" + n + "”");
  return "工作簿中没有工作表“" + std::string(choice) + "”（工作表有 " + list + "；也可以用序号 1 到 " +
         std::to_string(names.size()) + " 选择）";
}

// The sheets have been handed over: the chosen one into table.
bool TakeChosen(OrcusFactory& factory, std::string_view choice, SheetTable& table, std::string& error) {
  if (factory.Names().empty()) {
    error = kWorkbookDamaged;
    return false;
  }
  if (!factory.Take(table)) {
    error = NoSuchSheet(choice, factory.Names());
    return false;
  }
  return true;
}

template <typename Filter>
bool LoadWithOrcus(std::string_view bytes, std::string_view choice, SheetTable& table, std::string& error) {
  OrcusFactory factory(choice);
  try {
    Filter filter(&factory);
    filter.read_stream(bytes);
  } catch (const std::bad_alloc&) {
    error = "读取文件时出错";
    return false;
  } catch (const std::exception&) {
    error = kWorkbookDamaged;
    return false;
  }
  return TakeChosen(factory, choice, table, error);
}

// ---- ods: liborcus's ZIP and XML readers ---------------------------------------

// The cells of an OpenDocument spreadsheet's content.xml. liborcus's own ods
// filter (0.17) drops covered cells, so that the cells after a merged range
// move left, and repeated rows come out once: the content is walked here,
// with liborcus's namespace-aware XML parser, instead.
class OdsContent {
 public:
  // The namespaces the content is read in; the parser names them by these
  // very pointers once they are given to its repository.
  static constexpr orcus::xmlns_id_t kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
  static constexpr orcus::xmlns_id_t kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
  static constexpr orcus::xmlns_id_t kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
  static constexpr orcus::xmlns_id_t kNamespaces[] = {kTable, kOffice, kText, nullptr};

  OdsContent(std::string_view choice, SheetTable& table) : choice_(choice), table_(table), builder_(table) {}

  // The SAX parser's handler.
  void doctype(const orcus::sax::doctype_declaration&) {}
  void start_declaration(std::string_view) {}
  void end_declaration(std::string_view) {}
  void attribute(std::string_view, std::string_view) {}
  void attribute(const orcus::sax_ns_parser_attribute& a) { attributes_.emplace_back(a.ns, a.name, std::string(a.value)); }
  void characters(std::string_view text, bool) {
    if (paragraph_depth_ > 0 && cell_.text.size() < kMaxCellText) cell_.text += text;
  }
  void start_element(const orcus::sax_ns_parser_element& e) {
    if (e.ns == table_ns_) {
      StartTableElement(e.name);
    } else if (e.ns == text_ns_ && in_cell_) {
      StartTextElement(e.name);
    }
    attributes_.clear();
  }
  void end_element(const orcus::sax_ns_parser_element& e) {
    if (e.ns == table_ns_) {
      if (e.name == "table") {
        in_table_ = false;
      } else if (e.name == "table-row" && in_table_) {
        EndRow();
      } else if ((e.name == "table-cell" || e.name == "covered-table-cell") && in_table_) {
        EndCell();
      }
    } else if (e.ns == text_ns_ && e.name == "p" && paragraph_depth_ > 0) {
      --paragraph_depth_;
    }
  }

  // After the parse: the chosen sheet, the one named first, by number else.
  bool Finish(std::string_view choice, std::string& error) {
    if (names_.empty()) {
      error = kWorkbookDamaged;
      return false;
    }
    if (chosen_ < 0) {
      error = NoSuchSheet(choice, names_);
      return false;
    }
    builder_.Finish();
    table_.sheet = chosen_;
    table_.sheet_names = names_;
    return true;
  }

 private:
  // A cell's text is kept up to this length (a table's cells are short;
  // the cap keeps a hostile file's memory bounded).
  static constexpr std::size_t kMaxCellText = 1 << 20;

  struct Cell {
    long repeat = 1;
    long rows_spanned = 1;
    long columns_spanned = 1;
    std::string value;  // the value as the grid keeps it; empty for none
    std::string text;   // the paragraphs
    bool from_text = false;
  };
  struct RowCell {
    long column;
    long repeat;
    std::string value;
  };

  const std::string* Attribute(std::string_view name, orcus::xmlns_id_t ns) const {
    for (const auto& [n, key, value] : attributes_) {
      if (n == ns && key == name) return &value;
    }
    return nullptr;
  }
  long Count(std::string_view name) const {
    const std::string* v = Attribute(name, table_ns_);
    long n = 1;
    if (v != nullptr) std::from_chars(v->data(), v->data() + v->size(), n);
    return std::clamp<long>(n, 1, 1L << 24);
  }

  void StartTableElement(std::string_view name) {
    if (name == "table") {
      const std::string* n = Attribute("name", table_ns_);
      names_.push_back(n != nullptr ? *n : std::string());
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
      row_repeat_ = Count("number-rows-repeated");
      row_cells_.clear();
      column_ = 0;
    } else if (name == "table-cell" || name == "covered-table-cell") {
      in_cell_ = true;
      cell_ = Cell{};
      cell_.repeat = Count("number-columns-repeated");
      if (name == "table-cell") {
        cell_.rows_spanned = Count("number-rows-spanned");
        cell_.columns_spanned = Count("number-columns-spanned");
        cell_.value = CellValue(cell_.from_text);
      }
    }
  }

  void StartTextElement(std::string_view name) {
    if (name == "p") {
      if (paragraph_depth_ == 0 && paragraphs_++ > 0) cell_.text += '\n';
      ++paragraph_depth_;
    } else if (paragraph_depth_ > 0 && name == "s" && cell_.text.size() < kMaxCellText) {
      const std::string* c = Attribute("c", text_ns_);
      long n = 1;
      if (c != nullptr) std::from_chars(c->data(), c->data() + c->size(), n);
      cell_.text.append(static_cast<std::size_t>(std::clamp<long>(n, 1, 1000)), ' ');
    } else if (paragraph_depth_ > 0 && (name == "tab" || name == "line-break")) {
      cell_.text += ' ';
    }
  }

  // The value of a cell by its type; a string without office:string-value
  // is the text of its paragraphs (from_text).
  std::string CellValue(bool& from_text) {
    from_text = false;
    const std::string* type = Attribute("value-type", office_ns_);
    if (type == nullptr) return std::string();
    if (*type == "string") {
      if (const std::string* v = Attribute("string-value", office_ns_)) return *v;
      from_text = true;
      return std::string();
    }
    if (*type == "boolean") {
      const std::string* v = Attribute("boolean-value", office_ns_);
      return v != nullptr && (*v == "true" || *v == "1") ? "TRUE" : "FALSE";
    }
    if (*type == "date") {
      const std::string* v = Attribute("date-value", office_ns_);
      int y = 0, mo = 0, d = 0, h = 0, mi = 0;
      double sec = 0;
      if (v == nullptr || std::sscanf(v->c_str(), "%d-%d-%dT%d:%d:%lf", &y, &mo, &d, &h, &mi, &sec) < 3) return std::string();
      return ShortestNumberText(SerialDay(y, mo, d, h, mi, sec));
    }
    if (*type == "time") {
      const std::string* v = Attribute("time-value", office_ns_);
      int h = 0, mi = 0;
      double sec = 0;
      if (v == nullptr || std::sscanf(v->c_str(), "PT%dH%dM%lfS", &h, &mi, &sec) < 1) return std::string();
      return ShortestNumberText((h * 3600.0 + mi * 60.0 + sec) / 86400.0);
    }
    // float, percentage, currency: office:value.
    const std::string* v = Attribute("value", office_ns_);
    double x = 0;
    if (v == nullptr || std::from_chars(v->data(), v->data() + v->size(), x).ec != std::errc()) return std::string();
    return ShortestNumberText(x);
  }

  void EndCell() {
    if (!in_cell_) return;
    in_cell_ = false;
    paragraph_depth_ = 0;
    paragraphs_ = 0;
    if (cell_.from_text) cell_.value = std::move(cell_.text);
    if (!IsBlankText(cell_.value)) {
      row_cells_.push_back({column_, cell_.repeat, std::move(cell_.value)});
      if (cell_.rows_spanned > 1 || cell_.columns_spanned > 1) {
        for (long r = 0; r < row_repeat_ && row_ + r < kSheetRowsLoaded; ++r) {
          builder_.Merge(row_ + r, column_, row_ + r + cell_.rows_spanned - 1, column_ + cell_.columns_spanned - 1);
        }
      }
    }
    column_ += cell_.repeat;
  }

  // A repeated row puts its cells on every row it stands for.
  void EndRow() {
    for (const RowCell& c : row_cells_) builder_.PutBlock(row_, c.column, row_repeat_, c.repeat, c.value);
    row_ += row_repeat_;
  }

  static constexpr orcus::xmlns_id_t table_ns_ = kTable;
  static constexpr orcus::xmlns_id_t office_ns_ = kOffice;
  static constexpr orcus::xmlns_id_t text_ns_ = kText;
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
  std::vector<std::tuple<orcus::xmlns_id_t, std::string_view, std::string>> attributes_;
};

bool LoadOds(std::string_view bytes, std::string_view choice, SheetTable& table, std::string& error) {
  try {
    orcus::zip_archive_stream_blob stream(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    orcus::zip_archive archive(&stream);
    archive.load();
    std::vector<unsigned char> content;
    if (!archive.read_file_entry("content.xml", content)) {
      error = kWorkbookDamaged;
      return false;
    }
    orcus::xmlns_repository repo;
    repo.add_predefined_values(OdsContent::kNamespaces);
    orcus::xmlns_context context = repo.create_context();
    OdsContent handler(choice, table);
    orcus::sax_ns_parser<OdsContent> parser(reinterpret_cast<const char*>(content.data()), content.size(), context,
                                            handler);
    parser.parse();
    return handler.Finish(choice, error);
  } catch (const std::bad_alloc&) {
    error = "读取文件时出错";
  } catch (const std::exception&) {
    error = kWorkbookDamaged;
  }
  return false;
}

// ---- xls, by FreeXL ----------------------------------------------------------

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

// ---- CSV and TSV -------------------------------------------------------------

// Splits CSV text into the builder's cells: fields end at the delimiter,
// records at LF, CR LF or CR; a field that starts with a double quote runs
// to the closing quote, "" inside it being one quote, and may hold
// delimiters and line ends; text after the closing quote joins the field
// ("12" cm is 12 cm). False when a quote is never closed. (liborcus's CSV
// parser takes a TAB after a closing quote for a blank to skip, which
// breaks a TSV file with quoted fields.)
bool SplitCsv(std::string_view text, char delimiter, SheetBuilder& builder) {
  long row = 0;
  long column = 0;
  std::string field;
  const std::string stops{delimiter, '\r', '\n'};
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    field.clear();
    if (text[i] == '"') {
      for (++i;; ++i) {
        if (i >= n) return false;
        if (text[i] != '"') {
          field += text[i];
        } else if (i + 1 < n && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    }
    const std::size_t end = text.find_first_of(stops, i);
    field.append(text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
    builder.Put(row, column, field);
    i = end == std::string_view::npos ? n : end;
    if (i < n && text[i] == delimiter) {
      ++i;
      ++column;
      if (i == n) break;
    } else if (i < n) {
      i += text.compare(i, 2, "\r\n") == 0 ? 2 : 1;
      ++row;
      column = 0;
    }
  }
  return true;
}

bool LoadCsv(std::string_view bytes, char delimiter, SheetTable& table, std::string& error) {
  try {
    // Decoded as the text reader decodes: GBK or UTF-8.
    SheetBuilder builder(table);
    if (!SplitCsv(DecodeTextBytes(bytes), delimiter, builder)) {
      error = kCsvQuotesUnbalanced;
      return false;
    }
  } catch (const std::bad_alloc&) {
    error = "读取文件时出错";
    return false;
  }
  table.sheet_names = {std::string()};
  table.sheet = 0;
  return true;
}

bool StartsWith(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

bool LoadAny(std::string_view bytes, TableFormat format, std::string_view choice, SheetTable& table,
             std::string& error) {
  if (bytes.empty()) {
    error = kSheetFileEmpty;
    return false;
  }
  if (bytes.size() > static_cast<std::size_t>(kMaxTextFileBytes)) {
    error = "文件太大";
    return false;
  }
  if (format == TableFormat::kCsv || format == TableFormat::kTsv) {
    if (!choice.empty() && choice != "1") {
      error = "CSV 文件只有一个工作表";
      return false;
    }
    return LoadCsv(bytes, format == TableFormat::kTsv ? '\t' : ',', table, error);
  }
  // A workbook is what its bytes say it is, whatever its name.
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (StartsWith(bytes, "PK\x03\x04")) {
    bool xlsx = false;
    bool ods = false;
    try {
      xlsx = orcus::orcus_xlsx::detect(data, bytes.size());
      ods = !xlsx && orcus::orcus_ods::detect(data, bytes.size());
    } catch (const std::exception&) {
    }
    if (xlsx) return LoadWithOrcus<orcus::orcus_xlsx>(bytes, choice, table, error);
    if (ods) return LoadOds(bytes, choice, table, error);
    error = kNotAWorkbook;
    return false;
  }
  if (StartsWith(bytes, std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) {
    return LoadXls(bytes, choice, table, error);
  }
  error = kNotAWorkbook;
  return false;
}

}  // namespace

std::string ShortestNumberText(double x) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, x);
  std::string out(buf, res.ptr);
  std::replace(out.begin(), out.end(), 'e', 'E');
  return out;
}

TableFormat FormatForFileName(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return TableFormat::kText;
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == "text" ? TableFormat::kText : FormatFromName(ext).value_or(TableFormat::kText);
}

std::optional<TableFormat> FormatFromName(std::string_view name) {
  static constexpr std::pair<std::string_view, TableFormat> kNames[] = {
      {"text", TableFormat::kText}, {"csv", TableFormat::kCsv}, {"tsv", TableFormat::kTsv},
      {"xlsx", TableFormat::kXlsx}, {"ods", TableFormat::kOds}, {"xls", TableFormat::kXls},
  };
  for (const auto& [n, f] : kNames) {
    if (n == name) return f;
  }
  return std::nullopt;
}

bool LoadSheet(std::string_view bytes, TableFormat format, std::string_view sheet, SheetTable& table,
               std::string& error) {
  table = SheetTable{};
  error.clear();
  bool ok = false;
  try {
    ok = LoadAny(bytes, format, sheet, table, error);
  } catch (const std::exception&) {  // memory exhausted, or a library's own failure
    ok = false;
    error = kWorkbookDamaged;
  }
  if (ok && table.rows == 0) {
    const std::string& name = table.sheet_names.at(static_cast<std::size_t>(table.sheet));
    error = name.empty() ? std::string("文件中没有数据") : "工作表“" + name + "”中没有数据";
    ok = false;
  }
  if (!ok) table = SheetTable{};
  return ok;
}

bool LoadSheetFile(const std::string& path, TableFormat format, std::string_view sheet, SheetTable& table,
                   std::string& error) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes, error)) {
    table = SheetTable{};
    return false;
  }
  return LoadSheet(bytes, format, sheet, table, error);
}

bool ListSheets(const std::string& path, TableFormat format, std::vector<std::string>& names, std::string& error) {
  // The names come with the first sheet; an empty first sheet still names
  // them all, so that a workbook whose data stand on a later sheet can be
  // chosen from.
  names.clear();
  error.clear();
  std::string bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  SheetTable table;
  bool ok = false;
  try {
    ok = LoadAny(bytes, format, "", table, error);
  } catch (const std::exception&) {  // memory exhausted, or a library's own failure
    error = kWorkbookDamaged;
  }
  if (ok) names = std::move(table.sheet_names);
  return ok;
}

std::string SheetClippingMessage(const SheetTable& table) {
  if (!table.Clipped()) return std::string();
  std::string parts;
  if (table.rows > kSheetRowsLoaded) {
    parts = "前 " + std::to_string(kSheetRowsLoaded) + " 行（一行名称与 1000 行数据）";
  }
  if (table.columns > kSheetColumnsLoaded) {
    parts += (parts.empty() ? "" : "、") + ("前 " + std::to_string(kSheetColumnsLoaded) + " 列（一列标签与 24 列数值）");
  }
  return "工作表共 " + std::to_string(table.rows) + " 行 " + std::to_string(table.columns) + " 列，只读入了" + parts +
         "，其余没有读入";
}

}  // namespace chengheng
