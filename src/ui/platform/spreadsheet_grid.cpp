/*
 * A spreadsheet-like table widget. SpreadsheetGrid wraps a GridView that shows a GridModel, whose
 * CellTable holds raw texts addressed from row 1 and column 1, while Qt's indexes count from 0.
 * Styles are kept per column, per row and per cell and merged on each lookup; marks and tooltips
 * add backgrounds and tips by cell. The user's edits (typing, cut, delete, paste) reach the owner
 * as CellsChanged, while programmatic changes only redraw. Each change of displayed text refits
 * the affected columns, between their set width and the cap from FitColumnsToText.
 */
#include "ui/platform/spreadsheet_grid.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QPersistentModelIndex>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace chengheng {

namespace {

// Copies each field that top sets onto base, so a later style overrides only what it names; the
// fields top leaves empty keep base's values.
void Overlay(CellStyle& base, const CellStyle& top) {
  if (top.fontFamily) base.fontFamily = top.fontFamily;
  if (top.fontPointSize) base.fontPointSize = top.fontPointSize;
  if (top.bold) base.bold = top.bold;
  if (top.textColor) base.textColor = top.textColor;
  if (top.background) base.background = top.background;
  if (top.alignment) base.alignment = top.alignment;
}

// True when the text, after trimming spaces and one leading '+', is wholly a number to
// std::from_chars: " -3.5 " and "+1e3" are, "12 kg" and "" are not. It only chooses the default
// alignment.
bool LooksLikeNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // std::from_chars takes no leading plus sign, so one is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Column names in bijective base 26, from 1. 1 is A and 26 is Z; 28 gives (27 % 26 = 1) B, then
// (27 / 26 = 1) A, so AB. Zero or less gives an empty string.
QString ColumnLetters(int column) {
  QString letters;
  for (; column > 0; column = (column - 1) / 26) letters.prepend(QChar(u'A' + (column - 1) % 26));
  return letters;
}

// Packs a cell into one map key, with the row in the high 32 bits and the column in the low 32;
// SetStyle unpacks it the same way.
std::uint64_t Key(int row, int column) {
  return (static_cast<std::uint64_t>(row) << 32) | static_cast<std::uint32_t>(column);
}

// What opens a cell of an editable grid for editing.
constexpr QAbstractItemView::EditTriggers kEditTriggers =
    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;

// The room a cell leaves beside its text, as the item views' style draws it:
// a margin on each side.
int TextPadding(const QWidget* view) {
  // With a focus-frame margin of 2 pixels, this is 2 × (2 + 1) = 6 pixels.
  return 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
}

// The width a text takes, rounded up (the style lays text out in fractions
// of a pixel).
int TextWidth(const QFontMetricsF& metrics, const QString& text) {
  return static_cast<int>(std::ceil(metrics.horizontalAdvance(text)));
}

// The most of a cell's text that is drawn or measured: no cell is wider than
// a few hundred characters, and laying out a text of megabytes (a file's
// one endless label) on every paint would freeze the grid. A longer text is
// shown cut, ending in an ellipsis; the cell keeps it whole.
constexpr std::size_t kShownBytes = 2000;

// Texts up to kShownBytes are shown whole. A longer one is cut after stepping back over UTF-8
// continuation bytes (10xxxxxx), so no character is split, and then U+2026 is appended.
QString ShownText(const std::string& text) {
  if (text.size() <= kShownBytes) return QString::fromStdString(text);
  std::size_t end = kShownBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // a whole character
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(end)) + QChar(0x2026);
}

