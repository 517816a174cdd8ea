#pragma once

#include <string>
#include <string_view>

#include "data/read_notes.h"
#include "data/workspace.h"

namespace chengheng {

// Turns full-width digits and signs into their ASCII forms: U+3000 to a blank,
// runs of blanks shortened (four, three, two, two in separate passes), then
// ― ＋ · ． ， ＃ ＠ ＊ ＆ ／ and ０..９ to their ASCII counterparts, each step a
// left-to-right pass over the whole text. Empty text, or a text not greater
// than a single TAB, gives empty text.
std::string NormalizeText(std::string_view text);

inline constexpr const char* kNoFormattedData = "文本中没有发现格式数据！";

// Fills the workspace (which the caller has reset) from free text: lines end
// at CR (CR LF), a line starting with "*" before the first data line names
// the columns, every other non-empty line is a row: an optional label, then up
// to 24 values separated by `separator` (TAB is accepted too), each read by the
// numeric-prefix rule. labels_always makes the first field of every row its
// label; otherwise a row has a label when it starts with a character outside
// "0123456789.+-". A name, or a row's label, that starts with a double quote
// runs to its closing quote ("" inside being one quote) and is taken as it
// stands between the quotes, separators, TABs and full-width signs
// included; values are split at every separator. Returns empty text on
// success and kNoFormattedData when the text holds no line. With notes, also
// lists what the read took other than as it stands (positions are lines and
// fields); the workspace is the same either way.
std::string ReadDataText(std::string_view text, bool labels_always, std::string_view separator,
                         Workspace& ws, ReadNotes* notes = nullptr);

// The workspace as aligned text: a name line starting with "*", then one line
// per row, fields joined by blank + separator + blank, labels and names padded
// on the right and values on the left to the column widths (by display
// width), each line ended by CR LF. A name or label that holds a comma (an
// ASCII or a full-width one), a TAB or the separator, or that starts with a
// double quote, is written in double quotes (QuotedText), its padding
// outside them, so that ReadDataText reads it back whole. Built in
// ws.TidyText, which the result refers to.
const std::string& WriteDataText(Workspace& ws, bool with_labels, std::string_view separator);

// The text in double quotes, each quote inside doubled: a CSV field's form.
std::string QuotedText(std::string_view text);

// Replaces every occurrence of `from` in a left-to-right pass of
// non-overlapping matches.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// The same replacement in place: no copy when nothing matches, and one pass
// without allocating when `to` is no longer than `from` (a large file goes
// through some thirty such steps when it is read).
void ReplaceAllInPlace(std::string& text, std::string_view from, std::string_view to);

}  // namespace chengheng
