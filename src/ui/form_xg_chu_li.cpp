/*
 * The main window. Raw data is typed into or loaded into a grid, the read button turns the grid
 * into the shared workspace, and buttons open the analysis windows on it. A read goes through
 * ReadTheGrid: ReadGrid fills state_.workspace, WriteGrid rewrites the grid in tidy form with
 * marks on cells that were taken as numbers, and ShowReadResult fills the counts and the Y/X lists
 * and enables the analyses. Any edit or replacement of the grid disables the analyses again until
 * the next read. A load fills a separate LoadedData and replaces the workspace only on success.
 * RecordGrid pushes a snapshot into history_ before each rewrite, and OnRestore takes it back.
 */
#include "ui/form_xg_chu_li.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <optional>

#include "data/read_notes.h"
#include "data/text_file.h"
#include "data/text_format.h"
#include "numeric/number_text.h"
#include "reports/determinant_message.h"
#include "reports/error_report.h"
#include "ui/form_fang_cheng.h"
#include "ui/form_han_shu_jsq.h"
#include "ui/form_test.h"
#include "ui/form_tong_ji.h"
#include "ui/form_wu_cha.h"
#include "ui/form_xg_duo_yuan.h"
#include "ui/form_xg_fen_xi.h"
#include "ui/form_xg_hun_yuan.h"
#include "ui/form_xg_ju_zhen.h"
#include "ui/form_zhi_shi.h"
#include "ui/platform/clickable_label.h"
#include "ui/platform/file_dialogs.h"
#include "ui/platform/open_url.h"
#include "ui/platform/sheet_choice_dialog.h"
#include "ui/platform/spreadsheet_grid.h"
#include "picture/twips.h"
#include "ui/platform/ui_helpers.h"
#include "version.h"

namespace chengheng {
namespace {

// Shows a window modally, centred, until the user closes it.
template <typename Window, typename... Args>
void ShowModal(Args&&... args) {
  // The window lives on the stack, so it is destroyed as soon as exec returns.
  Window window(std::forward<Args>(args)...);
  CentreOnScreen(&window);
  window.exec();
}

const QColor kDarkRed(128, 0, 0);
// The background of the read button.
const QColor kReadGreen(0x80, 0xE0, 0x80);

// The tint of a cell whose text the read took as a number other than as it
// stood.
const QColor kReadMarkTint(0xFF, 0xDD, 0xA8);

const QString kOperationSteps =
    QStringLiteral("操作步骤： 1、输入原始数据； 2、执行数据读取； 3、设置参数(前两项)； 4、选择命令按钮，执行相关操作。");

const char* const kLoadFailed = "提取文件中数据时出现异常！";
// A marker, not a message. RunLoad stores it when the work throws, and callers compare against it
// to tell memory exhaustion apart from a reader's own error text; it is never shown.
const char* const kMemoryExhausted = "memory";

bool IsCellNote(const ReadNote& note) {
  // Only these two kinds belong to a cell and are marked in the grid. Every other kind is reported
  // by LeftOutLines.
  return note.kind == ReadNoteKind::kReadAsZero || note.kind == ReadNoteKind::kReadAsPrefix;
}

// The marks of the cells a read took as numbers, where the tidy grid shows
// them: data row r in grid row r + 1, value column c in grid column c, one
// further right with the label column. The tooltip quotes the text the cell
// held (its start, when long) and what it was read as.
std::vector<CellMark> ReadMarks(const ReadNotes& notes, bool with_labels) {
  // Longer texts are cut to their first 40 characters plus "…". For example, a 55-character text
  // shows 40 characters and the ellipsis.
  constexpr qsizetype kQuotedChars = 40;
  std::vector<CellMark> marks;
  for (const ReadNote& n : notes.notes) {
    // A note without a data cell (row or column below 1) has no place to mark.
    if (!IsCellNote(n) || n.data_row < 1 || n.data_column < 1) continue;
    QString text = Q(ShownText(n.text));
    if (text.size() > kQuotedChars) text = text.left(kQuotedChars) + QChar(0x2026);
    // For example, data row 3, column 2 becomes grid cell (4, 3) with the label column and (4, 2)
    // without it.
    marks.push_back(CellMark{n.data_row + 1, n.data_column + (with_labels ? 1 : 0), kReadMarkTint,
                             QStringLiteral("“%1” %2").arg(text, Q(ReadNoteTip(n)))});
  }
  return marks;
}

// What a read left out (rows and values past the limits or after a gap, rows
// without values), as lines for a message; the cells read as numbers are
// marked in the grid instead. Empty when nothing was left out.
std::vector<std::string> LeftOutLines(const ReadNotes& notes) {
  // Keeps the grid information but only the notes that are not cell notes, so ReadNoteLines
  // formats just what was left out.
  ReadNotes left_out{notes.grid, {}};
  for (const ReadNote& n : notes.notes) {
    if (!IsCellNote(n)) left_out.notes.push_back(n);
  }
  return ReadNoteLines(left_out);
}

// The lines of a message, a blank line between them: each may wrap.
QString JoinLines(const std::vector<std::string>& lines) {
  QStringList out;
  for (const std::string& line : lines) out << Q(line);
  // A blank line separates the lines, and each line may wrap on its own.
  return out.join(QStringLiteral("\n\n"));
}

// Entry i is the caption for order i + 2, covering orders 2 to 9, matching the button loop and
// OnDeterminant.
const char* const kDeterminantCaptions[8] = {"2 阶行列式", "3 阶行列式", "4 阶行列式", "5 阶行列式",
                                             "6阶行列式",  "7 阶行列式", "8 阶行列式", "9 阶行列式"};

}  // namespace

// What a load brings in: the data read, what the read noted, and for a sheet
// what was cut from it and, when the read found no data row, its cells.
struct LoadedData {
  Workspace workspace;
  ReadNotes notes;
  std::string status;    // the text reader's word on a file without data
  std::string clipping;  // SheetClippingMessage
  // Set only when the sheet was read but gave no data row. OnLoad then copies these cells into the
  // grid as they are.
  std::optional<CellTable> sheet_cells;
};

FormXgChuLi::FormXgChuLi(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("FormXgChuLi"));
  SetUpFixedWindow(this, QStringLiteral(" 澄衡"), 15120, 10080);
  BuildControls();
  LoadStartState();
}

