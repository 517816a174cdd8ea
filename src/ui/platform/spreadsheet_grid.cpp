#include "ui/platform/spreadsheet_grid.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPersistentModelIndex>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_map>

namespace chengheng {

namespace {

void Overlay(CellStyle& base, const CellStyle& top) {
  if (top.fontFamily) base.fontFamily = top.fontFamily;
  if (top.fontPointSize) base.fontPointSize = top.fontPointSize;
  if (top.bold) base.bold = top.bold;
  if (top.textColor) base.textColor = top.textColor;
  if (top.background) base.background = top.background;
  if (top.alignment) base.alignment = top.alignment;
}

bool LooksLikeNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

QString ColumnLetters(int column) {
  QString letters;
  for (; column > 0; column = (column - 1) / 26) letters.prepend(QChar(u'A' + (column - 1) % 26));
  return letters;
}

std::uint64_t Key(int row, int column) {
  return (static_cast<std::uint64_t>(row) << 32) | static_cast<std::uint32_t>(column);
}

}  // namespace

std::optional<CellRange> ParseCellRange(const QString& a1) {
  const std::string text = a1.toStdString();
  const std::string_view view = text;
  const auto colon = view.find(':');
  CellRange r;
  if (!ParseCellReference(view.substr(0, colon), r.top, r.left)) return std::nullopt;
  if (colon == std::string_view::npos) {
    r.bottom = r.top;
    r.right = r.left;
    return r;
  }
  if (!ParseCellReference(view.substr(colon + 1), r.bottom, r.right)) return std::nullopt;
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  if (r.left > r.right) std::swap(r.left, r.right);
  return r;
}

class GridModel final : public QAbstractTableModel {
 public:
  GridModel(int rows, int columns, QObject* parent)
      : QAbstractTableModel(parent), table_(rows, columns) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : table_.Rows(); }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : table_.Cols(); }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role == Qt::DisplayRole)
      return orientation == Qt::Horizontal ? ColumnLetters(section + 1) : QString::number(section + 1);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const int row = index.row() + 1;
    const int column = index.column() + 1;
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        return QString::fromStdString(table_.Raw(row, column));
      case Qt::FontRole: {
        const CellStyle style = StyleAt(row, column);
        if (!style.fontFamily && !style.fontPointSize && !style.bold) return {};
        QFont font = default_font_;
        if (style.fontFamily) font.setFamily(*style.fontFamily);
        if (style.fontPointSize) font.setPointSizeF(*style.fontPointSize);
        if (style.bold) font.setBold(*style.bold);
        return font;
      }
      case Qt::ForegroundRole: {
        const CellStyle style = StyleAt(row, column);
        return style.textColor ? QVariant(*style.textColor) : QVariant();
      }
      case Qt::BackgroundRole: {
        const CellStyle style = StyleAt(row, column);
        return style.background ? QVariant(*style.background) : QVariant();
      }
      case Qt::TextAlignmentRole: {
        const CellStyle style = StyleAt(row, column);
        if (style.alignment) {
          Qt::Alignment a = *style.alignment;
          if (!(a & Qt::AlignVertical_Mask)) a |= Qt::AlignVCenter;
          return int(a);
        }
        return int((LooksLikeNumber(table_.Raw(row, column)) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
      }
      default:
        return {};
    }
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const int row = index.row() + 1;
    const int column = index.column() + 1;
    std::string text = value.toString().toStdString();
    if (text == table_.Raw(row, column)) return true;
    table_.Set(row, column, std::move(text));
    emit dataChanged(index, index);
    if (user_changed_) user_changed_(CellRange{row, column, row, column});
    return true;
  }

  CellTable& Table() { return table_; }
  const CellTable& Table() const { return table_; }

  CellRange Clip(CellRange r) const {
    r.top = std::max(r.top, 1);
    r.left = std::max(r.left, 1);
    r.bottom = std::min(r.bottom, table_.Rows());
    r.right = std::min(r.right, table_.Cols());
    return r;
  }

  void Refresh(const CellRange& range) {
    const CellRange r = Clip(range);
    if (r.top > r.bottom || r.left > r.right) return;
    emit dataChanged(index(r.top - 1, r.left - 1), index(r.bottom - 1, r.right - 1));
  }

  void UserChanged(const CellRange& range) {
    Refresh(range);
    if (user_changed_) user_changed_(Clip(range));
  }

  void SetUserChangedHandler(std::function<void(const CellRange&)> handler) { user_changed_ = std::move(handler); }

  void SetDefaultFont(const QFont& font) { default_font_ = font; }

  void SetStyle(const CellRange& range, const CellStyle& style) {
    const CellRange r = Clip(range);
    if (r.top > r.bottom || r.left > r.right) return;
    const bool all_rows = r.top == 1 && r.bottom == table_.Rows();
    const bool all_columns = r.left == 1 && r.right == table_.Cols();
    if (all_rows || all_columns) {
      if (all_rows) {
        for (int c = r.left; c <= r.right; ++c) Overlay(column_styles_[c], style);
      } else {
        for (int row = r.top; row <= r.bottom; ++row) Overlay(row_styles_[row], style);
      }
      for (auto& [key, cell] : cell_styles_) {
        const int row = static_cast<int>(key >> 32);
        const int column = static_cast<int>(key & 0xFFFFFFFFu);
        if (row >= r.top && row <= r.bottom && column >= r.left && column <= r.right) Overlay(cell, style);
      }
    } else {
      for (int row = r.top; row <= r.bottom; ++row)
        for (int c = r.left; c <= r.right; ++c) Overlay(cell_styles_[Key(row, c)], style);
    }
    Refresh(r);
  }

 private:
  // A cell's own style wins over its row's, and a row's over its column's.
  CellStyle StyleAt(int row, int column) const {
    CellStyle style;
    if (const auto it = column_styles_.find(column); it != column_styles_.end()) Overlay(style, it->second);
    if (const auto it = row_styles_.find(row); it != row_styles_.end()) Overlay(style, it->second);
    if (const auto it = cell_styles_.find(Key(row, column)); it != cell_styles_.end()) Overlay(style, it->second);
    return style;
  }

  CellTable table_;
  QFont default_font_;
  std::unordered_map<int, CellStyle> column_styles_;
  std::unordered_map<int, CellStyle> row_styles_;
  std::unordered_map<std::uint64_t, CellStyle> cell_styles_;
  std::function<void(const CellRange&)> user_changed_;
};

