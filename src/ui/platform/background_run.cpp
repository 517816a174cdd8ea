/*
 * Runs a window's long computation on a std::thread while Run spins a local QEventLoop, so the
 * caller reads it as a blocking call. The worker queues widget updates through Post. Stop raises
 * the shared stop_ flag, joins the worker and quits the loop, and the same flag drops updates
 * still queued. InputBlock, RunToolTip, WidgetSnapshot and ControlsLock are scoped helpers around
 * a run: they block a window's input, swap its tooltip, restore texts and visibility, and disable
 * controls.
 */
#include "ui/platform/background_run.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QWidget>

#include <utility>

namespace chengheng {

BackgroundRun::~BackgroundRun() {
  // Raising the flag before joining lets a computation that polls it end early, instead of the
  // destructor waiting out all its work.
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

bool BackgroundRun::Run(const std::function<void(const StopTest& stop)>& work) {
  // A second Run while one goes, such as one started from a posted call, is refused at once.
  if (loop_ != nullptr) return false;
  stop_ = false;
  QEventLoop loop;
  loop_ = &loop;
  const StopTest stop = [this] { return stop_.load(std::memory_order_relaxed); };
  // work, stop and loop are captured by reference, which holds because Run does not return before
  // the thread is joined, either here or in Stop.
  worker_ = std::thread([&work, &stop, &loop] {
    work(stop);
    // Queued behind everything the work posted, so all of it is shown
    // before Run returns. Posted to the loop: if Stop() ended it first, the
    // call is dropped with the loop.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::AllEvents);
  // The work has ended, or Stop() has made it end and joined it already.
  if (worker_.joinable()) worker_.join();
  loop_ = nullptr;
  return !stop_;
}

void BackgroundRun::Post(std::function<void()> f) {
  QEventLoop* loop = loop_;
  if (loop == nullptr || stop_) return;
  // The loop lives until the worker is joined, and calls posted to it are
  // dropped when it goes.
  QMetaObject::invokeMethod(
      loop, [this, f = std::move(f)] {
        // Checked again when the call's turn comes, so a call queued before Stop but reached after
        // it is dropped.
        if (!stop_) f();
      },
      Qt::QueuedConnection);
}

void BackgroundRun::Stop() {
  if (loop_ == nullptr) return;
  stop_ = true;
  // Joining before quitting means the worker can post nothing more once the loop has ended.
  if (worker_.joinable()) worker_.join();
  loop_->quit();
}

bool BackgroundRun::StopOnEscape(QKeyEvent* event) {
  // Only a bare Escape counts: the keypad flag is ignored, and any other modifier lets the key
  // through.
  if (!Running() || event->key() != Qt::Key_Escape || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    return false;
  }
  Stop();
  event->accept();
  return true;
}

InputBlock::InputBlock(QWidget* window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }

InputBlock::~InputBlock() { QCoreApplication::instance()->removeEventFilter(this); }

bool InputBlock::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride: {
      auto* widget = qobject_cast<QWidget*>(watched);
      // Input is swallowed only when its widget belongs to the blocked window; other windows'
      // widgets pass, and once the window is gone everything passes.
      if (widget != nullptr && !window_.isNull() && widget->window() == window_.data()) return true;
      break;
    }
    default:
      break;
  }
  return false;
}

RunToolTip::RunToolTip(QWidget* window) : window_(window), saved_(window->toolTip()) {
  window->setToolTip(QStringLiteral("按 Esc 停止"));
}

RunToolTip::~RunToolTip() {
  if (!window_.isNull()) window_->setToolTip(saved_);
}

WidgetSnapshot::WidgetSnapshot(const std::vector<QWidget*>& widgets) {
  for (QWidget* w : widgets) {
    // Visibility is the widget's own hidden flag, not isVisible, so what is restored does not
    // depend on whether its parent was shown.
    Saved s{w, QString(), !w->isHidden()};
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      s.text = e->text();
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      s.text = l->text();
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
      s.text = t->toPlainText();
    }
    saved_.push_back(std::move(s));
  }
}

void WidgetSnapshot::Restore() const {
  for (const Saved& s : saved_) {
    if (s.widget.isNull()) continue;
    if (auto* e = qobject_cast<QLineEdit*>(s.widget.data())) {
      e->setText(s.text);
    } else if (auto* l = qobject_cast<QLabel*>(s.widget.data())) {
      l->setText(s.text);
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(s.widget.data())) {
      t->setPlainText(s.text);
    }
    s.widget->setHidden(!s.visible);
  }
}

ControlsLock::ControlsLock(const std::vector<QWidget*>& controls) {
  for (QWidget* w : controls) {
    if (w == nullptr) continue;
    // A control that was already disabled is given back disabled.
    saved_.emplace_back(w, w->isEnabled());
    w->setEnabled(false);
  }
}

ControlsLock::~ControlsLock() {
  for (const auto& [w, enabled] : saved_) {
    if (!w.isNull()) w->setEnabled(enabled);
  }
}

}  // namespace chengheng