void FormXgChuLi::BuildControls() {
  label_name_ = new ClickableLabel(QStringLiteral("澄衡"), this);
  label_name_->setObjectName(QStringLiteral("LabelName"));
  SetTitleLook(label_name_);
  label_name_->setCursor(Qt::PointingHandCursor);
  PlaceTwips(label_name_, 300, 90, 1500, 720);
  // Clicking the title opens the home page.
  connect(label_name_, &ClickableLabel::clicked, this, [] { OpenUrl(kHomePageUrl); });

  label_version_ = MakeLabel(this, "LabelVersion", QString(), 1800, 420, 1000, 300);

  auto* wcx_caption = MakeLabel(this, "LabelWuCha", QStringLiteral("设置拟合函数的误差基线"), 2900, 180, 2400, 330);
  wcx_caption->setToolTip(QStringLiteral("误差分析及回归分析的误差基线"));
  combo_wcx_ = MakeCombo(this, "ComboWCX", 5300, 150, 1300, 360);
  combo_wcx_->setToolTip(QStringLiteral("误差分析及回归分析的误差基线"));
  for (const std::string& e : ErrorBaselineEntries()) combo_wcx_->addItem(Q(e));
  // Every change of the baseline goes into state_ at once. The analysis entry points also refresh
  // it before they open a window.
  connect(combo_wcx_, &QComboBox::currentIndexChanged, this, [this] { RefreshErrorBaseline(); });

  but_zhi_shi_ = MakeButton(this, "dcButZhiShi", QStringLiteral("基础知识"), 6800, 120, 1300, 420);
  connect(but_zhi_shi_, &QPushButton::clicked, this, &FormXgChuLi::OpenKnowledgePage);

  const QString fgf_tip = QStringLiteral("存储数据时的分隔符，平时请不要随意修改分隔符！");
  auto* fgf = MakeLabel(this, "LabelFgf", QStringLiteral(" 数据分隔符"), 8300, 180, 1300, 330);
  fgf->setToolTip(fgf_tip);
  combo_fgf_ = MakeCombo(this, "ComboFgf", 9600, 150, 900, 360);
  combo_fgf_->addItems({QStringLiteral(","), QStringLiteral("/"), QStringLiteral("%"), QStringLiteral("$"),
                        QStringLiteral("#"), QStringLiteral("@"), QStringLiteral("&"), QStringLiteral(";"),
                        QStringLiteral("TAB")});
  combo_fgf_->setToolTip(fgf_tip);
  // The list is disabled, so it stays at the entry ShowReadResult or the start sets (index 0, the
  // comma). Text loads use its current text, while a save always writes commas.
  combo_fgf_->setEnabled(false);

  check_idf_ = MakeCheck(this, "CheckIdF", QStringLiteral("读取数据是否有序号"), 10800, 150, 2800, 360);
  check_idf_->setChecked(true);
  check_pid_ = MakeCheck(this, "CheckPId", QStringLiteral("存储数据是否有序号"), 10800, 570, 2800, 360);
  check_pid_->setChecked(true);
  check_pid_->setToolTip(QStringLiteral("存储成果时，是否带有序号一栏"));
  MakeLabel(this, "LabelFgf2", QStringLiteral("涉及到角度时，全采用百分制角，例：89.9999接近直角。"), 2900, 600,
            7700, 330);

  sheet_a_ = new SpreadsheetGrid(kGridRows, 74, this);
  sheet_a_->setObjectName(QStringLiteral("SheetA"));
  PlaceTwips(sheet_a_, 240, 1080, 10320, 6720);
  sheet_a_->SetDefaultFont(SongFont(11));
  sheet_a_->SetHeadersVisible(false);
  sheet_a_->FitColumnsToText(kFittedColumnDigits);
  CellStyle centred;
  centred.alignment = Qt::AlignCenter;
  // Column 1, where the row labels go, is centred.
  sheet_a_->SetStyle(CellRange{1, 1, kGridRows, 1}, centred);
  // Every edit of the cells goes through OnGridChanged, which drops marks and invalidates the last
  // read.
  connect(sheet_a_, &SpreadsheetGrid::CellsChanged, this, [this] { OnGridChanged(); });

  but_ti_qu_ = MakeButton(this, "dcButTiQu", QStringLiteral("提取数据"), 240, 7920, 2460, 450);
  but_ti_qu_->setToolTip(QStringLiteral("从已有的文本文件中提取数据"));
  but_bao_cun_ = MakeButton(this, "dcButBaoCun", QStringLiteral("保存数据"), 2860, 7920, 2460, 450);
  but_bao_cun_->setToolTip(QStringLiteral("向文本文件中存储数据"));
  but_hui_fu_ = MakeButton(this, "dcButHuiFu", QStringLiteral("恢复前值"), 5480, 7920, 2460, 450);
  but_hui_fu_->setToolTip(QStringLiteral("恢复至整理前的状态"));
  but_clear_ = MakeButton(this, "dcButClear", QStringLiteral("清空数据"), 8100, 7920, 2460, 450);
  but_clear_->setToolTip(QStringLiteral("清空数据，并存储整理字符串"));
  connect(but_ti_qu_, &QPushButton::clicked, this, &FormXgChuLi::OnLoad);
  connect(but_bao_cun_, &QPushButton::clicked, this, &FormXgChuLi::OnSave);
  connect(but_hui_fu_, &QPushButton::clicked, this, &FormXgChuLi::OnRestore);
  connect(but_clear_, &QPushButton::clicked, this, &FormXgChuLi::OnClear);

  but_du_qv_ = MakeButton(this, "dcButDuQv",
                          QStringLiteral("处 理 数 据  ===>  读 取 原 始 数 据 数 组 至 内 存"), 240, 8520, 14640,
                          540);
  but_du_qv_->setFont(SongFont(12, true));
  SetBackground(but_du_qv_, kReadGreen);
  connect(but_du_qv_, &QPushButton::clicked, this, &FormXgChuLi::ReadRawData);

  // Odd indices are captions and even indices show the matching count. Index 0 is unused.
  const char* captions[] = {nullptr, "总行数：", nullptr, "有效列数：", nullptr, "冗余列数：", nullptr,
                            "可用行数：", nullptr, "可用列数：", nullptr};
  for (int i = 1; i <= 10; ++i) {
    const int pair = (i - 1) / 2;  // 0..4
    const double x = 10800 + (pair % 2) * 2100 + ((i % 2 == 0) ? 1250 : 0);
    const double y = 1080 + (pair / 2) * 360;
    // Names run Label01 to Label10, padded to two digits.
    const QByteArray name = QStringLiteral("Label%1").arg(i, 2, 10, QChar('0')).toLatin1();
    count_labels_[static_cast<std::size_t>(i)] =
        MakeLabel(this, name.constData(), captions[i] ? QString::fromUtf8(captions[i]) : QString(), x, y,
                  i % 2 == 0 ? 800 : 1250, 330);
  }
  SetTextColor(count_labels_[6], kDarkRed);

  MakeLabel(this, "LabelYL", QStringLiteral("Y 轴"), 10800, 2250, 600, 360);
  combo_yz_ = MakeCombo(this, "ComboYZ", 11400, 2220, 3480, 380);
  combo_yz_->setToolTip(QStringLiteral("设定 Y 轴对应的数据列"));
  MakeLabel(this, "LabelXL", QStringLiteral("X 轴"), 10800, 2700, 600, 360);
  combo_xz_ = MakeCombo(this, "ComboXZ", 11400, 2670, 3480, 380);
  combo_xz_->setToolTip(QStringLiteral("设定 X 轴对应的数据列"));
  connect(combo_yz_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Y entries list columns 1 to ValidColumnCount, so index i is column i + 1. A cleared list
    // (index −1) gives column 0 and keeps the old name.
    state_.selection.YColumn = index + 1;
    if (index >= 0 && index < state_.workspace.ValidColumnCount) {
      state_.selection.YName = state_.workspace.ColumnNames[static_cast<std::size_t>(index) + 1];
    }
  });
  connect(combo_xz_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // X entry 0 is the blank entry standing for 频数, and entry i is column i.
    state_.selection.XColumn = index;
    if (index == 0) {
      state_.selection.XName = "频数";
    } else if (index > 0 && index <= state_.workspace.ValidColumnCount) {
      state_.selection.XName = state_.workspace.ColumnNames[static_cast<std::size_t>(index)];
    }
  });

  const double x1 = 10800, x2 = 12900, bw = 1980;
  but_002yuan_ = MakeButton(this, "dcBut002Yuan", QStringLiteral("一元 相关性分析"), x1, 3180, bw, 450);
  but_wu_cha_ = MakeButton(this, "dcButWuCha", QStringLiteral("误 差 分 析"), x2, 3180, bw, 450);
  but_duo_yuan_ = MakeButton(this, "dcButDuoYuan", QStringLiteral("多元 相关性分析"), x1, 3720, bw, 450);
  but_hun_yuan_ = MakeButton(this, "dcButHunYuan", QStringLiteral("组合 相关性分析"), x2, 3720, bw, 450);
  but_tong_ji_ = MakeButton(this, "dcButTongJi", QStringLiteral("数 理 统 计"), x1, 4260, bw, 450);
  but_ju_zhen_ = MakeButton(this, "dcButJuZhen", QStringLiteral("多元线性相关矩阵"), x2, 4260, bw, 450);
  // The buttons form two columns of four, rows 480 apart from y = 4860. Even i goes left and odd i
  // goes right.
  for (int i = 0; i < 8; ++i) {
    const QByteArray name = QStringLiteral("dcButHls_%1").arg(i).toLatin1();
    but_hls_[static_cast<std::size_t>(i)] =
        MakeButton(this, name.constData(), QString::fromUtf8(kDeterminantCaptions[i]), i % 2 == 0 ? x1 : x2,
                   4860 + (i / 2) * 480, bw, 420);
    // i is captured by value, and OnDeterminant turns it into order i + 2.
    connect(but_hls_[static_cast<std::size_t>(i)], &QPushButton::clicked, this, [this, i] { OnDeterminant(i); });
  }
  but_fang_cheng_ = MakeButton(this, "dcButFangCheng", QStringLiteral("求 解 方 程 组"), x1, 6900, bw, 450);
  but_han_shu_ = MakeButton(this, "dcButHanShu", QStringLiteral("函 数 图 形 分 析"), x2, 6900, bw, 450);
  but_ji_suan_ = MakeButton(this, "dcButJiSuan", QStringLiteral("计 算 常 用 函 数"), x1, 7440, 4080, 450);

  connect(but_002yuan_, &QPushButton::clicked, this, &FormXgChuLi::OnOneVariable);
  connect(but_wu_cha_, &QPushButton::clicked, this, &FormXgChuLi::OnErrorAnalysis);
  // These two windows open without FillAnalysisSelectionFromLists, so the baseline is refreshed
  // here.
  connect(but_tong_ji_, &QPushButton::clicked, this, [this] {
    RefreshErrorBaseline();
    OpenStatisticsWindow();
  });
  // Multivariate and combination analyses check first that a read has produced data.
  connect(but_duo_yuan_, &QPushButton::clicked, this, [this] { OnNeedsData(&FormXgChuLi::OpenMultivariateWindow); });
  connect(but_hun_yuan_, &QPushButton::clicked, this, [this] { OnNeedsData(&FormXgChuLi::OpenCombinationWindow); });
  connect(but_ju_zhen_, &QPushButton::clicked, this, [this] {
    RefreshErrorBaseline();
    OpenCorrelationMatrix();
  });
  connect(but_fang_cheng_, &QPushButton::clicked, this, &FormXgChuLi::OpenEquationWindow);
  connect(but_han_shu_, &QPushButton::clicked, this, &FormXgChuLi::OnFunctionGraph);
  connect(but_ji_suan_, &QPushButton::clicked, this, &FormXgChuLi::OpenCalculatorWindow);

  label_read_ = new ClickableLabel(kOperationSteps, this);
  label_read_->setObjectName(QStringLiteral("LabelRead"));
  label_read_->setWordWrap(true);
  label_read_->setFont(SongFont(11));
  PlaceTwips(label_read_, 240, 9240, 14640, 660);
  // Double-clicking the steps line opens the timing test.
  connect(label_read_, &ClickableLabel::doubleClicked, this, &FormXgChuLi::OpenTimingTest);
}

