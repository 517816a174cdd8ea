/*
 * Loads one sheet of an .xlsx package from a zip container. It finds the workbook part through the
 * root relationships (or the usual path), reads the sheet list and the workbook's relationships,
 * and picks the chosen sheet. It then streams the shared strings and that sheet's XML through
 * handlers into a SheetBuilder. The shared strings are read first, so the sheet handler can check
 * each index against their count, skip blank ones and take texts directly. When their texts pass
 * kSharedStringsKept, the sheet handler queues the block's string cells, and a second pass over
 * the shared strings fetches only those texts. Each handler carries its parse state in flags
 * between StartElement, Characters and EndElement calls.
 */
#include "data/workbook/xlsx_reader.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <vector>

#include "data/cell_table.h"
#include "numeric/display_width.h"
#include "data/workbook/sheet_builder.h"
#include "data/workbook/xml_stream.h"

namespace chengheng {
namespace {

using Status = ZipContainer::Status;

// Shared strings are kept whole up to this many bytes of text; a larger table
// is read a second time for just the strings the loaded block uses.
constexpr std::size_t kSharedStringsKept = 16U << 20;

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

void AppendCapped(std::string& out, std::string_view text) {
  // The total is capped, not each piece: with out at kMaxCellText - 2 bytes, only the first 2
  // bytes of text are appended, and once out is full further pieces are dropped.
  if (out.size() < kMaxCellText) out.append(text.substr(0, kMaxCellText - out.size()));
}

// The escapes _xHHHH_ by which the format writes characters XML cannot hold
// (_x000D_ for CR; _x005F_ for an underscore that would start one).
std::string UnescapeOoxml(std::string text) {
  // Text with no "_x" at all is returned unchanged without building a copy.
  if (text.find("_x") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned int cp = 0;
    // An escape needs exactly four hex digits between "_x" and "_", all consumed by from_chars;
    // "_x000D_" becomes code point 0x0D, while "_x00GZ_" is copied literally.
    if (text.compare(i, 2, "_x") == 0 && i + 7 <= text.size() && text[i + 6] == '_' &&
        std::from_chars(text.data() + i + 2, text.data() + i + 6, cp, 16).ptr == text.data() + i + 6) {
      AppendUtf8(out, static_cast<char32_t>(cp));
      // Together with the loop's ++i this passes all seven characters of the escape.
      i += 6;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A part's name from a relationship's target: absolute ("/xl/worksheets/
// sheet1.xml") or relative to the folder of the part that holds the
// relationship, with "." and ".." segments and %-escapes resolved.
std::string ResolvePart(std::string_view folder, std::string_view target) {
  // A leading slash makes the target absolute from the package root; otherwise folder, which
  // FolderOf returns ending in '/' or empty, is prefixed as is.
  std::string path = target.substr(0, 1) == "/" ? std::string(target.substr(1)) : std::string(folder) + std::string(target);
  std::string decoded;
  for (std::size_t i = 0; i < path.size(); ++i) {
    unsigned int byte = 0;
    // A '%' followed by two hex digits becomes that byte; any other '%' is kept, and backslashes
    // become slashes.
    if (path[i] == '%' && i + 3 <= path.size() &&
        std::from_chars(path.data() + i + 1, path.data() + i + 3, byte, 16).ptr == path.data() + i + 3) {
      decoded += static_cast<char>(byte);
      i += 2;
    } else {
      decoded += path[i] == '\\' ? '/' : path[i];
    }
  }
  std::vector<std::string> segments;
  std::size_t start = 0;
  // Using <= lets the last segment be split off too. Empty segments are dropped and ".." never
  // climbs above the root: folder "xl/" with target "../media/a.xml" gives segments [media, a.xml]
  // and the name "media/a.xml".
  while (start <= decoded.size()) {
    std::size_t end = decoded.find('/', start);
    if (end == std::string::npos) end = decoded.size();
    const std::string segment = decoded.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& s : segments) out += (out.empty() ? "" : "/") + s;
  return out;
}

std::string FolderOf(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  // The trailing slash is kept so ResolvePart can join it to a relative target: "xl/workbook.xml"
  // gives "xl/", a name without a slash gives "".
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// The relationships part of a part: xl/workbook.xml's is xl/_rels/workbook.xml.rels.
std::string RelationshipsOf(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? part : part.substr(slash + 1);
  // A part without a folder, "workbook.xml", gives "_rels/workbook.xml.rels".
  return FolderOf(part) + "_rels/" + std::string(name) + ".rels";
}

struct Relationship {
  std::string type;
  std::string target;  // resolved to a part name
};

// The relationships of a part by id (internal targets only).
class RelationshipsHandler final : public XmlHandler {
 public:
  explicit RelationshipsHandler(std::string folder) : folder_(std::move(folder)) {}
  void StartElement(std::string_view, std::string_view name, const XmlAttributes& a) override {
    if (name != "Relationship") return;
    const char* id = a.Get("", "Id");
    const char* type = a.Get("", "Type");
    const char* target = a.Get("", "Target");
    const char* mode = a.Get("", "TargetMode");
    // A Relationship lacking an id, a type or a target is ignored rather than failing the read.
    if (id == nullptr || type == nullptr || target == nullptr) return;
    if (mode != nullptr && std::string_view(mode) == "External") return;
    // try_emplace keeps the first of duplicate ids.
    relationships.try_emplace(id, Relationship{type, ResolvePart(folder_, target)});
  }
  void EndElement(std::string_view, std::string_view) override {}
  void Characters(std::string_view) override {}

  // The target of the first relationship whose type ends in `kind` (the
  // transitional and the strict namespaces differ only before it).
  const Relationship* OfKind(std::string_view kind) const {
    // The map is walked in id order, so the first match is the one with the lowest id as a string,
    // not the first in the document.
    for (const auto& [id, r] : relationships) {
      if (EndsWith(r.type, kind)) return &r;
    }
    return nullptr;
  }

  // Ids to their relationships, with targets already resolved against folder_.
  std::map<std::string, Relationship> relationships;

 private:
  std::string folder_;
};

// The main document of the package, from its root relationships, or the
// usual part when the package has none.
std::string WorkbookPart(ZipContainer& zip, Status& status) {
  status = Status::kOk;
  // Without root relationships the fixed path is tried; a failed read of them returns an empty
  // name with status set.
  if (zip.Has("_rels/.rels")) {
    RelationshipsHandler rels("");
    status = ReadXmlEntry(zip, "_rels/.rels", rels);
    if (status != Status::kOk) return std::string();
    // A relationship whose target is not in the zip falls through to the fixed path.
    if (const Relationship* r = rels.OfKind("/officeDocument"); r != nullptr && zip.Has(r->target)) return r->target;
  }
  // An empty name tells callers this is not a workbook package.
  return zip.Has("xl/workbook.xml") ? "xl/workbook.xml" : std::string();
}

// The sheets of workbook.xml in order, each with its relationship id.
class WorkbookHandler final : public XmlHandler {
 public:
  void StartElement(std::string_view, std::string_view name, const XmlAttributes& a) override {
    if (name != "sheet") return;
    const char* n = a.Get("", "name");
    // r:id, in whichever relationships namespace the file uses.
    const char* id = a.Get("http://schemas.openxmlformats.org/officeDocument/2006/relationships", "id");
    if (id == nullptr) id = a.Get("http://purl.oclc.org/ooxml/officeDocument/relationships", "id");
    // Both vectors grow together for each sheet, so an index into names is also the index of that
    // sheet's id; a missing attribute becomes "".
    names.emplace_back(n != nullptr ? n : "");
    ids.emplace_back(id != nullptr ? id : "");
  }
  void EndElement(std::string_view, std::string_view) override {}
  void Characters(std::string_view) override {}

  std::vector<std::string> names;
  std::vector<std::string> ids;
};

// The shared strings: their count, which of them are blank, and their texts
// while they fit kSharedStringsKept (or, on a second reading, the texts of
// the indexes asked for).
class SharedStringsHandler final : public XmlHandler {
 public:
  // wanted: nullptr to keep every text while they fit, else the sorted
  // indexes whose texts are kept.
  explicit SharedStringsHandler(const std::vector<std::size_t>* wanted) : wanted_(wanted) {}

  void StartElement(std::string_view, std::string_view name, const XmlAttributes&) override {
    // Each si starts a new string, dropping any text left from the last one.
    if (name == "si") {
      in_item_ = true;
      text_.clear();
    } else if (name == "rPh") {
      // Phonetic runs can nest, so a depth is counted, and their t elements are never collected.
      ++phonetic_;
    } else if (name == "t" && in_item_ && phonetic_ == 0) {
      in_text_ = true;
    }
  }
  void EndElement(std::string_view, std::string_view name) override {
    if (name == "t") {
      in_text_ = false;
    } else if (name == "rPh") {
      // The floor at zero keeps an unmatched end tag from pushing the depth negative.
      phonetic_ = std::max(0, phonetic_ - 1);
    } else if (name == "si" && in_item_) {
      in_item_ = false;
      // The escapes are undone only once the whole string is gathered, since one could span two
      // Characters calls.
      Add(UnescapeOoxml(std::move(text_)));
    }
  }
  void Characters(std::string_view text) override {
    if (in_text_) AppendCapped(text_, text);
  }

  // The number of si seen, which SheetHandler uses as the bound of a valid index.
  std::size_t count = 0;
  std::vector<bool> blank;
  std::vector<std::string> texts;  // by index (first pass), or by position in wanted
  bool complete = true;            // the first pass kept every text

 private:
  void Add(std::string text) {
    const std::size_t index = count++;
    if (wanted_ == nullptr) {
      blank.push_back(text.find_first_not_of(" \t\r\n") == std::string::npos);
      // Texts are kept while their summed size fits. The first string that would pass
      // kSharedStringsKept frees every kept text and clears complete, after which only blankness
      // is recorded.
      if (complete && kept_ + text.size() <= kSharedStringsKept) {
        kept_ += text.size();
        texts.push_back(std::move(text));
      } else if (complete) {
        complete = false;
        texts.clear();
        texts.shrink_to_fit();
      }
    } else if (std::binary_search(wanted_->begin(), wanted_->end(), index)) {
      texts.resize(static_cast<std::size_t>(
          std::lower_bound(wanted_->begin(), wanted_->end(), index) - wanted_->begin()) + 1);
      texts.back() = std::move(text);
    }
  }

  const std::vector<std::size_t>* wanted_;
  bool in_item_ = false;
  bool in_text_ = false;
  int phonetic_ = 0;
  std::string text_;
  std::size_t kept_ = 0;
};

// One worksheet's cells, merged ranges and shared-string references.
class SheetHandler final : public XmlHandler {
 public:
  SheetHandler(SheetBuilder& builder, const SharedStringsHandler& strings) : builder_(builder), strings_(strings) {}

  void StartElement(std::string_view, std::string_view name, const XmlAttributes& a) override {
    // Inside a cell only its children are handled; returning keeps nested names from being taken
    // as rows, cells or merges.
    if (in_cell_) {
      if (name == "v") {
        in_value_ = true;
      } else if (name == "is") {
        in_inline_ = true;
        has_inline_ = true;
      } else if (name == "rPh") {
        ++phonetic_;
      } else if (name == "t" && in_inline_ && phonetic_ == 0) {
        in_text_ = true;
      }
      return;
    }
    // Cells and rows count only inside sheetData.
    if (name == "c" && in_data_) {
      StartCell(a);
    } else if (name == "row" && in_data_) {
      const char* r = a.Get("", "r");
      long n = 0;
      // r is 1-based. A missing or unreadable r continues from the previous row, and column_
      // resets to -1 so a cell without its own reference lands in column 0.
      row_ = r != nullptr && Number(r, n) && n >= 1 ? n - 1 : row_ + 1;
      column_ = -1;
    } else if (name == "sheetData") {
      in_data_ = true;
    } else if (name == "mergeCell") {
      if (const char* ref = a.Get("", "ref")) Merge(ref);
    }
  }

  void EndElement(std::string_view, std::string_view name) override {
    if (in_cell_) {
      if (name == "c") {
        EndCell();
      } else if (name == "v") {
        in_value_ = false;
      } else if (name == "is") {
        in_inline_ = false;
      } else if (name == "t") {
        in_text_ = false;
      } else if (name == "rPh") {
        phonetic_ = std::max(0, phonetic_ - 1);
      }
      return;
    }
    if (name == "sheetData") in_data_ = false;
  }

  void Characters(std::string_view text) override {
    if (in_value_) {
      AppendCapped(value_, text);
    } else if (in_text_) {
      AppendCapped(inline_, text);
    }
  }

  // A shared string the loaded block uses, put in place once the texts are
  // known.
  struct StringCell {
    long row;
    long column;
    std::size_t index;
  };
  std::vector<StringCell> string_cells;
  bool sound = true;  // no reference to a shared string that does not exist

 private:
  // The whole text must be a number: "12 " and "" both fail.
  static bool Number(std::string_view text, long& n) {
    const auto res = std::from_chars(text.data(), text.data() + text.size(), n);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
  }

  void StartCell(const XmlAttributes& a) {
    in_cell_ = true;
    value_.clear();
    inline_.clear();
    has_inline_ = false;
    phonetic_ = 0;
    const char* t = a.Get("", "t");
    // A cell without a t attribute is a number.
    type_ = t != nullptr ? t : "n";
    int r = 0, c = 0;
    const char* ref = a.Get("", "r");
    // The reference's row and column are used as 1-based; without one, the cell takes the next
    // column of its row.
    if (ref != nullptr && ParseCellReference(ref, r, c)) {
      row_ = r - 1;
      column_ = c - 1;
    } else {
      ++column_;
    }
    // row_ starts at -1, so a cell before any row element goes to row 0.
    if (row_ < 0) row_ = 0;
  }

  void EndCell() {
    in_cell_ = in_value_ = in_inline_ = in_text_ = false;
    // The value is an index into the shared strings, trimmed of spaces. An empty value puts
    // nothing, and an index that does not parse or is out of range marks the sheet unsound.
    if (type_ == "s") {
      long index = -1;
      const std::size_t first = value_.find_first_not_of(' ');
      if (first == std::string::npos) return;
      if (!Number(std::string_view(value_).substr(first, value_.find_last_not_of(' ') - first + 1), index) ||
          index < 0 || static_cast<std::size_t>(index) >= strings_.count) {
        sound = false;
        return;
      }
      const auto i = static_cast<std::size_t>(index);
      // A blank shared string adds no cell at all, not even to the sheet's extent.
      if (strings_.blank[i]) return;
      // Inside the loaded block the text is put now when every text was kept, and otherwise queued
      // with its position. Outside the block, only the extent grows.
      if (SheetBuilder::InBlock(row_, column_)) {
        if (strings_.complete) {
          builder_.Put(row_, column_, strings_.texts[i]);
        } else {
          builder_.Extend(row_, column_);
          string_cells.push_back({row_, column_, i});
        }
      } else {
        builder_.Extend(row_, column_);
      }
    } else if (type_ == "inlineStr") {
      // An inline string takes its is text when it has one, else its v value.
      builder_.Put(row_, column_, UnescapeOoxml(has_inline_ ? std::move(inline_) : std::move(value_)));
    } else if (type_ == "str") {
      builder_.Put(row_, column_, UnescapeOoxml(std::move(value_)));
    } else if (type_ == "b") {
      const std::size_t first = value_.find_first_not_of(" \t\r\n");
      // Any first non-space character other than '0' counts as true.
      if (first != std::string::npos) builder_.Put(row_, column_, BooleanCellText(value_[first] != '0'));
    } else if (type_ == "e") {
      builder_.Put(row_, column_, value_);
    } else if (type_ == "d") {
      double serial = 0;
      // A date is stored as a serial day when its ISO text converts; otherwise the text is kept.
      if (SerialDayOfIsoText(value_, serial)) {
        builder_.PutNumber(row_, column_, serial);
      } else {
        builder_.Put(row_, column_, value_);
      }
    } else {
      // Every other type, "n" included, is passed on as number text.
      builder_.PutNumberText(row_, column_, value_);
    }
  }

  void Merge(std::string_view ref) {
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    // Merged ranges are turned from 1-based to 0-based; a ref that does not parse is ignored.
    if (ParseCellRange(ref, r1, c1, r2, c2)) builder_.Merge(r1 - 1, c1 - 1, r2 - 1, c2 - 1);
  }

  SheetBuilder& builder_;
  const SharedStringsHandler& strings_;
  bool in_data_ = false;
  bool in_cell_ = false;
  bool in_value_ = false;
  bool in_inline_ = false;
  bool has_inline_ = false;
  bool in_text_ = false;
  int phonetic_ = 0;
  long row_ = -1;
  long column_ = -1;
  std::string type_;
  std::string value_;
  std::string inline_;
};

}  // namespace

bool IsXlsxPackage(ZipContainer& zip) {
  Status status = Status::kOk;
  // A package whose root relationships fail to read still counts as xlsx, so LoadXlsx reports that
  // read error rather than treating the file as another type.
  return !WorkbookPart(zip, status).empty() || status != Status::kOk;
}

bool LoadXlsx(ZipContainer& zip, std::string_view choice, SheetTable& table, std::string& error) {
  const auto fail = [&](Status status) {
    // A part that the package names but does not hold is reported as damage, not as missing.
    error = ContainerError(status == Status::kMissing ? Status::kDamaged : status);
    return false;
  };
  Status status = Status::kOk;
  const std::string workbook = WorkbookPart(zip, status);
  if (status != Status::kOk || workbook.empty()) return fail(status);
  WorkbookHandler sheets;
  if ((status = ReadXmlEntry(zip, workbook, sheets)) != Status::kOk) return fail(status);
  RelationshipsHandler rels(FolderOf(workbook));
  const std::string rels_part = RelationshipsOf(workbook);
  // The workbook's relationships are optional here; without them every lookup by id fails below.
  if (zip.Has(rels_part) && (status = ReadXmlEntry(zip, rels_part, rels)) != Status::kOk) return fail(status);
  if (sheets.names.empty()) return fail(Status::kDamaged);

  const int chosen = SheetChoice(choice).Pick(sheets.names);
  if (chosen < 0) {
    error = NoSuchSheet(choice, sheets.names);
    return false;
  }
  // sheets.ids runs parallel to sheets.names, so the chosen index selects its id.
  const auto sheet_rel = rels.relationships.find(sheets.ids[static_cast<std::size_t>(chosen)]);
  if (sheet_rel == rels.relationships.end() || !zip.Has(sheet_rel->second.target)) return fail(Status::kDamaged);

  SharedStringsHandler strings(nullptr);
  const Relationship* shared = rels.OfKind("/sharedStrings");
  // Without a shared strings part, strings keeps a count of 0, so any cell of type "s" makes the
  // sheet unsound.
  if (shared != nullptr && zip.Has(shared->target) &&
      (status = ReadXmlEntry(zip, shared->target, strings, XmlNames::kLocal)) != Status::kOk) {
    return fail(status);
  }

  SheetBuilder builder(table);
  SheetHandler cells(builder, strings);
  if ((status = ReadXmlEntry(zip, sheet_rel->second.target, cells, XmlNames::kLocal)) != Status::kOk) {
    return fail(status);
  }
  // Checked only after the whole sheet is read, since the handler cannot stop the parse.
  if (!cells.sound) return fail(Status::kDamaged);
  // Cells are queued only when complete is false, which needs a shared strings part that was read,
  // so shared is set here.
  if (!cells.string_cells.empty()) {
    // The shared strings did not fit: the texts of those the block uses.
    std::vector<std::size_t> wanted;
    for (const auto& c : cells.string_cells) wanted.push_back(c.index);
    std::sort(wanted.begin(), wanted.end());
    // Sorted and unique, as the second SharedStringsHandler binary-searches wanted.
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    SharedStringsHandler again(&wanted);
    if ((status = ReadXmlEntry(zip, shared->target, again, XmlNames::kLocal)) != Status::kOk) return fail(status);
    // Every wanted index must have turned up in the second reading.
    if (again.texts.size() != wanted.size()) return fail(Status::kDamaged);
    for (const auto& c : cells.string_cells) {
      const auto at = std::lower_bound(wanted.begin(), wanted.end(), c.index) - wanted.begin();
      builder.Put(c.row, c.column, again.texts[static_cast<std::size_t>(at)]);
    }
  }
  builder.Finish();
  // TooLarge is checked once the builder has finished.
  if (builder.TooLarge()) return fail(Status::kTooLarge);
  table.sheet = chosen;
  table.sheet_names = std::move(sheets.names);
  return true;
}

}  // namespace chengheng