// Draws cells as the style does (a text too wide for its cell ends in an
// ellipsis) and gives a cut text its whole text as tooltip. With
// selection_frame the selected cells keep their own colours (the view
// frames the selection instead).
class GridDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Set by GridView::SetSelectionFrame.
  bool selection_frame = false;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!selection_frame) return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem cell(option);
    // Drawn as unselected and unfocused, the cell keeps its own background and text colour;
    // GridView::paintEvent draws the frame over it.
    cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QStyledItemDelegate::paint(painter, cell, index);
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip || !index.isValid()) {
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    // A tooltip the model gives (the cell's own, else its mark's) wins over showing a cut text.
    if (const QString own = index.data(Qt::ToolTipRole).toString(); !own.isEmpty()) {
      QToolTip::showText(event->globalPos(), own, view->viewport(), view->visualRect(index));
      return true;
    }
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    // initStyleOption fills in the displayed text, font and rectangle as painting would. The text
    // counts as cut when its width plus the style's padding exceeds the cell. It is the displayed
    // text, so a text over kShownBytes shows its cut form.
    const bool cut = TextWidth(QFontMetricsF(cell.font), cell.text) + TextPadding(view) > cell.rect.width();
    if (cut && !cell.text.isEmpty()) {
      QToolTip::showText(event->globalPos(), cell.text, view->viewport(), cell.rect);
    } else {
      // Returning true even with no tip, after hiding any tip shown, keeps a previous cell's
      // tooltip from staying up.
      QToolTip::hideText();
    }
    return true;
  }
};

}  // namespace

// Parses one reference or two joined by ':' with ParseCellReference into a range counted from 1.
// Corners given in reverse are swapped into top-left and bottom-right; a single reference gives a
// one-cell range; any part that does not parse gives nullopt.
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

