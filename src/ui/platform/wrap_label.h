#pragma once

#include <QLabel>
#include <QStringList>

class QTextLayout;

namespace chengheng {

// A label of plain text that wraps in its own way while text() stays exactly
// the text it was given:
// - its lines stand a chosen distance apart, in em of its font (the CJK
//   fonts that stand in for 宋体 set lines about 1.44 em apart, 宋体 itself
//   1 em);
// - optionally an ordinary blank never breaks a line, so a result item such
//   as "X9= 2 ；" stays whole and lines break only after an ideographic
//   space or between Chinese characters;
// - optionally a line breaks only after one of a few given texts (such as
//   an ideographic space or a progress mark), never inside anything else.
// Line ends (CR LF, CR or LF) start new lines. The frame, margin, colours
// and horizontal alignment are the label's own.
class WrapLabel : public QLabel {
  Q_OBJECT

 public:
  explicit WrapLabel(const QString& text = QString(), QWidget* parent = nullptr);

  // 0 (the start value) keeps the font's own line spacing.
  void SetLineSpacing(double em);
  void SetBlanksJoin(bool join);
  // Lines break only right after these texts (scanned from the left, each
  // occurrence taken whole); empty: wherever the text allows.
  void SetBreaksOnlyAfter(const QStringList& breaks);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString ShownText() const;
  // Lays the text out in lines of the given width from y = 0; returns the
  // height the lines take.
  double LayOut(QTextLayout& layout, double width) const;

  double line_spacing_em_ = 0;
  bool blanks_join_ = false;
  QStringList breaks_;
};

}  // namespace chengheng