void FormXgChuLi::LoadStartState() {
  // Sets the baseline list and stores its value before any read can use it.
  combo_wcx_->setCurrentIndex(kDefaultErrorBaselineEntry);
  RefreshErrorBaseline();
  combo_fgf_->setCurrentIndex(0);
  ResetReadState();
  history_ = GridHistory{};
  but_hui_fu_->setEnabled(false);
  label_version_->setText(QStringLiteral(CHENGHENG_VERSION));
  count_labels_[7]->setText(QStringLiteral("可用行数："));
  count_labels_[9]->setText(QStringLiteral("可用列数："));
  ResetWorkspace(state_.workspace);
  // The limits are shown from the freshly reset workspace.
  count_labels_[8]->setText(QString::number(state_.workspace.RowLimit));
  count_labels_[10]->setText(QString::number(state_.workspace.ColumnLimit));
  // The grid starts with demonstration data. It has not been read, so the analyses stay disabled.
  sheet_a_->Edit([](CellTable& t) { FillDemonstrationTable(t); });
}

void FormXgChuLi::RefreshErrorBaseline() { state_.SetErrorBaseline(S(combo_wcx_->currentText())); }

void FormXgChuLi::ResetReadState() {
  // Clears the three count values and both lists and zeroes the selection, so no analysis can
  // start on an old choice.
  count_labels_[2]->clear();
  count_labels_[4]->clear();
  count_labels_[6]->clear();
  combo_yz_->clear();
  combo_xz_->clear();
  combo_yz_->setEnabled(false);
  combo_xz_->setEnabled(false);
  state_.selection.YColumn = 0;
  state_.selection.XColumn = 0;
  state_.selection.PointCount = 0;
  for (QPushButton* b : {but_002yuan_, but_wu_cha_, but_duo_yuan_, but_tong_ji_, but_hun_yuan_, but_ju_zhen_}) {
    b->setEnabled(false);
  }
  for (QPushButton* b : but_hls_) b->setEnabled(false);
}