// The grid's data. Texts sit in table_ addressed from 1, while QModelIndex rows and columns count
// from 0, hence the ±1 at every crossing. The style, tooltip and mark maps are sparse, keyed by
// Key() or by a row or column number.
class GridModel final : public QAbstractTableModel {
 public:
  GridModel(int rows, int columns, QObject* parent)
      : QAbstractTableModel(parent), table_(rows, columns) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : table_.Rows(); }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : table_.Cols(); }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Read-only cells stay selectable but are not editable, so no editor opens even if a trigger
    // fires.
    if (read_only_) return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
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
        // Display gets the text cut to kShownBytes, while editing gets the whole text, so an edit
        // never loses its tail.
        return ShownText(table_.Raw(row, column));
      case Qt::EditRole:
        return QString::fromStdString(table_.Raw(row, column));
      case Qt::FontRole: {
        const CellStyle style = StyleAt(row, column);
        // No font unless a style sets a font field, so unstyled cells take the view's font.
        if (!style.fontFamily && !style.fontPointSize && !style.bold) return {};
        return StyledFont(style);
      }
      case Qt::ForegroundRole: {
        const CellStyle style = StyleAt(row, column);
        return style.textColor ? QVariant(*style.textColor) : QVariant();
      }
      case Qt::BackgroundRole: {
        // A mark's valid background wins over any style's.
        if (const CellMark* mark = MarkAt(row, column); mark != nullptr && mark->background.isValid()) {
          return mark->background;
        }
        const CellStyle style = StyleAt(row, column);
        return style.background ? QVariant(*style.background) : QVariant();
      }
      case Qt::ToolTipRole: {
        if (const auto it = tooltips_.find(Key(row, column)); it != tooltips_.end()) return it->second;
        if (const CellMark* mark = MarkAt(row, column); mark != nullptr && !mark->toolTip.isEmpty()) {
          return mark->toolTip;
        }
        return {};
      }
      case Qt::TextAlignmentRole: {
        const CellStyle style = StyleAt(row, column);
        if (style.alignment) {
          Qt::Alignment a = *style.alignment;
          // An alignment with no vertical part is centred vertically.
          if (!(a & Qt::AlignVertical_Mask)) a |= Qt::AlignVCenter;
          return int(a);
        }
        // Without a style, numbers align right and other texts left.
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
    // An unchanged text counts as accepted but sends neither dataChanged nor a user-change report,
    // so opening and leaving an editor without typing changes nothing.
    if (text == table_.Raw(row, column)) return true;
    table_.Set(row, column, std::move(text));
    emit dataChanged(index, index);
    // Only here and in UserChanged is the owner told; the grid's programmatic setters call Refresh
    // and stay silent.
    if (user_changed_) user_changed_(CellRange{row, column, row, column});
    return true;
  }

  CellTable& Table() { return table_; }
  const CellTable& Table() const { return table_; }

  // Clamps a range to the table. A range wholly outside comes back empty (top > bottom or left >
  // right), which callers check.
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

  // For the user's own edits: redraws, then reports the clipped range to the handler, which
  // SpreadsheetGrid turns into CellsChanged.
  void UserChanged(const CellRange& range) {
    Refresh(range);
    if (user_changed_) user_changed_(Clip(range));
  }

  void SetUserChangedHandler(std::function<void(const CellRange&)> handler) { user_changed_ = std::move(handler); }

  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }

  void SetToolTip(int row, int column, const QString& text) {
    if (text.isEmpty()) {
      // An empty text removes the cell's tooltip, so a mark's tooltip can show again.
      tooltips_.erase(Key(row, column));
    } else {
      tooltips_[Key(row, column)] = text;
    }
  }

  // The marks are looked up by cell; redrawing covers the block that held
  // the old marks and the block of the new ones.
  void SetMarks(std::vector<CellMark> marks) {
    const std::optional<CellRange> before = MarkedBlock();
    marks_ = std::move(marks);
    mark_at_.clear();
    mark_at_.reserve(marks_.size());
    // For two marks on one cell, the later index overwrites the earlier in mark_at_, so only the
    // later mark is found.
    for (std::size_t i = 0; i < marks_.size(); ++i) mark_at_[Key(marks_[i].row, marks_[i].column)] = i;
    const std::optional<CellRange> after = MarkedBlock();
    for (const auto& block : {before, after}) {
      if (!block) continue;
      const CellRange r = Clip(*block);
      if (r.top > r.bottom || r.left > r.right) continue;
      // Only the background and tooltip roles are named, so the refit connected in
      // SpreadsheetGrid, which reacts to text roles, is not set off.
      emit dataChanged(index(r.top - 1, r.left - 1), index(r.bottom - 1, r.right - 1),
                       {Qt::BackgroundRole, Qt::ToolTipRole});
    }
  }
  const std::vector<CellMark>& Marks() const { return marks_; }

  void SetDefaultFont(const QFont& font) { default_font_ = font; }
  const QFont& DefaultFont() const { return default_font_; }

  // The font a cell is drawn in; null when it is the default font.
  std::optional<QFont> OwnFont(int row, int column) const {
    // any_font_style_ lets FitColumns skip three map lookups per cell while no style has set a
    // font; it is never reset.
    if (!any_font_style_) return std::nullopt;
    const CellStyle style = StyleAt(row, column);
    if (!style.fontFamily && !style.fontPointSize && !style.bold) return std::nullopt;
    return StyledFont(style);
  }

  void SetStyle(const CellRange& range, const CellStyle& style) {
    const CellRange r = Clip(range);
    if (r.top > r.bottom || r.left > r.right) return;
    if (style.fontFamily || style.fontPointSize || style.bold) any_font_style_ = true;
    // A range spanning every row is stored once per column, and one spanning every column once per
    // row; a range spanning both goes per column. Column 2 of a 1000-row table thus costs one
    // entry, not 1000 cell entries. Any other range writes a style for each cell.
    const bool all_rows = r.top == 1 && r.bottom == table_.Rows();
    const bool all_columns = r.left == 1 && r.right == table_.Cols();
    if (all_rows || all_columns) {
      if (all_rows) {
        for (int c = r.left; c <= r.right; ++c) Overlay(column_styles_[c], style);
      } else {
        for (int row = r.top; row <= r.bottom; ++row) Overlay(row_styles_[row], style);
      }
      // Cell styles win over row and column styles in StyleAt, so the new style is also laid over
      // existing cell styles in the range, or they would hide it.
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
  // A pointer into marks_, valid until the next SetMarks.
  const CellMark* MarkAt(int row, int column) const {
    if (mark_at_.empty()) return nullptr;
    const auto it = mark_at_.find(Key(row, column));
    return it == mark_at_.end() ? nullptr : &marks_[it->second];
  }

  // The bounding block of all marks, or nullopt when there are none.
  std::optional<CellRange> MarkedBlock() const {
    if (marks_.empty()) return std::nullopt;
    CellRange block{marks_[0].row, marks_[0].column, marks_[0].row, marks_[0].column};
    for (const CellMark& m : marks_) {
      block.top = std::min(block.top, m.row);
      block.left = std::min(block.left, m.column);
      block.bottom = std::max(block.bottom, m.row);
      block.right = std::max(block.right, m.column);
    }
    return block;
  }

  // A cell's own style wins over its row's, and a row's over its column's.
  CellStyle StyleAt(int row, int column) const {
    CellStyle style;
    if (const auto it = column_styles_.find(column); it != column_styles_.end()) Overlay(style, it->second);
    if (const auto it = row_styles_.find(row); it != row_styles_.end()) Overlay(style, it->second);
    if (const auto it = cell_styles_.find(Key(row, column)); it != cell_styles_.end()) Overlay(style, it->second);
    return style;
  }

  QFont StyledFont(const CellStyle& style) const {
    // Fields the style leaves empty keep the default font's.
    QFont font = default_font_;
    if (style.fontFamily) font.setFamily(*style.fontFamily);
    if (style.fontPointSize) font.setPointSizeF(*style.fontPointSize);
    if (style.bold) font.setBold(*style.bold);
    return font;
  }

  CellTable table_;
  QFont default_font_;
  // Set once any style names a font field.
  bool any_font_style_ = false;
  std::unordered_map<int, CellStyle> column_styles_;
  std::unordered_map<int, CellStyle> row_styles_;
  std::unordered_map<std::uint64_t, CellStyle> cell_styles_;
  std::unordered_map<std::uint64_t, QString> tooltips_;
  std::vector<CellMark> marks_;
  std::unordered_map<std::uint64_t, std::size_t> mark_at_;  // cell -> its mark in marks_
  // When set, no cell is editable; GridView also refuses cut, paste and delete.
  bool read_only_ = false;
  // Called for user edits only.
  std::function<void(const CellRange&)> user_changed_;
};

class GridView final : public QTableView {
 public:
  // Extended selection of single cells; cells open for editing by double click, the edit key or
  // any typed key.
  GridView(GridModel* model, QWidget* parent) : QTableView(parent), model_(model) {
    setModel(model);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(kEditTriggers);
    setItemDelegate(new GridDelegate(this));
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    horizontalHeader()->setDefaultSectionSize(72);
    horizontalHeader()->setMinimumSectionSize(4);
    verticalHeader()->setMinimumSectionSize(4);
    QPalette p = palette();
    // A light blue highlight with black text for selected cells.
    p.setColor(QPalette::Highlight, QColor(0xC6, 0xDA, 0xF2));
    p.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(p);
    // The current cell is the top-left one without selecting it, so the keyboard has a place to
    // start.
    selectionModel()->setCurrentIndex(model->index(0, 0), QItemSelectionModel::NoUpdate);
  }

  using QTableView::edit;

  // Switches both the delegate and the view, then repaints: cells keep their colours and the
  // selection is framed instead.
  void SetSelectionFrame(bool frame) {
    static_cast<GridDelegate*>(itemDelegate())->selection_frame = frame;
    selection_frame_ = frame;
    viewport()->update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QTableView::paintEvent(event);
    if (!selection_frame_) return;
    // The selection as a frame around each selected block.
    QPainter painter(viewport());
    // A 2-pixel frame in the highlight colour darkened by 160%.
    painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight).darker(160), 2));
    for (const QItemSelectionRange& r : selectionModel()->selection()) {
      // Each selected range's rectangle spans its corners' visual rectangles; adjusting by 1
      // inward keeps the 2-pixel pen inside the block.
      const QRect block = visualRect(r.topLeft()).united(visualRect(r.bottomRight()));
      painter.drawRect(block.adjusted(1, 1, -1, -1));
    }
  }

  void keyPressEvent(QKeyEvent* event) override {
    // Ctrl+Tab and Ctrl+Shift+Tab leave the grid, as in Qt's other views;
    // Tab alone moves between cells.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && (event->modifiers() & Qt::ControlModifier)) {
      // QWidget's focusNextPrevChild is called directly to bypass the item view's own, which would
      // move between cells.
      QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
      return;
    }
    // While an editor is open, every key goes to Qt's handling, so copy and paste act on the
    // editor's text.
    if (state() != QAbstractItemView::EditingState) {
      if (event->matches(QKeySequence::Copy)) return Copy();
      // A read-only grid swallows cut and paste, but copy still works.
      if (model_->ReadOnly() && (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste))) return;
      if (event->matches(QKeySequence::Cut)) {
        Copy();
        return ClearSelected();
      }
      if (event->matches(QKeySequence::Paste)) return Paste();
      const auto mods = event->modifiers() & ~Qt::KeypadModifier;
      if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && mods == Qt::NoModifier)
        return model_->ReadOnly() ? void() : ClearSelected();
      if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter moves down a row and Shift+Enter up, without opening an editor.
        return Move(mods & Qt::ShiftModifier ? QAbstractItemView::MoveUp : QAbstractItemView::MoveDown);
      }
    }
    QTableView::keyPressEvent(event);
  }

  // Starting an input-method composition on a cell opens its editor; sendEvent hands the same
  // event to the new editor, so the first composed characters land in it.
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
    // Remembered only when an editor really opened, so closeEditor can tell whether the current
    // cell moved meanwhile.
    if (opened && state() == QAbstractItemView::EditingState) editing_ = index;
    return opened;
  }

  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
    // stayed is false when the editor closed because the current cell moved elsewhere; then no
    // further move follows.
    const bool stayed = currentIndex() == QModelIndex(editing_);
    editing_ = QPersistentModelIndex();
    switch (hint) {
      case QAbstractItemDelegate::EditNextItem:
      case QAbstractItemDelegate::EditPreviousItem:
        // Closing with NoHint and moving by hand moves the current cell without opening an editor
        // in the next cell, as Qt's own hint would.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (stayed)
          Move(hint == QAbstractItemDelegate::EditNextItem ? QAbstractItemView::MoveNext
                                                           : QAbstractItemView::MovePrevious);
        break;
      case QAbstractItemDelegate::SubmitModelCache:
        QTableView::closeEditor(editor, hint);
        // After a commit with SubmitModelCache the current cell goes down a row, if it has not
        // moved already.
        if (stayed) Move(QAbstractItemView::MoveDown);
        break;
      default:
        QTableView::closeEditor(editor, hint);
    }
  }

 private:
  // moveCursor finds the neighbour for the action; an invalid result leaves the current cell as it
  // is.
  void Move(CursorAction action) {
    const QModelIndex next = moveCursor(action, Qt::NoModifier);
    if (next.isValid()) setCurrentIndex(next);
  }

  // The bounding block of every selected range, counted from 1; the current cell alone when
  // nothing is selected; nullopt when there is neither. A selection of rows 1–2 in column 1
  // together with cell (3, 3) gives rows 1–3, columns 1–3.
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
    // The whole bounding block is copied, so between separate selections the unselected cells in
    // the block go to the clipboard too.
    const std::string text = model_->Table().CopyText(block->top, block->left, block->bottom, block->right);
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  }

  // Each selected range is cleared on its own, but the change is reported as the bounding block.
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
    // A paste handler gets the text and the block's top-left cell; returning true means it has
    // dealt with the paste and the grid does nothing more.
    if (paste_handler_ && paste_handler_(text, block->top, block->left)) return;
    // The text is placed from the block's top-left whatever the block's size; the extent says how
    // many rows and columns it filled.
    const CellTable::Extent extent = model_->Table().PutText(block->top, block->left, text.toStdString());
    if (extent.rows == 0) return;
    const CellRange pasted =
        model_->Clip({block->top, block->left, block->top + extent.rows - 1, block->left + extent.cols - 1});
    model_->UserChanged(pasted);
    const QModelIndex top_left = model_->index(pasted.top - 1, pasted.left - 1);
    // The current cell moves to the pasted block's top-left without touching the selection, which
    // then becomes exactly the pasted block.
    selectionModel()->setCurrentIndex(top_left, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(top_left, model_->index(pasted.bottom - 1, pasted.right - 1)),
                             QItemSelectionModel::ClearAndSelect);
  }

  GridModel* model_;
  QPersistentModelIndex editing_;
  bool selection_frame_ = false;

 public:
  // Set through SetPasteHandler; when empty, every paste goes to the table.
  std::function<bool(const QString&, int, int)> paste_handler_;
};

