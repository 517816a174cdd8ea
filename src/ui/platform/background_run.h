#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

class QEventLoop;
class QKeyEvent;
class QWidget;

namespace chengheng {

// A long computation of a window, run on a worker thread so that the window
// keeps painting and can be closed while it runs. Run() does not return
// before the computation has ended: meanwhile a local event loop processes
// the program's events, so the caller reads like a plain call. A close or
// Escape calls Stop(), which asks the computation to end (it polls the stop
// test it is given), waits for it and lets Run() return false.
//
// The computation must not touch widgets; it hands what a window shows to
// Post(), which runs it on the window's thread in the order posted, and
// drops it once the run has been stopped.
class BackgroundRun {
 public:
  using StopTest = std::function<bool()>;

  BackgroundRun() = default;
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;
  // Stops a run still going and waits for its thread.
  ~BackgroundRun();

  // Runs work(stop) on a worker thread and returns when it has ended: true
  // when it finished, false when Stop() ended it. One run at a time: false
  // at once while another runs.
  bool Run(const std::function<void(const StopTest& stop)>& work);

  // From the worker: f on the window's thread, unless the run is stopped
  // before f's turn comes.
  void Post(std::function<void()> f);

  // Asks the running computation to stop and waits until it has; nothing
  // posted runs after this. Does nothing when no run is going.
  void Stop();

  bool Running() const { return loop_ != nullptr; }

  // For a window's keyPressEvent: Escape while a run goes stops the run and
  // is taken (the window stays open, put back as it was before the run);
  // false for any other key, or with no run going.
  bool StopOnEscape(QKeyEvent* event);

 private:
  std::atomic<bool> stop_{false};
  QEventLoop* loop_ = nullptr;
  std::thread worker_;
};

// While alive, a window takes no mouse or key input: a run too short to
// show a dialog must not be interrupted by a click on the window it works
// for. Input to other windows (a dialog the run shows) passes.
class InputBlock : public QObject {
 public:
  explicit InputBlock(QWidget* window);
  ~InputBlock() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
};

// While a run goes, the window's tooltip says how to stop it ("按 Esc 停止");
// the tooltip it had comes back after.
class RunToolTip {
 public:
  explicit RunToolTip(QWidget* window);
  RunToolTip(const RunToolTip&) = delete;
  RunToolTip& operator=(const RunToolTip&) = delete;
  ~RunToolTip();

 private:
  QPointer<QWidget> window_;
  QString saved_;
};

// The texts and visibility of the widgets a run changes, taken before it, so
// that a stopped run leaves the window as it was. Line edits, labels, plain
// text edits and any other widget (visibility only) are understood.
class WidgetSnapshot {
 public:
  explicit WidgetSnapshot(const std::vector<QWidget*>& widgets);
  void Restore() const;

 private:
  struct Saved {
    QPointer<QWidget> widget;
    QString text;
    bool visible = false;
  };
  std::vector<Saved> saved_;
};

// Disables the given controls for its lifetime, so the settings of a run
// cannot change while it runs, then gives each back the state it had.
class ControlsLock {
 public:
  explicit ControlsLock(const std::vector<QWidget*>& controls);
  ControlsLock(const ControlsLock&) = delete;
  ControlsLock& operator=(const ControlsLock&) = delete;
  ~ControlsLock();

 private:
  std::vector<std::pair<QPointer<QWidget>, bool>> saved_;
};

}  // namespace chengheng