void FormXgChuLi::ShowReadResult() {
  const Workspace& ws = state_.workspace;
  // Each read puts the separator back to its first entry.
  combo_fgf_->setCurrentIndex(0);
  count_labels_[2]->setText(QString::number(ws.RowCount));
  count_labels_[4]->setText(QString::number(ws.ValidColumnCount));
  // Redundant columns are those counted beyond the valid ones. For example, a maximum of 7 with 5
  // valid gives 2.
  count_labels_[6]->setText(QString::number(ws.MaxColumnCount - ws.ValidColumnCount));
  count_labels_[8]->setText(QString::number(ws.RowLimit));
  count_labels_[10]->setText(QString::number(ws.ColumnLimit));
  combo_yz_->clear();
  combo_xz_->clear();
  // The blank X entry goes in before the empty-data check. ResetReadState clears it again when
  // there is nothing to list.
  combo_xz_->addItem(QStringLiteral("\u3000\u3000"));
  if (ws.RowCount < 1 || ws.ValidColumnCount < 1) {
    ResetReadState();
    return;
  }
  for (int c = 1; c <= ws.ValidColumnCount; ++c) {
    const QString entry = Q(ColumnListEntry(ws, c));
    combo_yz_->addItem(entry);
    combo_xz_->addItem(entry);
  }
  combo_yz_->setEnabled(true);
  combo_xz_->setEnabled(true);
  combo_yz_->setCurrentIndex(0);
  // With two or more columns, X starts at column 2 against Y at column 1. With a single column, X
  // is entry 1, the same column as Y.
  combo_xz_->setCurrentIndex(ws.ValidColumnCount >= 2 ? 2 : 1);
  for (QPushButton* b : {but_002yuan_, but_wu_cha_, but_duo_yuan_, but_tong_ji_, but_hun_yuan_, but_ju_zhen_}) {
    b->setEnabled(true);
  }
  for (int i = 0; i < 8; ++i) {
    const int n = i + 2;
    // Order n needs at least n rows and n valid columns. For example, 3 rows and 5 columns enable
    // orders 2 and 3 only.
    but_hls_[static_cast<std::size_t>(i)]->setEnabled(ws.RowCount >= n && ws.ValidColumnCount >= n);
  }
}