SpreadsheetGrid::SpreadsheetGrid(int rows, int columns, QWidget* parent)
    : QWidget(parent),
      model_(new GridModel(std::max(rows, 1), std::max(columns, 1), this)),
      view_(new GridView(model_, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  // Focus given to the grid goes to the view, which takes the keys.
  setFocusProxy(view_);
  // The model builds styled fonts from this font, and FitColumns measures with it.
  model_->SetDefaultFont(font());
  model_->SetUserChangedHandler([this](const CellRange& range) { emit CellsChanged(range); });
  // Set widths by column from 1, so index 0 is unused; 0 means no set width, and SetWidth falls
  // back to the default section size.
  set_widths_.assign(static_cast<std::size_t>(model_->Table().Cols()) + 1, 0);
  // Only a change of texts can change the widths columns need.
  connect(model_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
            // A text change refits only the columns it covers; an empty roles list means any role
            // may have changed.
            if (roles.isEmpty() || roles.contains(Qt::DisplayRole)) FitColumns(from.column() + 1, to.column() + 1);
          });
  connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    // Only a read-only grid reports double clicks; in an editable one a double click opens the
    // editor.
    if (model_->ReadOnly()) emit CellDoubleClicked(index.row() + 1, index.column() + 1);
  });
}

SpreadsheetGrid::~SpreadsheetGrid() = default;

