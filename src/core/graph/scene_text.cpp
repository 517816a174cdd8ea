/*
 * Turns a PlotScene into a line-based text and parses that text back. The text holds a header
 * line, then the canvas width and height, then the item count. Each item then gives its kind,
 * part, six coordinates, colour and text length on one line, followed by the raw text and a line
 * break. Numbers are written as hexadecimal floats, so reading them back yields the same doubles.
 * SceneFromText returns nullopt on any deviation from this layout, including trailing bytes.
 */
#include "graph/scene_text.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace chengheng {
namespace {

constexpr std::string_view kHeader = "chengheng-scene 1\n";
constexpr int kLastKind = static_cast<int>(SceneItemKind::Text);
constexpr int kLastPart = static_cast<int>(ScenePart::Curves);

void PutNumber(std::string& out, double v) {
  char buffer[64];
  // Hex format keeps every bit of the double; the longest such form is about two dozen characters,
  // well inside the buffer.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::hex);
  out.append(buffer, r.ptr);
  out += ' ';
}

void PutInteger(std::string& out, std::uint64_t v, char end = ' ') {
  out += std::to_string(v);
  out += end;
}

// Reads the fields of the text one at a time, each ended by one blank or
// line break.
class Reader {
 public:
  explicit Reader(std::string_view text) : rest_(text) {}

  // Matches a literal prefix and consumes it; on a mismatch nothing is consumed.
  bool Expect(std::string_view s) {
    if (rest_.substr(0, s.size()) != s) return false;
    rest_.remove_prefix(s.size());
    return true;
  }

  std::optional<double> Number() {
    double v = 0;
    const auto r = std::from_chars(rest_.data(), rest_.data() + rest_.size(), v, std::chars_format::hex);
    if (r.ec != std::errc() || !Skip(r.ptr)) return std::nullopt;
    return v;
  }

  std::optional<std::uint64_t> Integer() {
    std::uint64_t v = 0;
    const auto r = std::from_chars(rest_.data(), rest_.data() + rest_.size(), v);
    if (r.ec != std::errc() || !Skip(r.ptr)) return std::nullopt;
    return v;
  }

  std::optional<std::string> Bytes(std::uint64_t n) {
    // The text is taken by length rather than by separator, so it may itself hold blanks or line
    // breaks; the byte right after it must be the closing line break, which is why n equal to the
    // remaining size is rejected.
    if (n >= rest_.size() || rest_[n] != '\n') return std::nullopt;
    std::string s(rest_.substr(0, n));
    rest_.remove_prefix(n + 1);
    return s;
  }

  bool AtEnd() const { return rest_.empty(); }

 private:
  // Every field must be followed by exactly one blank or line break, so a field that runs to the
  // end of the input fails.
  bool Skip(const char* end) {
    const std::size_t used = static_cast<std::size_t>(end - rest_.data());
    if (used >= rest_.size() || (rest_[used] != ' ' && rest_[used] != '\n')) return false;
    rest_.remove_prefix(used + 1);
    return true;
  }

  std::string_view rest_;
};

}  // namespace

std::string SceneToText(const PlotScene& scene) {
  std::string out(kHeader);
  out += "canvas ";
  PutNumber(out, scene.CanvasWidth);
  PutNumber(out, scene.CanvasHeight);
  out += "items ";
  // The item count ends its line, so each item starts on a line of its own.
  PutInteger(out, scene.Items.size(), '\n');
  for (const SceneItem& item : scene.Items) {
    PutInteger(out, static_cast<std::uint64_t>(item.Kind));
    PutInteger(out, static_cast<std::uint64_t>(item.Part));
    for (const double v : {item.X1, item.Y1, item.X2, item.Y2, item.Radius, item.FontSize}) PutNumber(out, v);
    PutInteger(out, item.Colour);
    PutInteger(out, item.Text.size(), '\n');
    out += item.Text;
    out += '\n';
  }
  return out;
}

std::optional<PlotScene> SceneFromText(std::string_view text) {
  Reader in(text);
  PlotScene scene;
  if (!in.Expect(kHeader) || !in.Expect("canvas ")) return std::nullopt;
  const auto width = in.Number();
  const auto height = in.Number();
  if (!width || !height || !in.Expect("items ")) return std::nullopt;
  scene.CanvasWidth = *width;
  scene.CanvasHeight = *height;
  const auto count = in.Integer();
  // Each item takes more than 16 bytes: a count beyond that is a lie.
  if (!count || *count > text.size() / 16) return std::nullopt;
  scene.Items.reserve(static_cast<std::size_t>(*count));
  for (std::uint64_t i = 0; i < *count; ++i) {
    SceneItem item;
    const auto kind = in.Integer();
    const auto part = in.Integer();
    // Kind and part must lie within their enumerations, from zero up to the last enumerator, so
    // the casts below always give a named value.
    if (!kind || !part || *kind > kLastKind || *part > kLastPart) return std::nullopt;
    item.Kind = static_cast<SceneItemKind>(*kind);
    item.Part = static_cast<ScenePart>(*part);
    for (double* v : {&item.X1, &item.Y1, &item.X2, &item.Y2, &item.Radius, &item.FontSize}) {
      const auto n = in.Number();
      if (!n) return std::nullopt;
      *v = *n;
    }
    const auto colour = in.Integer();
    const auto length = in.Integer();
    // The colour must fit in 32 bits before it is narrowed.
    if (!colour || *colour > 0xFFFFFFFFu || !length) return std::nullopt;
    item.Colour = static_cast<std::uint32_t>(*colour);
    auto bytes = in.Bytes(*length);
    if (!bytes) return std::nullopt;
    item.Text = std::move(*bytes);
    scene.Items.push_back(std::move(item));
  }
  // Bytes left after the last item make the whole text invalid.
  if (!in.AtEnd()) return std::nullopt;
  return scene;
}

}  // namespace chengheng