void FormXgChuLi::UpdateRestoreButton() { but_hui_fu_->setEnabled(history_.count > 0); }

void FormXgChuLi::ReadRawData() {
  BusyCursor busy;
  RefreshErrorBaseline();
  ReadTheGrid();
}

bool FormXgChuLi::RecordGrid() {
  // Whatever the grid holds is kept before the program rewrites it, so a
  // restore can always bring back what was typed.
  const std::string snapshot = GridSnapshot(sheet_a_->Table());
  // An empty grid leaves no snapshot. The return tells the caller whether the grid held any text.
  if (!snapshot.empty() && PushHistory(history_, snapshot)) but_hui_fu_->setText(Q(RestoreCaption(1)));
  UpdateRestoreButton();
  return !snapshot.empty();
}

bool FormXgChuLi::ReadTheGrid() {
  const bool held_text = RecordGrid();
  ReadNotes notes;
  ReadGrid(sheet_a_->Table(), check_idf_->isChecked(), state_.workspace, &notes);
  // With held_text false the read goes on, and the grid is rewritten from the empty workspace.
  if (state_.workspace.RowCount == 0 && held_text) {
    // Text but no data row: the grid stays as the user left it.
    ShowReadResult();
    ShowMessage(this, QString::fromUtf8(kNoDataRowRead));
    return false;
  }
  const bool with_labels = check_pid_->isChecked();
  // Marks stand only on a grid nobody has edited since they were made. A
  // read that leaves its texts as they are (a grid the program wrote, read
  // again) keeps them: they still tell what the cells were read from.
  std::vector<CellMark> marks;
  // Old marks are kept only if rewriting the current grid would leave every cell as it is, meaning
  // nobody has changed the texts they describe.
  if (!sheet_a_->Marks().empty()) {
    CellTable tidy = sheet_a_->Table();
    WriteGrid(state_.workspace, with_labels, tidy);
    if (tidy == sheet_a_->Table()) marks = sheet_a_->Marks();
  }
  for (CellMark& m : ReadMarks(notes, with_labels)) marks.push_back(std::move(m));
  // Marks, lists and counts are set after this rewrite, so they describe the same read as the
  // grid.
  sheet_a_->Edit([&](CellTable& t) { WriteGrid(state_.workspace, with_labels, t); });
  sheet_a_->ClearSelection();
  SetReadMarks(std::move(marks));
  ShowReadResult();
  if (const std::vector<std::string> lines = LeftOutLines(notes); !lines.empty()) ShowMessage(this, JoinLines(lines));
  return true;
}