// The grid has one sheet, always named Sheet1.
QString SpreadsheetGrid::SheetName() const { return QStringLiteral("Sheet1"); }

SpreadsheetGrid* SpreadsheetGrid::Worksheet(const QString& name) {
  // Returns this grid for its sheet name in any letter case, else null.
  return name.compare(SheetName(), Qt::CaseInsensitive) == 0 ? this : nullptr;
}

int SpreadsheetGrid::RowCount() const { return model_->Table().Rows(); }

int SpreadsheetGrid::ColumnCount() const { return model_->Table().Cols(); }

QString SpreadsheetGrid::CellText(int row, int column) const {
  return QString::fromStdString(model_->Table().Raw(row, column));
}

void SpreadsheetGrid::SetCellText(int row, int column, const QString& text) {
  // A programmatic change: the cell is redrawn and its column refitted through dataChanged, but
  // CellsChanged is not emitted.
  model_->Table().Set(row, column, text.toStdString());
  model_->Refresh({row, column, row, column});
}

void SpreadsheetGrid::SetCellNumber(int row, int column, double value) {
  model_->Table().SetNumber(row, column, value);
  model_->Refresh({row, column, row, column});
}

const CellTable& SpreadsheetGrid::Table() const { return model_->Table(); }

void SpreadsheetGrid::Edit(const std::function<void(CellTable&)>& change) {
  // Any change to the table, then one refresh of the whole grid, which also refits every column;
  // no CellsChanged is emitted.
  change(model_->Table());
  model_->Refresh({1, 1, RowCount(), ColumnCount()});
}

