#pragma once

#include <QFont>
#include <QMessageBox>
#include <QString>
#include <optional>
#include <string>

class QWidget;
class QLabel;
class QPushButton;
class QComboBox;
class QCheckBox;
class QLineEdit;

namespace chengheng {

class SpreadsheetGrid;

// The program title, shown on message boxes that have no title of their own.
inline const QString kProgramTitle = QStringLiteral("澄衡");

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

// 宋体 at a point size.
QFont SongFont(double points, bool bold = false);

// The font of the report boxes: CJK characters exactly twice as wide as the
// others, as in 宋体, so report columns padded by display width line up.
QFont ReportFont(double points);

// Places a child at a rectangle given in twips.
void PlaceTwips(QWidget* w, double x, double y, double width, double height);

// A fixed-size window of the given client size in twips, with a close box
// only, centred on the screen when shown.
void SetUpFixedWindow(QWidget* window, const QString& caption, double width_twips,
                      double height_twips);
void CentreOnScreen(QWidget* window);

// Controls named by their control names, so tests find them as users see them.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, double x, double y,
                  double w, double h);
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, double x,
                        double y, double w, double h);
QComboBox* MakeCombo(QWidget* parent, const char* name, double x, double y, double w, double h);
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, double x, double y,
                     double w, double h);
// A one-line text box that shows the start of its text after every change
// the user does not make himself: a figure too long for the box keeps its
// sign and leading digits in view, where a plain box would scroll to the
// tail. The user's typing, clicking and pasting move the cursor as usual.
QLineEdit* MakeLineEdit(QWidget* parent, const QString& name, double x, double y, double w, double h);

void SetBackground(QWidget* w, const QColor& c);
void SetTextColor(QWidget* w, const QColor& c);

// The look of a window's title label: 宋体 24 pt bold, dark blue.
void SetTitleLook(QWidget* label);

// The look of a grid that shows a table with names along its top row and
// its left column: no headers; 宋体 at `points`; columns `column_points` wide,
// widening for their figures; rows `row_points` high; the top row and the
// left column centred, on `edge` when given; the corner cell in red.
void SetUpNamedTableSheet(SpreadsheetGrid* sheet, double points, double column_points, double row_points,
                          std::optional<QColor> edge = std::nullopt);

// Message boxes with an OK button (the title defaults to the program title),
// and a Yes / No question.
void ShowMessage(QWidget* parent, const QString& text, const QString& title = kProgramTitle,
                 QMessageBox::Icon icon = QMessageBox::Information);
bool AskYesNo(QWidget* parent, const QString& text, const QString& title = kProgramTitle);

// Shows the busy pointer for as long as it lives.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace chengheng