void FormXgChuLi::SetReadMarks(std::vector<CellMark> marks) {
  const std::size_t count = marks.size();
  // No marks restores the operating steps in the line below the grid. Otherwise that line tells
  // how many cells were marked.
  if (count == 0) {
    sheet_a_->ClearMarks();
  } else {
    sheet_a_->SetMarks(std::move(marks));
  }
  label_read_->setText(count == 0 ? kOperationSteps
                                  : QStringLiteral("提示：%1 个数值格的内容不是单纯的数，已按数读取，并以浅橙色标出；"
                                                   "鼠标停在格上可见原来的内容。")
                                        .arg(count));
}

void FormXgChuLi::OnGridChanged() {
  // Any edit makes the marks describe cells that may have changed, so they are dropped.
  if (!sheet_a_->Marks().empty()) SetReadMarks({});
  // The single-variable button serves as the flag that a read is current, so the reset runs once
  // per stale read.
  if (but_002yuan_->isEnabled()) ResetReadState();
}

void FormXgChuLi::OnGridReplaced() {
  ResetReadState();
  sheet_a_->ClearSelection();
  SetReadMarks({});
}

bool FormXgChuLi::FillAnalysisSelectionFromLists(bool need_x, const char* title_with_x) {
  RefreshErrorBaseline();
  // An empty X list counts as column 0 (none). An empty Y list gives −1 + 1 = 0 and stops below
  // with a message.
  const int x = combo_xz_->currentIndex() < 0 ? 0 : combo_xz_->currentIndex();
  const int y = combo_yz_->currentIndex() + 1;
  state_.selection.XColumn = x;
  state_.selection.YColumn = y;
  // The point count is taken from the last read, not from the grid.
  state_.selection.PointCount = state_.workspace.RowCount;
  if (y < 1) {
    ShowMessage(this, QStringLiteral("没有数据！没有设定 Y 值列！"));
    return false;
  }
  if (need_x && x < 1) {
    ShowMessage(this, QString::fromUtf8(kErrorAnalysisNeedsX));
    return false;
  }
  // With no X where none is required, the title falls back to 一元频数分析.
  const std::string title = (x > 0 || need_x) ? title_with_x : "一元频数分析";
  FillAnalysisSelection(state_.workspace, y, x, title, state_.selection);
  return true;
}

void FormXgChuLi::OnOneVariable() {
  if (FillAnalysisSelectionFromLists(false, "一元相关分析")) OpenOneVariableWindow();
}

void FormXgChuLi::OnErrorAnalysis() {
  if (FillAnalysisSelectionFromLists(true, "系统误差分析")) OpenErrorWindow();
}

void FormXgChuLi::OnNeedsData(void (FormXgChuLi::*open)()) {
  RefreshErrorBaseline();
  // Either count being zero means no read has produced data, and the window is not opened.
  if (state_.workspace.RowCount <= 0 || state_.workspace.ValidColumnCount <= 0) {
    ShowMessage(this, QStringLiteral("你还没有设置合适的原始数据，\r\n\r\n请设置并读取原始数据后再进行多元相关分析！"));
    return;
  }
  (this->*open)();
}

void FormXgChuLi::OnDeterminant(int index) {
  RefreshErrorBaseline();
  QString text;
  {
    // The busy cursor is scoped so that it is gone before the message box appears.
    BusyCursor busy;
    text = Q(DeterminantMessage(state_.workspace, index + 2));
  }
  ShowMessage(this, text);
}

void FormXgChuLi::OnFunctionGraph() {
  RefreshErrorBaseline();
  // The function graph reuses the single-variable window with a selection filled for graphs
  // instead of from the lists.
  FillFunctionGraphSelection(state_.selection);
  OpenOneVariableWindow();
}