void SpreadsheetGrid::ClearRange(const QString& a1Range) {
  const auto range = ParseCellRange(a1Range);
  // A range that does not parse is ignored; Refresh clips the rest to the table.
  if (!range) return;
  model_->Table().Clear(range->top, range->left, range->bottom, range->right);
  model_->Refresh(*range);
}

void SpreadsheetGrid::PutText(const QString& text, const QString& a1Cell) {
  const auto cell = ParseCellRange(a1Cell);
  if (!cell) return;
  // The text is put from the cell's top-left, and only the extent it reports is redrawn.
  const CellTable::Extent extent = model_->Table().PutText(cell->top, cell->left, text.toStdString());
  model_->Refresh({cell->top, cell->left, cell->top + extent.rows - 1, cell->left + extent.cols - 1});
}

void SpreadsheetGrid::SetDefaultFont(const QFont& font) {
  // The view draws with the font, and the model builds styles and measures from it, so both change
  // and every column refits.
  view_->setFont(font);
  model_->SetDefaultFont(font);
  FitColumns(1, ColumnCount());
}

void SpreadsheetGrid::SetStyle(const CellRange& range, const CellStyle& style) { model_->SetStyle(range, style); }

void SpreadsheetGrid::Merge(const CellRange& range) {
  const CellRange r = model_->Clip(range);
  // Empty ranges and single cells are not merged; the span starts at the top-left cell.
  if (r.bottom < r.top || r.right < r.left || (r.bottom == r.top && r.right == r.left)) return;
  view_->setSpan(r.top - 1, r.left - 1, r.bottom - r.top + 1, r.right - r.left + 1);
  // FitColumns skips cells that span columns, so after refitting, the merged text no longer widens
  // its columns.
  FitColumns(r.left, r.right);
}