class GridView final : public QTableView {
 public:
  GridView(GridModel* model, QWidget* parent) : QTableView(parent), model_(model) {
    setModel(model);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    horizontalHeader()->setDefaultSectionSize(72);
    horizontalHeader()->setMinimumSectionSize(4);
    verticalHeader()->setMinimumSectionSize(4);
    QPalette p = palette();
    p.setColor(QPalette::Highlight, QColor(0xC6, 0xDA, 0xF2));
    p.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(p);
    selectionModel()->setCurrentIndex(model->index(0, 0), QItemSelectionModel::NoUpdate);
  }

  using QTableView::edit;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (state() != QAbstractItemView::EditingState) {
      if (event->matches(QKeySequence::Copy)) return Copy();
      if (event->matches(QKeySequence::Cut)) {
        Copy();
        return ClearSelected();
      }
      if (event->matches(QKeySequence::Paste)) return Paste();
      const auto mods = event->modifiers() & ~Qt::KeypadModifier;
      if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && mods == Qt::NoModifier)
        return ClearSelected();
      if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        return Move(mods & Qt::ShiftModifier ? QAbstractItemView::MoveUp : QAbstractItemView::MoveDown);
      }
    }
    QTableView::keyPressEvent(event);
  }

  void inputMethodEvent(QInputMethodEvent* event) override {
    const QModelIndex current = currentIndex();
    if (state() != QAbstractItemView::EditingState && current.isValid() &&
        edit(current, QAbstractItemView::AnyKeyPressed, event)) {
      if (QWidget* editor = indexWidget(current)) QCoreApplication::sendEvent(editor, event);
      return;
    }
    QTableView::inputMethodEvent(event);
  }

  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened && state() == QAbstractItemView::EditingState) editing_ = index;
    return opened;
  }

  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
    const bool stayed = currentIndex() == QModelIndex(editing_);
    editing_ = QPersistentModelIndex();
    switch (hint) {
      case QAbstractItemDelegate::EditNextItem:
      case QAbstractItemDelegate::EditPreviousItem:
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (stayed)
          Move(hint == QAbstractItemDelegate::EditNextItem ? QAbstractItemView::MoveNext
                                                           : QAbstractItemView::MovePrevious);
        break;
      case QAbstractItemDelegate::SubmitModelCache:
        QTableView::closeEditor(editor, hint);
        if (stayed) Move(QAbstractItemView::MoveDown);
        break;
      default:
        QTableView::closeEditor(editor, hint);
    }
  }

 private:
  void Move(CursorAction action) {
    const QModelIndex next = moveCursor(action, Qt::NoModifier);
    if (next.isValid()) setCurrentIndex(next);
  }

  std::optional<CellRange> SelectedBlock() const {
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty()) {
      const QModelIndex current = currentIndex();
      if (!current.isValid()) return std::nullopt;
      return CellRange{current.row() + 1, current.column() + 1, current.row() + 1, current.column() + 1};
    }
    CellRange block{selection.first().top() + 1, selection.first().left() + 1, selection.first().bottom() + 1,
                    selection.first().right() + 1};
    for (const QItemSelectionRange& r : selection) {
      block.top = std::min(block.top, r.top() + 1);
      block.left = std::min(block.left, r.left() + 1);
      block.bottom = std::max(block.bottom, r.bottom() + 1);
      block.right = std::max(block.right, r.right() + 1);
    }
    return block;
  }

  void Copy() {
    const auto block = SelectedBlock();
    if (!block) return;
    const std::string text = model_->Table().CopyText(block->top, block->left, block->bottom, block->right);
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  }

  void ClearSelected() {
    const auto block = SelectedBlock();
    if (!block) return;
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty()) {
      model_->Table().Clear(block->top, block->left, block->bottom, block->right);
    } else {
      for (const QItemSelectionRange& r : selection)
        model_->Table().Clear(r.top() + 1, r.left() + 1, r.bottom() + 1, r.right() + 1);
    }
    model_->UserChanged(*block);
  }

  void Paste() {
    const auto block = SelectedBlock();
    if (!block) return;
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    const CellTable::Extent extent = model_->Table().PutText(block->top, block->left, text.toStdString());
    if (extent.rows == 0) return;
    const CellRange pasted =
        model_->Clip({block->top, block->left, block->top + extent.rows - 1, block->left + extent.cols - 1});
    model_->UserChanged(pasted);
    const QModelIndex top_left = model_->index(pasted.top - 1, pasted.left - 1);
    selectionModel()->setCurrentIndex(top_left, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(top_left, model_->index(pasted.bottom - 1, pasted.right - 1)),
                             QItemSelectionModel::ClearAndSelect);
  }

  GridModel* model_;
  QPersistentModelIndex editing_;
};

