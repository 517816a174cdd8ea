#include "ui/platform/ui_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

#include "picture/twips.h"
#include "ui/platform/spreadsheet_grid.h"

namespace chengheng {

QFont SongFont(double points, bool bold) {
  QFont f(QStringLiteral("宋体"));
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

QFont ReportFont(double points) {
  QFont f(QStringLiteral("Noto Sans Mono CJK SC"));
  f.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("宋体")});
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSizeF(points);
  return f;
}

void PlaceTwips(QWidget* w, double x, double y, double width, double height) {
  w->setGeometry(TwipsToPixels(x), TwipsToPixels(y), TwipsToPixels(width), TwipsToPixels(height));
}

void SetUpFixedWindow(QWidget* window, const QString& caption, double width_twips, double height_twips) {
  window->setWindowTitle(caption);
  window->setFixedSize(TwipsToSize(width_twips, height_twips));
  window->setWindowFlags((window->windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) |
                         Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint);
  window->setFont(SongFont(9));
}

void CentreOnScreen(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize size = window->frameGeometry().size().isValid() ? window->frameGeometry().size() : window->size();
  // A window larger than the screen keeps its title bar and top-left corner
  // on it.
  const QPoint centred = area.center() - QPoint(size.width() / 2, size.height() / 2);
  window->move(std::max(centred.x(), area.left()), std::max(centred.y(), area.top()));
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, double x, double y, double w, double h) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  PlaceTwips(l, x, y, w, h);
  return l;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, double x, double y, double w,
                        double h) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  PlaceTwips(b, x, y, w, h);
  return b;
}

QComboBox* MakeCombo(QWidget* parent, const char* name, double x, double y, double w, double h) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setMaxVisibleItems(20);
  PlaceTwips(c, x, y, w, h);
  return c;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, double x, double y, double w,
                     double h) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(QString::fromLatin1(name));
  PlaceTwips(c, x, y, w, h);
  return c;
}

namespace {

// A text box that tells the user's own edits from the program's: a text the
// program sets (which puts the cursor at its end) is shown from its start.
// A selection the program makes (select all, as on focus by Tab) stays.
// A text wider than the box is never cut without a mark: while the box has
// no focus an ellipsis stands over its right edge, and the tooltip holds
// the whole text (after the box's own tooltip, when it has one).
class StartShowingLineEdit final : public QLineEdit {
 public:
  // The room the text has: the contents less the line edit's own margins.
  QRect TextRoom() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect room = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
    room.adjust(kInnerMargin, 0, -kInnerMargin, 0);
    return room;
  }
  bool TextCut() const {
    return QFontMetricsF(font()).horizontalAdvance(displayText()) > TextRoom().width() + 0.5;
  }

  explicit StartShowingLineEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, &StartShowingLineEdit::ShowStart);
    // Setting the text a box already holds moves the cursor without a change.
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] {
      if (!hasSelectedText()) ShowStart();
    });
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override { ByUser([&] { QLineEdit::keyPressEvent(e); }); }
  void inputMethodEvent(QInputMethodEvent* e) override { ByUser([&] { QLineEdit::inputMethodEvent(e); }); }
  void mousePressEvent(QMouseEvent* e) override { ByUser([&] { QLineEdit::mousePressEvent(e); }); }
  void mouseMoveEvent(QMouseEvent* e) override { ByUser([&] { QLineEdit::mouseMoveEvent(e); }); }
  void mouseReleaseEvent(QMouseEvent* e) override { ByUser([&] { QLineEdit::mouseReleaseEvent(e); }); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { ByUser([&] { QLineEdit::mouseDoubleClickEvent(e); }); }
  void dragMoveEvent(QDragMoveEvent* e) override { ByUser([&] { QLineEdit::dragMoveEvent(e); }); }
  void dropEvent(QDropEvent* e) override { ByUser([&] { QLineEdit::dropEvent(e); }); }
  void contextMenuEvent(QContextMenuEvent* e) override { ByUser([&] { QLineEdit::contextMenuEvent(e); }); }

  void paintEvent(QPaintEvent* e) override {
    QLineEdit::paintEvent(e);
    if (hasFocus() || !TextCut()) return;
    QPainter painter(this);
    const QRect room = TextRoom();
    const QString mark = QStringLiteral("…");
    const int width = QFontMetrics(font()).horizontalAdvance(mark) + kInnerMargin;
    // The mark ends where the text room does; its patch covers the text up
    // to the edge of the contents, where the text is clipped.
    const QRect text_end(room.right() - width + 1, room.top(), width, room.height());
    const QRect cover(text_end.topLeft(), QPoint(room.right() + kInnerMargin, room.bottom()));
    painter.fillRect(cover, palette().brush(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Base));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(text_end, Qt::AlignRight | Qt::AlignVCenter, mark);
  }

  bool event(QEvent* e) override {
    if (e->type() == QEvent::ToolTip && TextCut()) {
      const QString own = toolTip();
      QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), own.isEmpty() ? text() : own + QLatin1Char('\n') + text(),
                         this);
      return true;
    }
    return QLineEdit::event(e);
  }

 private:
  template <typename F>
  void ByUser(F&& handle) {
    ++user_actions_;
    handle();
    --user_actions_;
  }

  void ShowStart() {
    if (user_actions_ == 0 && cursorPosition() != 0) setCursorPosition(0);
  }

  static constexpr int kInnerMargin = 2;  // what QLineEdit keeps free beside its text
  int user_actions_ = 0;
};

}  // namespace

QLineEdit* MakeLineEdit(QWidget* parent, const QString& name, double x, double y, double w, double h) {
  auto* e = new StartShowingLineEdit(parent);
  e->setObjectName(name);
  PlaceTwips(e, x, y, w, h);
  return e;
}

void SetBackground(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Button, c);
  p.setColor(QPalette::Window, c);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void SetTextColor(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::ButtonText, c);
  p.setColor(QPalette::Text, c);
  w->setPalette(p);
}

void SetTitleLook(QWidget* label) {
  label->setFont(SongFont(24, true));
  SetTextColor(label, QColor(0, 0, 128));
}

void SetUpNamedTableSheet(SpreadsheetGrid* sheet, double points, double column_points, double row_points,
                          std::optional<QColor> edge) {
  sheet->SetHeadersVisible(false);
  sheet->SetDefaultFont(SongFont(points));
  sheet->SetDefaultColumnWidth(PointsToPixels(column_points));
  sheet->SetDefaultRowHeight(PointsToPixels(row_points));
  sheet->FitColumnsToText(kFittedColumnDigits);
  CellStyle names;
  names.alignment = Qt::AlignCenter;
  names.background = edge;
  sheet->SetStyle(CellRange{1, 1, sheet->RowCount(), 1}, names);
  sheet->SetStyle(CellRange{1, 1, 1, sheet->ColumnCount()}, names);
  CellStyle corner;
  corner.textColor = QColor(255, 0, 0);
  sheet->SetStyle(CellRange{1, 1, 1, 1}, corner);
}

namespace {

// A desktop theme may give message-box texts a font of its own; the
// program's boxes speak in 宋体 like its windows.
int ExecBox(QMessageBox& box) {
  box.setObjectName(QStringLiteral("MessageBox"));
  box.setFont(SongFont(9));
  return box.exec();
}

}  // namespace

void ShowMessage(QWidget* parent, const QString& text, const QString& title, QMessageBox::Icon icon) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
  ExecBox(box);
}

bool AskYesNo(QWidget* parent, const QString& text, const QString& title) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::Yes);
  return ExecBox(box) == QMessageBox::Yes;
}

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace chengheng