void SpreadsheetGrid::SetDefaultColumnWidth(int pixels) {
  // The default width is the floor for every column without a set width, so all columns refit.
  view_->horizontalHeader()->setDefaultSectionSize(pixels);
  FitColumns(1, ColumnCount());
}

void SpreadsheetGrid::SetColumnWidth(int column, int pixels) {
  if (column < 1 || column > ColumnCount()) return;
  // The set width becomes the column's floor: refitting may widen it for longer texts but never
  // makes it narrower.
  set_widths_[static_cast<std::size_t>(column)] = pixels;
  view_->setColumnWidth(column - 1, pixels);
  FitColumns(column, column);
}

void SpreadsheetGrid::SetDefaultRowHeight(int pixels) { view_->verticalHeader()->setDefaultSectionSize(pixels); }

// Rows count from 1.
void SpreadsheetGrid::SetRowHeight(int row, int pixels) { view_->setRowHeight(row - 1, pixels); }

void SpreadsheetGrid::SetHeadersVisible(bool visible) {
  view_->horizontalHeader()->setVisible(visible);
  view_->verticalHeader()->setVisible(visible);
}

void SpreadsheetGrid::FitColumnsToText(int maxDigits) {
  // The cap on fitted widths is maxDigits zeros in the default font plus the cell padding. With
  // zeros 7 pixels wide, 12 digits and a padding of 7, it is 84 + 7 = 91 pixels.
  fit_limit_ = TextWidth(QFontMetricsF(model_->DefaultFont()), QString(maxDigits, u'0')) + CellPadding();
  FitColumns(1, ColumnCount());
}

void SpreadsheetGrid::ClearSelection() {
  view_->selectionModel()->clearSelection();
  // Also moves the current cell back to the top-left without selecting it.
  view_->selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
}

void SpreadsheetGrid::SetSelectionAsFrame(bool frame) { view_->SetSelectionFrame(frame); }

void SpreadsheetGrid::SetPasteHandler(std::function<bool(const QString& text, int row, int column)> handler) {
  view_->paste_handler_ = std::move(handler);
}

void SpreadsheetGrid::SetReadOnly(bool readOnly) {
  model_->SetReadOnly(readOnly);
  // Both the model's flags and the view's triggers change, so no editor opens and no key edits a
  // cell.
  view_->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers : kEditTriggers);
}

void SpreadsheetGrid::SetCellToolTip(int row, int column, const QString& text) {
  model_->SetToolTip(row, column, text);
}

QString SpreadsheetGrid::CellToolTip(int row, int column) const {
  // Read through data(), so it gives the cell's own tooltip if it has one, else its mark's.
  return model_->data(model_->index(row - 1, column - 1), Qt::ToolTipRole).toString();
}

void SpreadsheetGrid::SetMarks(std::vector<CellMark> marks) { model_->SetMarks(std::move(marks)); }

void SpreadsheetGrid::ClearMarks() {
  // With no marks, nothing is redrawn.
  if (!model_->Marks().empty()) model_->SetMarks({});
}