SpreadsheetGrid::SpreadsheetGrid(int rows, int columns, QWidget* parent)
    : QWidget(parent),
      model_(new GridModel(std::max(rows, 1), std::max(columns, 1), this)),
      view_(new GridView(model_, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  setFocusProxy(view_);
  model_->SetDefaultFont(font());
  model_->SetUserChangedHandler([this](const CellRange& range) { emit CellsChanged(range); });
}

SpreadsheetGrid::~SpreadsheetGrid() = default;

QString SpreadsheetGrid::SheetName() const { return QStringLiteral("Sheet1"); }

SpreadsheetGrid* SpreadsheetGrid::Worksheet(const QString& name) {
  return name.compare(SheetName(), Qt::CaseInsensitive) == 0 ? this : nullptr;
}

int SpreadsheetGrid::RowCount() const { return model_->Table().Rows(); }

int SpreadsheetGrid::ColumnCount() const { return model_->Table().Cols(); }

QString SpreadsheetGrid::CellText(int row, int column) const {
  return QString::fromStdString(model_->Table().Raw(row, column));
}

void SpreadsheetGrid::SetCellText(int row, int column, const QString& text) {
  model_->Table().Set(row, column, text.toStdString());
  model_->Refresh({row, column, row, column});
}

void SpreadsheetGrid::SetCellNumber(int row, int column, double value) {
  model_->Table().SetNumber(row, column, value);
  model_->Refresh({row, column, row, column});
}

const CellTable& SpreadsheetGrid::Table() const { return model_->Table(); }

void SpreadsheetGrid::Edit(const std::function<void(CellTable&)>& change) {
  change(model_->Table());
  model_->Refresh({1, 1, RowCount(), ColumnCount()});
}

void SpreadsheetGrid::ClearRange(const QString& a1Range) {
  const auto range = ParseCellRange(a1Range);
  if (!range) return;
  model_->Table().Clear(range->top, range->left, range->bottom, range->right);
  model_->Refresh(*range);
}

void SpreadsheetGrid::PutText(const QString& text, const QString& a1Cell) {
  const auto cell = ParseCellRange(a1Cell);
  if (!cell) return;
  const CellTable::Extent extent = model_->Table().PutText(cell->top, cell->left, text.toStdString());
  model_->Refresh({cell->top, cell->left, cell->top + extent.rows - 1, cell->left + extent.cols - 1});
}

void SpreadsheetGrid::SetDefaultFont(const QFont& font) {
  view_->setFont(font);
  model_->SetDefaultFont(font);
}

void SpreadsheetGrid::SetStyle(const CellRange& range, const CellStyle& style) { model_->SetStyle(range, style); }

void SpreadsheetGrid::Merge(const CellRange& range) {
  const CellRange r = model_->Clip(range);
  if (r.bottom < r.top || r.right < r.left || (r.bottom == r.top && r.right == r.left)) return;
  view_->setSpan(r.top - 1, r.left - 1, r.bottom - r.top + 1, r.right - r.left + 1);
}

void SpreadsheetGrid::SetDefaultColumnWidth(int pixels) { view_->horizontalHeader()->setDefaultSectionSize(pixels); }

void SpreadsheetGrid::SetColumnWidth(int column, int pixels) { view_->setColumnWidth(column - 1, pixels); }

void SpreadsheetGrid::SetDefaultRowHeight(int pixels) { view_->verticalHeader()->setDefaultSectionSize(pixels); }

void SpreadsheetGrid::SetRowHeight(int row, int pixels) { view_->setRowHeight(row - 1, pixels); }

void SpreadsheetGrid::SetHeadersVisible(bool visible) {
  view_->horizontalHeader()->setVisible(visible);
  view_->verticalHeader()->setVisible(visible);
}

}  // namespace chengheng