void FormXgChuLi::OnSave() {
  QString path;
  std::string text;
  {
    BusyCursor busy;
    RefreshErrorBaseline();
    // A grid without a data row has nothing to save (the read said so).
    if (!ReadTheGrid()) return;
    // Saves always use the comma, whatever the separator list shows.
    text = WriteDataText(state_.workspace, check_pid_->isChecked(), ",");
  }
  // The file dialog opens after the busy scope has ended, so it shows the normal cursor.
  path = AskSaveFileName(this, QStringLiteral("将数据存储为---文本文件"));
  if (path.isEmpty()) return;
  if (QFileInfo::exists(path) &&
      !AskYesNo(this, QStringLiteral("该文本文件已经存在！是否覆盖此文件？"), QStringLiteral("是否覆盖？"))) {
    return;
  }
  BusyCursor busy;
  std::string error;
  bool saved = false;
  try {
    // A line break is appended after the last line.
    saved = WriteTextFile(S(path), text + "\r\n", error);
  } catch (const std::exception&) {  // memory exhausted: the old file stays as it was
    saved = false;
  }
  if (!saved) {
    QString text = QStringLiteral("将数据存储至文件时出现异常！");
    // The writer's own error text, when there is one, follows on a second line.
    if (!error.empty()) text += QStringLiteral("\n") + Q(error);
    ShowMessage(this, text, QStringLiteral("存储异常"), QMessageBox::Warning);
  }
}

