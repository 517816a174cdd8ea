/*
 * Builds reading notes and turns them into display text. NoteAt caps a note's quoted text, and
 * NoteValueCell records a value cell only when its text is not a plain decimal. ShownText escapes
 * control characters before any file text is quoted. ReadNoteLines picks notes by kind with
 * OfKinds, lists up to `examples` of them through Examples, and names each one with ReadNotePlace.
 */
#include "data/read_notes.h"

#include <algorithm>

#include "numeric/number_text.h"
#include "numeric/to_number.h"

namespace chengheng {
namespace {

// The column letters of a grid column: 1 is A, 27 is AA.
std::string ColumnLetters(int column) {
  std::string letters;
  // The letters run base 26 with no zero digit and are built from the last letter forwards. For
  // example, 28 gives 'A'+27%26 = B, then (28-1)/26 = 1 gives A, so the result is "AB".
  for (int c = column; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters;
}

// The text goes through ShownText first, so a control character in a cell cannot break the warning
// line.
std::string Quoted(std::string_view text) { return "“" + ShownText(text) + "”"; }

// The notes of the given kinds, in their order.
std::vector<const ReadNote*> OfKinds(const ReadNotes& notes, std::initializer_list<ReadNoteKind> kinds) {
  std::vector<const ReadNote*> out;
  for (const ReadNote& n : notes.notes) {
    // A note is taken when its kind is anywhere in the list, and the notes keep their stored
    // order.
    if (std::find(kinds.begin(), kinds.end(), n.kind) != kinds.end()) out.push_back(&n);
  }
  return out;
}

// The first `examples` items joined by "；", and "等" when there are more.
template <typename Describe>
std::string Examples(const std::vector<const ReadNote*>& found, std::size_t examples, Describe describe) {
  std::string out;
  for (std::size_t i = 0; i < found.size() && i < examples; ++i) {
    if (i > 0) out += "；";
    out += describe(*found[i]);
  }
  // With 7 notes and 5 examples, five items are joined and "；等" follows.
  if (found.size() > examples) out += "；等";
  return out;
}

}  // namespace

ReadNote NoteAt(ReadNoteKind kind, int row, int column, std::string_view text) {
  ReadNote note;
  note.kind = kind;
  note.row = row;
  note.column = column;
  if (text.size() > kNoteTextLimit) {
    std::size_t end = kNoteTextLimit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    note.text = std::string(text.substr(0, end)) + "…";
  } else {
    note.text = std::string(text);
  }
  return note;
}

std::string ShownText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto escape = [](std::string& out, unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Each C0 byte or DEL becomes \x plus two hex digits, high nibble first: ESC (0x1B) gives
    // "\x1B".
    if (c < 0x20 || c == 0x7F) {
      escape(out, c);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // The lead byte C2 is dropped and only the second byte is shown, so C2 85 becomes "\x85".
      // The ++i skips that second byte.
      escape(out, static_cast<unsigned char>(text[++i]));  // U+0080..U+009F in UTF-8
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsCleanNumberText(std::string_view text) { return ReadPlainDecimal(text).has_value(); }

void NoteValueCell(ReadNotes* notes, int row, int column, int data_row, int data_column, std::string_view text,
                   double value) {
  // A null collection or a plain decimal text records nothing, so only cells read by the looser
  // rule are marked.
  if (notes == nullptr || IsCleanNumberText(text)) return;
  ReadNote note =
      NoteAt(value == 0 ? ReadNoteKind::kReadAsZero : ReadNoteKind::kReadAsPrefix, row, column, text);
  note.value = value;
  note.data_row = data_row;
  note.data_column = data_column;
  notes->notes.push_back(std::move(note));
}

std::string ReadNoteTip(const ReadNote& note) { return "按 " + StorableText(note.value) + " 读取"; }

std::string ReadNotePlace(const ReadNotes& notes, const ReadNote& note) {
  // Column 0 or below stands for a whole row, so only the row is named, in grids and text files
  // alike.
  if (note.column <= 0) return "第 " + std::to_string(note.row) + " 行";
  // Row 4, column 2 gives "B4".
  if (notes.grid) return ColumnLetters(note.column) + std::to_string(note.row);
  return "第 " + std::to_string(note.row) + " 行第 " + std::to_string(note.column) + " 项";
}

std::vector<std::string> ReadNoteLines(const ReadNotes& notes, std::size_t examples) {
  std::vector<std::string> lines;
  const auto place = [&](const ReadNote& n) { return ReadNotePlace(notes, n); };
  const auto count = [](const std::vector<const ReadNote*>& found) { return std::to_string(found.size()); };

  // Both cell kinds share one line and one count, in their stored order.
  const auto cells = OfKinds(notes, {ReadNoteKind::kReadAsZero, ReadNoteKind::kReadAsPrefix});
  if (!cells.empty()) {
    lines.push_back(count(cells) + " 个数值格的内容不是单纯的数，已按数读取：" +
                    Examples(cells, examples, [&](const ReadNote& n) {
                      return place(n) + " " + Quoted(n.text) + " " + ReadNoteTip(n);
                    }));
  }
  const auto bare = OfKinds(notes, {ReadNoteKind::kRowWithoutValues});
  if (!bare.empty()) {
    lines.push_back(count(bare) + " 行只有标签、没有数值（有效列数因此为 0）：" +
                    Examples(bare, examples, [&](const ReadNote& n) { return place(n) + " " + Quoted(n.text); }));
  }
  const auto gaps = OfKinds(notes, {ReadNoteKind::kValuesAfterGap});
  if (!gaps.empty()) {
    lines.push_back(count(gaps) + " 行在空格之后还有数值，这些数值没有读入：" +
                    Examples(gaps, examples, [&](const ReadNote& n) { return "自 " + place(n) + " 起"; }));
  }
  // Each note of this kind and the two kinds below gets its own line, built from its row or place
  // and its count of rows left out.
  for (const ReadNote* n : OfKinds(notes, {ReadNoteKind::kRowsAfterStop})) {
    lines.push_back("第 " + std::to_string(n->row) + " 行的第一个数值格是空的，读取到此为止：此后有数值的 " +
                    std::to_string(n->count) + " 行没有读入");
  }
  for (const ReadNote* n : OfKinds(notes, {ReadNoteKind::kRowsBeyondLimit})) {
    lines.push_back("只读入前 1000 行数据：其后的 " + std::to_string(n->count) + " 行没有读入（自" + place(*n) + "起）");
  }
  for (const ReadNote* n : OfKinds(notes, {ReadNoteKind::kColumnsBeyondLimit})) {
    lines.push_back("每行只读入 24 个数值：" + std::to_string(n->count) + " 行在第 24 个数值之后还有数值，没有读入（首见于 " +
                    place(*n) + "）");
  }
  return lines;
}

}  // namespace chengheng
