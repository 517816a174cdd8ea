/*
 * Builds and runs the linear equation dialog. Grid row r + 1 holds equation r, with Y in column 2
 * and the coefficient of Xk in column 3k + 1; a combo chooses the number of unknowns, and a label
 * shows the result. Choosing an order runs LayOut, which rewrites the grey sign, label and header
 * cells and clears everything beyond the order. Solve lays the grid out again, reads Y and the
 * coefficients into 1-based arrays, and solves them on a BackgroundRun that posts progress marks
 * to the label. A stopped run restores the cells and the label.
 */
#include "ui/form_fang_cheng.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <exception>
#include <string>

#include "numeric/matrix.h"
#include "numeric/to_number.h"
#include "reports/equation_report.h"
#include "ui/platform/spreadsheet_grid.h"
#include "ui/platform/ui_helpers.h"
#include "ui/platform/wrap_label.h"

namespace chengheng {
namespace {

// Row 1 holds the headers, the equation rows follow, and the last row holds the reading note.
constexpr int kGridRows = 26;
// The 74 columns end with the label of X24: CoefficientColumn(24) is 73, and its label sits at 74.
// For X1 the sign slot is column 3, which holds "=" instead of "+".
constexpr int kGridColumns = 74;
constexpr int kNoteRow = 26;

const QColor kDarkBlue(0, 0, 128);
const QColor kDarkRed(128, 0, 0);
const QColor kSolveGreen(0x80, 0xE0, 0x80);
const QColor kHeaderBack(0xAD, 0xD8, 0xE6);
const QColor kUserBlue(0x41, 0x69, 0xE1);
const QColor kGeneratedGrey(0x69, 0x69, 0x69);
const QColor kBlack(0, 0, 0);

const QString kReadNote =
    QStringLiteral("Ｘ变量的系数：如果某列(行)的数值都为零，或某两列(两行)的数据完全对应成比例，则没有唯一解(无解或多解)。");

// Column of Xk's coefficient; its sign is one to the left, its label one to
// the right.
constexpr int CoefficientColumn(int k) { return 3 * k + 1; }

// Rewrites a value cell's raw text through NormalizeEquationCell. LayOut applies it to every Y and
// coefficient cell of the active equations.
void Normalize(CellTable& t, int row, int column) { t.Set(row, column, NormalizeEquationCell(t.Raw(row, column))); }

}  // namespace

FormFangCheng::FormFangCheng(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormFangCheng"));
  setModal(true);
  SetUpFixedWindow(this, QStringLiteral(" 澄衡"), 15120, 9420);
  BuildControls();
  FillTemplate();
  // Moving from entry 0 to entry 1 fires currentIndexChanged, so this is the grid's first LayOut,
  // and it runs after the template holds its example.
  combo_fcz_->setCurrentIndex(1);
}

void FormFangCheng::BuildControls() {
  auto* name = MakeLabel(this, "LabelName", QStringLiteral("求 解 线 性 方 程 组"), 240, 120, 9000, 600);
  name->setFont(SongFont(18, true));
  SetTextColor(name, kDarkBlue);

  combo_fcz_ = MakeCombo(this, "ComboFcz", 12000, 210, 2880, 400);
  combo_fcz_->setFont(SongFont(12));
  for (int n = kMinEquationOrder; n <= kMaxEquationOrder; ++n) combo_fcz_->addItem(Q(EquationOrderEntry(n)));
  // The signal is connected only after the items are added. Adding the first item already changes
  // the current index, and LayOut would then run before sp_biao_ exists.
  connect(combo_fcz_, &QComboBox::currentIndexChanged, this, &FormFangCheng::LayOut);

  auto* shuo_ming = MakeLabel(this, "LabelShuoMing",
                              QStringLiteral("请不要删除某行或某列，这将造成数据混乱；请仅修改蓝色数字所在格，"
                                             "灰色字母格是程序自动生成的，不要修改！"),
                              240, 780, 14640, 330);
  SetTextColor(shuo_ming, kDarkRed);

  sp_biao_ = new SpreadsheetGrid(kGridRows, kGridColumns, this);
  sp_biao_->setObjectName(QStringLiteral("SpBiao"));
  PlaceTwips(sp_biao_, 240, 1170, 14640, 5250);
  sp_biao_->SetDefaultFont(SongFont(10.5));
  sp_biao_->SetHeadersVisible(false);
  sp_biao_->SetDefaultRowHeight(22);
  sp_biao_->FitColumnsToText(kFittedColumnDigits);
  // Any change to the cells makes the shown result stale, so the label is cleared.
  connect(sp_biao_, &SpreadsheetGrid::CellsChanged, this, [this] { label_jie_guo_->clear(); });
  // The handler's return value tells the grid whether it took the paste as a whole block or
  // whether the grid should paste it cell by cell.
  sp_biao_->SetPasteHandler([this](const QString& text, int row, int) { return PasteEquations(text, row); });

  auto* read = MakeLabel(this, "LabRead", kReadNote, 240, 6495, 14640, 330);
  SetTextColor(read, kDarkBlue);

  but_ji_suan_ = MakeButton(
      this, "dcButJiSuan",
      QStringLiteral("处 理 原 始 数 据，读 取 各 列 的 系 数 数 组  ===>  利 用 行 列 式 求 解 方 程 组"), 240,
      6900, 14640, 540);
  but_ji_suan_->setFont(SongFont(12, true));
  SetBackground(but_ji_suan_, kSolveGreen);
  connect(but_ji_suan_, &QPushButton::clicked, this, &FormFangCheng::Solve);

  // A long result wraps between items, never inside one.
  auto* result = new WrapLabel(QString(), this);
  result->setObjectName(QStringLiteral("LabelJieGuo"));
  result->SetBlanksJoin(true);
  // Results break after an item's ideographic space, the progress line
  // between its marks.
  result->SetBreaksOnlyAfter({QStringLiteral("\u3000"), QString::fromUtf8(kEquationProgressMark.data(),
                                                                          static_cast<int>(kEquationProgressMark.size()))});
  PlaceTwips(result, 240, 7560, 14640, 1680);
  label_jie_guo_ = result;
  label_jie_guo_->setFont(SongFont(10.5));
  label_jie_guo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label_jie_guo_->setFrameShape(QFrame::StyledPanel);
  label_jie_guo_->setFrameShadow(QFrame::Sunken);
  label_jie_guo_->setMargin(4);
  SetTextColor(label_jie_guo_, kDarkBlue);
  SetBackground(label_jie_guo_, QColor(255, 255, 255));
}

void FormFangCheng::FillTemplate() {
  SpreadsheetGrid* sheet = sp_biao_->Worksheet(QStringLiteral("sheet1"));
  const int sign_width = 22;
  const int coefficient_width = 64;
  const int label_width = 44;
  sheet->SetColumnWidth(1, 40);
  sheet->SetColumnWidth(2, 72);
  for (int k = 1; k <= kMaxEquationOrder; ++k) {
    sheet->SetColumnWidth(CoefficientColumn(k) - 1, sign_width);
    sheet->SetColumnWidth(CoefficientColumn(k), coefficient_width);
    sheet->SetColumnWidth(CoefficientColumn(k) + 1, label_width);
  }

  CellStyle generated;
  generated.alignment = Qt::AlignCenter;
  generated.textColor = kGeneratedGrey;
  // The whole grid starts grey and centred, the generated look. The value columns then get the
  // user blue, and the header and note rows are styled last, over the same cells.
  sheet->SetStyle(CellRange{1, 1, kGridRows, kGridColumns}, generated);
  CellStyle user;
  user.textColor = kUserBlue;
  sheet->SetStyle(CellRange{1, 2, kGridRows, 2}, user);
  for (int k = 1; k <= kMaxEquationOrder; ++k) {
    sheet->SetStyle(CellRange{1, CoefficientColumn(k), kGridRows, CoefficientColumn(k)}, user);
  }
  CellStyle header;
  header.background = kHeaderBack;
  header.textColor = kBlack;
  header.bold = true;
  sheet->SetStyle(CellRange{1, 1, 1, kGridColumns}, header);
  CellStyle note;
  note.textColor = kDarkBlue;
  note.alignment = Qt::AlignLeft | Qt::AlignVCenter;
  sheet->SetStyle(CellRange{kNoteRow, 1, kNoteRow, kGridColumns}, note);

  sheet->Merge(CellRange{1, 2, 1, 3});
  sheet->Merge(CellRange{1, 4, 1, 5});
  for (int k = 2; k <= kMaxEquationOrder; ++k) {
    // From X2 on, each header spans its sign, coefficient and label columns, so its text is
    // written into the sign column. X1's header spans only columns 4..5, because column 3 belongs
    // to the merged "Y =" header.
    sheet->Merge(CellRange{1, CoefficientColumn(k) - 1, 1, CoefficientColumn(k) + 1});
  }
  sheet->Merge(CellRange{kNoteRow, 1, kNoteRow, 17});

  // Each row holds Y, then the coefficients of X1..X3: x1 + x2 + x3 = 5, x1 + 2x2 + 3x3 = 9 and x1
  // + 10x2 + 100x3 = 122, which are solved by X1 = 2, X2 = 2, X3 = 1.
  const double example[3][4] = {{5, 1, 1, 1}, {9, 1, 2, 3}, {122, 1, 10, 100}};
  sheet->Edit([&](CellTable& t) {
    for (int r = 0; r < 3; ++r) {
      t.SetNumber(r + 2, 2, example[r][0]);
      for (int k = 1; k <= 3; ++k) t.SetNumber(r + 2, CoefficientColumn(k), example[r][k]);
    }
    t.Set(kNoteRow, 1, S(kReadNote));
  });
}

// The combo's entries start at kMinEquationOrder, so the index is offset by that order.
int FormFangCheng::Order() const { return combo_fcz_->currentIndex() + kMinEquationOrder; }

void FormFangCheng::LayOut() {
  const int n = Order();
  sp_biao_->Worksheet(QStringLiteral("sheet1"))->Edit([n](CellTable& t) {
    t.Set(1, 1, "序号");
    t.Set(1, 2, "Y =");
    t.Set(1, 4, EquationHeaderText(1));
    for (int k = 2; k <= kMaxEquationOrder; ++k) t.Set(1, CoefficientColumn(k) - 1, EquationHeaderText(k));
    // Row numbers are written for every possible equation row, whatever the order.
    for (int r = 2; r <= kMaxEquationOrder + 1; ++r) t.Set(r, 1, std::to_string(r - 1));
    for (int r = 2; r <= n + 1; ++r) {
      t.Set(r, 3, "=");
      Normalize(t, r, 2);
      Normalize(t, r, CoefficientColumn(1));
      t.Set(r, CoefficientColumn(1) + 1, EquationVariableLabel(1));
      for (int k = 2; k <= kMaxEquationOrder; ++k) {
        const int c = CoefficientColumn(k);
        if (k <= n) {
          t.Set(r, c - 1, "+");
          Normalize(t, r, c);
          t.Set(r, c + 1, EquationVariableLabel(k));
        } else {
          // In each active equation, unknowns beyond the order lose their sign, value and label.
          t.Clear(r, c - 1, r, c + 1);
        }
      }
    }
    // Equations beyond the order are cleared, values included, so lowering the order discards
    // them.
    t.Clear(n + 2, 2, kMaxEquationOrder + 1, kGridColumns);
  });
  label_jie_guo_->setText(Q(EquationPlaceholderText()));
}

bool FormFangCheng::PasteEquations(const QString& text, int row) {
  const EquationPaste paste = ReadEquationPaste(S(text));
  if (paste.kind == EquationPaste::Kind::kNotEquations) return false;
  if (paste.kind != EquationPaste::Kind::kEquations) {
    ShowMessage(this, Q(EquationPasteRefusal(paste)));
    // Returning true keeps the grid from pasting the refused block cell by cell.
    return true;
  }
  // Y and the coefficients go into the value cells of the equations from
  // the current one on (as far up as the block needs to fit the system);
  // the grey cells stay the layout's. The order follows the block.
  const int n = paste.unknowns;
  // Changing the order runs LayOut first, so the block goes into a grid already laid out for n
  // unknowns.
  if (n != Order()) combo_fcz_->setCurrentIndex(n - kMinEquationOrder);
  const int lines = static_cast<int>(paste.rows.size());
  // The block starts at the current row but moves up so that it ends by equation n. With n = 3 and
  // two lines pasted at row 4, first is 3, and rows 3 and 4 are filled.
  const int first = std::clamp(row, 2, n + 2 - lines);
  sp_biao_->Edit([&](CellTable& t) {
    for (int i = 0; i < lines; ++i) {
      const std::vector<std::string>& fields = paste.rows[static_cast<std::size_t>(i)];
      t.Set(first + i, 2, fields[0]);
      for (int k = 1; k <= n; ++k) t.Set(first + i, CoefficientColumn(k), fields[static_cast<std::size_t>(k)]);
    }
  });
  label_jie_guo_->clear();  // as after any edit of the system
  return true;
}

void FormFangCheng::Solve() {
  if (run_.Running()) return;
  // A stopped solve puts back the result line and the cells as typed
  // (the layout below rewrites their numbers).
  const WidgetSnapshot before({label_jie_guo_});
  const CellTable typed = sp_biao_->Table();
  BusyCursor busy;
  const int n = Order();
  // LayOut normalizes the value cells, and the reads below take the normalized text.
  LayOut();
  label_jie_guo_->setText(Q(EquationWaitingText()));
  label_jie_guo_->repaint();
  const QString mark = QString::fromUtf8(kEquationProgressMark.data(), static_cast<int>(kEquationProgressMark.size()));
  auto progress = [this, &mark] {
    label_jie_guo_->setText(label_jie_guo_->text() + mark);
    label_jie_guo_->repaint();
  };

  const SpreadsheetGrid* sheet = sp_biao_->Worksheet(QStringLiteral("sheet1"));
  // y and a are 1-based: equation r - 1 sits in grid row r.
  Vector y(static_cast<std::size_t>(n) + 1, 0.0);
  for (int r = 2; r <= n + 1; ++r) y[static_cast<std::size_t>(r - 1)] = ToNumber(S(sheet->CellText(r, 2)));
  progress();
  Matrix a = Matrix::Square(n);
  for (int r = 2; r <= n + 1; ++r) {
    for (int k = 1; k <= n; ++k) a(r - 1, k) = ToNumber(S(sheet->CellText(r, CoefficientColumn(k))));
  }
  progress();

  // The solve runs on a worker thread; its progress marks are shown on this
  // one as they come.
  CramerCallbacks callbacks;
  // The worker thread must not touch widgets, so each progress report is posted to the interface
  // thread.
  callbacks.progress = [this, &progress](int, int) { run_.Post(progress); };
  std::string text;
  // The system cannot change while it is solved.
  sp_biao_->SetReadOnly(true);
  const ControlsLock lock({combo_fcz_, but_ji_suan_});
  const RunToolTip tip(this);
  // Run returns false when the run was stopped. text is written on the worker and read only after
  // Run returns.
  const bool finished = run_.Run([&](const BackgroundRun::StopTest& stop) {
    callbacks.stop = stop;
    try {
      text = SolveEquationSystem(n, y, a, callbacks).text;
    } catch (const std::exception&) {
      text = EquationErrorText();
    }
  });
  sp_biao_->SetReadOnly(false);
  if (!finished) {
    // Putting back the typed cells undoes the normalization LayOut applied before the run.
    sp_biao_->Edit([&](CellTable& t) { t = typed; });
    before.Restore();
    return;
  }
  label_jie_guo_->setText(Q(text));
}

void FormFangCheng::keyPressEvent(QKeyEvent* event) {
  if (!run_.StopOnEscape(event)) QDialog::keyPressEvent(event);
}

void FormFangCheng::done(int result) {
  // Stopping first ends the worker before the dialog closes.
  run_.Stop();
  QDialog::done(result);
}

}  // namespace chengheng