void FormXgChuLi::RunLoad(const std::function<void()>& work, std::string& error) {
  BusyCursor busy;
  // A range of 0 to 0 makes the bar indeterminate, and there is no cancel button. The dialog stays
  // hidden and is scheduled to show after 500 ms.
  QProgressDialog progress(QStringLiteral("正在提取文件中的数据……"), QString(), 0, 0, this);
  progress.setWindowTitle(QStringLiteral(" 澄衡"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setCancelButton(nullptr);
  progress.hide();
  QTimer::singleShot(500, &progress, &QWidget::show);
  // Blocks input to this window for the length of the run.
  const InputBlock block(this);
  // The stop test is ignored, so the work always runs to its end. Any exception is turned into the
  // memory marker instead of escaping.
  load_run_.Run([&](const BackgroundRun::StopTest&) {
    try {
      work();
    } catch (const std::exception&) {
      error = kMemoryExhausted;
    }
  });
}

bool FormXgChuLi::LoadSheetData(const std::string& file, TableFormat format, LoadedData& loaded,
                                std::string& error) {
  const bool label_rule = check_idf_->isChecked();
  std::vector<std::string> names;
  int loaded_sheet = -1;
  // The sheet is read as the grid is read when it holds the sheet, with the
  // grid's label rule.
  const auto load = [&](const std::string& sheet) {
    // The sheet name is copied into the closure and everything else is captured by reference. The
    // closure runs later, inside RunLoad.
    return [&, sheet] {
      SheetTable table;
      error.clear();
      if (LoadSheetFile(file, format, sheet, table, error)) {
        names = table.sheet_names;
        loaded_sheet = table.sheet;
        ReadGrid(table.cells, label_rule, loaded.workspace, &loaded.notes);
        loaded.clipping = SheetClippingMessage(table);
        loaded.sheet_cells.reset();
        // Cells are kept only when no data row was found. Otherwise the reset above leaves none
        // from an earlier attempt.
        if (loaded.workspace.RowCount == 0) loaded.sheet_cells = std::move(table.cells);
      } else if (names.empty()) {
        // The first sheet may be empty while others hold data: the sheets
        // are still there to choose from.
        std::string listing_error;
        // A listing failure is ignored. With no names there is simply no choice to offer.
        ListSheets(file, format, names, listing_error);
      }
    };
  };
  // The first attempt passes an empty sheet name.
  RunLoad(load(std::string()), error);
  // Memory exhaustion still returns true so that OnLoad reports it. With fewer than two sheets
  // there is nothing to choose from.
  if (error == kMemoryExhausted || names.size() < 2) return true;
  QStringList shown;
  for (const std::string& name : names) shown << Q(name);
  const int chosen = AskSheet(this, shown);
  // Cancelling the choice returns false, and OnLoad stops without a message and without changing
  // anything.
  if (chosen < 0) return false;
  // The chosen index is 0-based, but the sheet goes to the loader as 1-based text. For example,
  // the third entry (index 2) loads "3". A different sheet is read only when the choice differs
  // from the one already loaded.
  if (chosen != loaded_sheet) RunLoad(load(std::to_string(chosen + 1)), error);
  return true;
}

void FormXgChuLi::OnLoad() {
  const QString path = AskOpenFileName(this, QStringLiteral("提取文本文件中的数据"));
  if (path.isEmpty()) return;
  // Read into data of its own first: a failure (memory exhausted included)
  // leaves the grid and the data as they were. The file's name decides the
  // route: workbooks and CSV files load a sheet, every other file is read
  // as the program's text format.
  auto loaded = std::make_unique<LoadedData>();
  const std::string file = S(path);
  const TableFormat format = FormatForFileName(file);
  const bool sheet = format != TableFormat::kText;
  std::string error;
  if (sheet) {
    if (!LoadSheetData(file, format, *loaded, error)) return;
  } else {
    // Both settings are read before the run, so the work itself touches no widgets.
    const bool labels_always = check_idf_->isChecked();
    const std::string separator = S(combo_fgf_->currentText());
    RunLoad(
        [&] {
          std::string text;
          if (ReadTextFileChecked(file, text, error)) {
            loaded->status = ReadDataText(text, labels_always, separator, loaded->workspace, &loaded->notes);
          }
        },
        error);
  }
  if (!error.empty()) {
    // A sheet's reason is told; the text reader's message stays as it was.
    QString text = QString::fromUtf8(kLoadFailed);
    // The memory marker is never shown. For a text file, only the fixed message is shown.
    if (sheet && error != kMemoryExhausted) text += QStringLiteral("\n\n") + Q(error);
    ShowMessage(this, text, QStringLiteral("提取异常"), QMessageBox::Warning);
    return;
  }
  {
    BusyCursor busy;
    // Called before the workspace is replaced, so the restore can bring back the grid as it was
    // before the load.
    RecordGrid();  // what the grid held, typed or read, stays restorable
    state_.workspace = std::move(loaded->workspace);
    const bool with_labels = check_pid_->isChecked();
    sheet_a_->Edit([&](CellTable& t) {
      WriteGrid(state_.workspace, with_labels, t);
      // A sheet without a data row goes into the grid as it stands, to be
      // put right there.
      if (loaded->sheet_cells) {
        for (int r = 1; r <= loaded->sheet_cells->Rows(); ++r) {
          for (int c = 1; c <= loaded->sheet_cells->Cols(); ++c) t.Set(r, c, loaded->sheet_cells->Raw(r, c));
        }
      }
    });
    if (history_.count > 0) {
      but_hui_fu_->setEnabled(true);
      but_hui_fu_->setText(Q(RestoreCaption(1)));
      // Restore starts again from the newest snapshot.
      history_.position = 1;
    } else {
      but_hui_fu_->setEnabled(false);
      but_hui_fu_->setText(QStringLiteral("恢复前值"));
    }
    // The lists and counts describe the data last read; the loaded data is
    // analysed after the next read.
    OnGridReplaced();
    // This comes after OnGridReplaced, because that call clears the marks. Reversing the two would
    // wipe them.
    if (!loaded->sheet_cells) SetReadMarks(ReadMarks(loaded->notes, with_labels));
  }
  // The text reader's message is shown on its own, and the other lines are skipped.
  if (!loaded->status.empty()) {
    ShowMessage(this, Q(loaded->status));
    return;
  }
  std::vector<std::string> lines;
  if (!loaded->clipping.empty()) lines.push_back(loaded->clipping);
  if (loaded->sheet_cells) lines.push_back("未读到任何数据行：表格中是工作表原来的内容，整理后再读取数据。");
  for (std::string& line : LeftOutLines(loaded->notes)) lines.push_back(std::move(line));
  if (!lines.empty()) ShowMessage(this, JoinLines(lines));
}

void FormXgChuLi::OnRestore() {
  BusyCursor busy;
  std::string caption;
  // Restoring returns the restore button's next caption.
  sheet_a_->Edit([&](CellTable& t) { caption = RestoreFromHistory(history_, t); });
  but_hui_fu_->setText(Q(caption));
  // The restored grid has not been read, so the lists and analyses are reset.
  OnGridReplaced();
}

void FormXgChuLi::OnClear() {
  BusyCursor busy;
  // The snapshot comes first, so clearing the grid can be undone.
  RecordGrid();
  sheet_a_->ClearRange(QStringLiteral("A1:Z2000"));
  OnGridReplaced();
}

void FormXgChuLi::OpenOneVariableWindow() { ShowModal<FormXgFenXi>(state_, this); }
void FormXgChuLi::OpenErrorWindow() { ShowModal<FormWuCha>(state_, this); }
void FormXgChuLi::OpenStatisticsWindow() { ShowModal<FormTongJi>(state_, this); }
void FormXgChuLi::OpenMultivariateWindow() { ShowModal<FormXgDuoYuan>(state_, this); }
void FormXgChuLi::OpenCombinationWindow() { ShowModal<FormXgHunYuan>(state_, this); }

void FormXgChuLi::OpenCorrelationMatrix() {
  std::optional<FormXgJuZhen::ColumnPair> pair;
  {
    // The window lives in an inner scope. Its chosen pair is read before it is destroyed, and it
    // is closed before the analysis opens.
    FormXgJuZhen window(state_, this);
    CentreOnScreen(&window);
    window.exec();
    pair = window.ChosenPair();
  }
  if (!pair) return;
  // The pair becomes the lists' choice, then the analysis runs as from its button.
  combo_yz_->setCurrentIndex(pair->y - 1);
  combo_xz_->setCurrentIndex(pair->x);
  OnOneVariable();
}

void FormXgChuLi::OpenEquationWindow() { ShowModal<FormFangCheng>(this); }
void FormXgChuLi::OpenCalculatorWindow() { ShowModal<FormHanShuJSQ>(this); }
void FormXgChuLi::OpenKnowledgePage() { ShowModal<FormZhiShi>(this); }
void FormXgChuLi::OpenTimingTest() { ShowModal<FormTest>(this); }

}  // namespace chengheng
