/*
 * Draws a label's plain text through its own QTextLayout, so line spacing and break points can
 * differ from QLabel's while text() stays unchanged. ShownText rewrites the stored text for
 * layout: line ends become line separators, blanks may become no-break spaces, and joiners limit
 * where lines may break. LayOut places that text's lines at a given width and returns their
 * height. heightForWidth and paintEvent both run ShownText and LayOut, so the measured height
 * matches the drawn one. Each setter stores its option, then asks for new geometry and a repaint,
 * because both depend on it.
 */
#include "ui/platform/wrap_label.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <cmath>

namespace chengheng {

WrapLabel::WrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setWordWrap(true);
  // Plain text keeps markup characters as typed, matching the plain QTextLayout drawn in
  // paintEvent.
  setTextFormat(Qt::PlainText);
}

void WrapLabel::SetLineSpacing(double em) {
  line_spacing_em_ = em;
  updateGeometry();
  update();
}

void WrapLabel::SetBlanksJoin(bool join) {
  blanks_join_ = join;
  updateGeometry();
  update();
}

void WrapLabel::SetBreaksOnlyAfter(const QStringList& breaks) {
  breaks_ = breaks;
  updateGeometry();
  update();
}

QString WrapLabel::ShownText() const {
  QString shown = text();
  // CR LF is replaced before lone CR and LF, so the pair gives one line separator, not two.
  shown.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  shown.replace(u'\r', QChar::LineSeparator);
  shown.replace(u'\n', QChar::LineSeparator);
  // A no-break space joins what a blank separates.
  if (blanks_join_) shown.replace(u' ', QChar::Nbsp);
  if (breaks_.isEmpty()) return shown;
  // A word joiner between any two characters of a line, a zero-width space
  // right after each break text: lines can break there and nowhere else.
  QString joined;
  for (qsizetype i = 0; i < shown.size();) {
    qsizetype taken = 1;
    bool breaks_here = false;
    for (const QString& b : breaks_) {
      if (!b.isEmpty() && QStringView(shown).mid(i).startsWith(b)) {
        taken = b.size();
        breaks_here = true;
        break;
      }
    }
    joined += shown.mid(i, taken);
    i += taken;
    // Nothing is added after the last character or beside a line separator, which already starts a
    // line.
    if (i < shown.size() && joined.back() != QChar::LineSeparator && shown[i] != QChar::LineSeparator) {
      joined += breaks_here ? QChar(0x200B) : QChar(0x2060);
    }
  }
  return joined;
}

double WrapLabel::LayOut(QTextLayout& layout, double width) const {
  // Only the horizontal part of the alignment goes to the layout; paintEvent applies the vertical
  // part by moving the top.
  QTextOption option(QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  const bool own_spacing = line_spacing_em_ > 0;
  const double em = QFontInfo(font()).pixelSize();
  // With own spacing, a 16 px font and 1.44 em give a step of 23.04 px between line tops.
  const double step = own_spacing ? line_spacing_em_ * em : QFontMetricsF(font()).lineSpacing();
  double bottom = 0;
  int count = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++count) {
    line.setLineWidth(width);
    const double top = count * step;
    if (own_spacing) {
      // Each line box is step high and holds the em box of its characters
      // centred: 0.88 em above the baseline and 0.12 em below, where CJK
      // fonts draw their ideographs.
      line.setPosition(QPointF(0, top + (step - em) / 2 + 0.88 * em - line.ascent()));
      bottom = top + step;
    } else {
      line.setPosition(QPointF(0, top));
      // The height ends at the last line's own height, not at a full step below it.
      bottom = top + line.height();
    }
  }
  layout.endLayout();
  return bottom;
}

int WrapLabel::heightForWidth(int width) const {
  // Margin and frame come off both sides of the width and are added back to the height.
  const int inner = width - 2 * margin() - 2 * frameWidth();
  QTextLayout layout(ShownText(), font());
  return static_cast<int>(std::ceil(LayOut(layout, inner))) + 2 * margin() + 2 * frameWidth();
}

QSize WrapLabel::sizeHint() const {
  // QLabel's hint height would use QLabel's own wrapping, so only its width is kept and the height
  // is computed here.
  const int width = QLabel::sizeHint().width();
  return {width, heightForWidth(width)};
}

// Layouts cannot squeeze the label below the height its text needs at that width.
QSize WrapLabel::minimumSizeHint() const { return sizeHint(); }

void WrapLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  QTextLayout layout(ShownText(), font());
  const double height = LayOut(layout, area.width());
  double top = area.top();
  // With an area 100 high and text 60 high, centring adds 20 to the top and bottom alignment adds
  // 40.
  if (alignment() & Qt::AlignVCenter) top += (area.height() - height) / 2;
  if (alignment() & Qt::AlignBottom) top += area.height() - height;
  // The disabled colour group greys the text of a disabled label.
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  layout.draw(&painter, QPointF(area.left(), top));
}

}  // namespace chengheng