const std::vector<CellMark>& SpreadsheetGrid::Marks() const { return model_->Marks(); }

// The style's text padding, plus one pixel for the grid line when it is shown.
int SpreadsheetGrid::CellPadding() const { return TextPadding(view_) + (view_->showGrid() ? 1 : 0); }

int SpreadsheetGrid::SetWidth(int column) const {
  // The width given by SetColumnWidth, or else the current default section size.
  const int set = set_widths_[static_cast<std::size_t>(column)];
  return set > 0 ? set : view_->horizontalHeader()->defaultSectionSize();
}

void SpreadsheetGrid::FitColumns(int left, int right) {
  // No fitting happens until FitColumnsToText has set a positive cap.
  if (fit_limit_ <= 0) return;
  left = std::max(left, 1);
  right = std::min(right, ColumnCount());
  const CellTable& table = model_->Table();
  const int padding = CellPadding();
  // Measuring is the cost here (a paste may bring 24000 numbers). Cells
  // mostly have the default font and plain ASCII texts, whose widths are
  // first estimated from the widths of their characters; only the texts
  // that may be the widest are measured as drawn.
  const QFontMetricsF default_metrics(model_->DefaultFont());
  // Advance widths of printable ASCII in the default font. A text's estimate is the sum of its
  // characters' widths, which ignores kerning, hence the slack below.
  std::array<double, 128> ascii_width{};
  for (int ch = 32; ch < 128; ++ch) ascii_width[static_cast<std::size_t>(ch)] = default_metrics.horizontalAdvance(QChar(ch));
  constexpr double kEstimateSlack = 4;
  std::vector<std::pair<QFont, QFontMetricsF>> other_metrics;
  const auto metrics_of = [&](const std::optional<QFont>& font) -> const QFontMetricsF& {
    if (!font) return default_metrics;
    for (const auto& [f, m] : other_metrics) {
      if (f == *font) return m;
    }
    return other_metrics.emplace_back(*font, QFontMetricsF(*font)).second;
  };
  std::vector<std::pair<double, int>> estimates;  // (estimated width, row)
  for (int c = left; c <= right; ++c) {
    int needed = 0;
    double widest_estimate = 0;
    estimates.clear();
    for (int r = 1; r <= table.Rows(); ++r) {
      const std::string& text = table.Raw(r, c);
      // Empty cells and cells spanning several columns add nothing to their column's need.
      if (text.empty() || view_->columnSpan(r - 1, c - 1) > 1) continue;
      const std::optional<QFont> font = model_->OwnFont(r, c);
      double estimate = 0;
      // Only texts in the default font are estimated; a cell with its own font is measured at
      // once.
      bool ascii = !font;
      for (std::size_t i = 0; ascii && i < text.size(); ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        ascii = ch >= 32 && ch < 128;
        if (ascii) estimate += ascii_width[ch];
      }
      if (ascii) {
        estimates.emplace_back(estimate, r);
        widest_estimate = std::max(widest_estimate, estimate);
      } else {
        // A non-ASCII text, or one in its own font, is measured as drawn, with each distinct
        // font's metrics made once and kept in other_metrics.
        needed = std::max(needed, TextWidth(metrics_of(font), ShownText(text)) + padding);
      }
    }
    for (const auto& [estimate, r] : estimates) {
      // Only texts whose estimate is within kEstimateSlack of the widest are measured: with a
      // widest estimate of 50, a text estimated at 45 is skipped and one at 47 is measured.
      if (estimate < widest_estimate - kEstimateSlack) continue;
      needed = std::max(needed, TextWidth(default_metrics, ShownText(table.Raw(r, c))) + padding);
    }
    // The larger of the column's set width and its need capped at fit_limit_. A set width of 72, a
    // need of 120 and a cap of 91 give 91; a need of 40 gives 72.
    const int width = std::max(SetWidth(c), std::min(needed, fit_limit_));
    // Only a changed width is set, sparing a relayout for each column.
    if (view_->columnWidth(c - 1) != width) view_->setColumnWidth(c - 1, width);
  }
}

}  // namespace chengheng
