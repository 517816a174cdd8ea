/*
 * Builds and runs the modal common-function calculator dialog: a title, an input line, a decimals
 * panel, a grid of function buttons, a read-only result line and a note label. The constructor
 * shows the calculator's initial display. Every change then goes through Show, which writes one
 * CalculatorDisplay into the four widgets. Edits to the input pass its text to ShowInputNumber.
 * Each button passes its function and the Current display to CalcFunctionValue. The calculation
 * itself lives outside the dialog, and the widgets hold the only state.
 */
#include "ui/form_han_shu_jsq.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/platform/ui_helpers.h"

namespace chengheng {
namespace {

const QColor kDarkBlue(0, 0, 128);
const QColor kDarkRed(128, 0, 0);

QString FromView(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

FormHanShuJSQ::FormHanShuJSQ(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormHanShuJSQ"));
  setModal(true);
  SetUpFixedWindow(this, QStringLiteral(" 澄衡"), 8265, 6465);
  setFont(SongFont(10.5));
  BuildControls();
  Show(CalculatorInitialDisplay());
}

void FormHanShuJSQ::BuildControls() {
  auto* name = MakeLabel(this, "LabelName", QStringLiteral("常 用 函 数 计 算 器"), 240, 150, 7800, 600);
  name->setFont(SongFont(21.75, true));
  name->setAlignment(Qt::AlignCenter);
  SetTextColor(name, kDarkBlue);

  text1_ = MakeLineEdit(this, "Text1", 240, 960, 6915, 480);
  text1_->setFont(SongFont(14.25));
  text1_->installEventFilter(this);
  connect(text1_, &QLineEdit::textEdited, this, &FormHanShuJSQ::OnInputEdited);

  label_ws_ = MakeLabel(this, "LabelWs", QString(), 7275, 960, 765, 480);
  label_ws_->setFont(SongFont(14.25));
  label_ws_->setAlignment(Qt::AlignCenter);
  label_ws_->setFrameShape(QFrame::Panel);
  label_ws_->setFrameShadow(QFrame::Sunken);
  label_ws_->setToolTip(FromView(kCalculatorDecimalsTooltip));

  auto* read = MakeLabel(this, "LabelRead", FromView(kCalculatorInitialNote), 240, 1560, 7800, 330);
  SetTextColor(read, kDarkRed);

  const double left = 240;
  const double gap = 120;
  const double width = 1860;
  const double height = 480;
  const auto& buttons = CalculatorButtons();
  // Buttons sit four to a row in list order: button i goes to column i % 4 and row i / 4. So i = 5
  // lands at x = 240 + 1·(1860+120) = 2220 and y = 2010 + 1·(480+90) = 2580.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const CalculatorButton& b = buttons[i];
    const double x = left + static_cast<double>(i % 4) * (width + gap);
    const double y = 2010 + static_cast<double>(i / 4) * (height + 90);
    // A string_view need not end in a null, so the name is copied into a std::string before its C
    // string is handed to MakeButton.
    const std::string control(b.control_name);
    auto* button = MakeButton(this, control.c_str(), FromView(b.caption), x, y, width, height);
    button->setFont(SongFont(12));
    button->setToolTip(FromView(b.tooltip));
    // The function is copied into the lambda by value, so each button keeps its own rather than a
    // reference into the loop.
    const CalculatorFunction f = b.function;
    connect(button, &QPushButton::clicked, this, [this, f] { OnFunction(f); });
    if (i == 0) button->setFocus();
  }

  text2_ = MakeLineEdit(this, "Text2", 240, 4380, 7800, 480);
  text2_->setFont(SongFont(14.25));
  text2_->setReadOnly(true);

  label_bei_zhu_ = MakeLabel(this, "LabelBeiZhu", QString(), 240, 5010, 7800, 1200);
  label_bei_zhu_->setFont(SongFont(12));
  label_bei_zhu_->setWordWrap(true);
  label_bei_zhu_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label_bei_zhu_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  SetTextColor(label_bei_zhu_, kDarkBlue);
}

bool FormHanShuJSQ::eventFilter(QObject* watched, QEvent* event) {
  // Entering the input box replaces the note with the focus hint; the event still goes on to the
  // base filter, so nothing is swallowed.
  if (watched == text1_ && event->type() == QEvent::FocusIn) label_bei_zhu_->setText(FromView(kCalculatorFocusNote));
  return QDialog::eventFilter(watched, event);
}

void FormHanShuJSQ::Show(const CalculatorDisplay& display) {
  // The input is rewritten only when it differs, because setText would move the cursor of a box
  // the user is typing in.
  if (text1_->text() != Q(display.input)) text1_->setText(Q(display.input));
  text2_->setText(Q(display.output));
  label_ws_->setText(Q(display.decimals));
  label_bei_zhu_->setText(Q(display.note));
}

CalculatorDisplay FormHanShuJSQ::Current() const {
  // Reads back what the widgets show, so a function works on the input as typed together with the
  // decimals and note last shown.
  return CalculatorDisplay{S(text1_->text()), S(text2_->text()), S(label_ws_->text()), S(label_bei_zhu_->text())};
}

// textEdited fires only on user edits, not on setText, so Show writing the input back does not
// call this again.
void FormHanShuJSQ::OnInputEdited() { Show(ShowInputNumber(S(text1_->text()))); }

void FormHanShuJSQ::OnFunction(CalculatorFunction f) { Show(CalcFunctionValue(f, Current())); }

}  // namespace chengheng
