#include "linalg/level_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace chengheng::minors {
namespace {

constexpr int kMaxWorkers = 16;
// Levels smaller than this run on the calling thread alone: waking the
// pool costs more than they take.
constexpr std::uint64_t kMinSharedEntries = 32768;
// The levels of a table follow one another closely, and a thread that
// sleeps takes long to wake. So a helper done with a job looks for the
// next one this long before it sleeps, and the caller done with its chunks
// waits as long for the helpers before it sleeps.
constexpr auto kSpin = std::chrono::microseconds(200);

// Waits until done() or kSpin has passed; true when done().
template <typename Done>
bool SpinUntil(const Done& done) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (int i = 0;; ++i) {
    if (done()) return true;
    if (i % 64 == 63 && std::chrono::steady_clock::now() >= until) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

// Threads that wait for a job, started when first needed and kept until the
// process ends, so a level costs a wake-up, not a thread start. One job at
// a time: a second caller meanwhile (another window's solve) runs its job
// on its own thread alone, which gives the same results.
class WorkerPool {
 public:
  static WorkerPool& Shared() {
    static WorkerPool pool;
    return pool;
  }

  WorkerPool() = default;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Runs job(true) on the calling thread and job(false) on up to `helpers`
  // pool threads; returns once every thread that took the job is done
  // with it.
  void Run(int helpers, const std::function<void(bool)>& job) {
    std::unique_lock busy(busy_, std::try_to_lock);
    if (!busy.owns_lock() || helpers <= 0) {
      job(true);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      while (static_cast<int>(threads_.size()) < helpers) {
        try {
          threads_.emplace_back([this] { Serve(); });
        } catch (const std::system_error&) {
          break;  // fewer helpers: the caller takes more chunks
        }
      }
      job_ = &job;
      open_ = helpers;
      posted_.store(++generation_, std::memory_order_release);
    }
    wake_.notify_all();
    job(true);
    SpinUntil([&] { return active_.load(std::memory_order_acquire) == 0; });
    std::unique_lock lock(mutex_);
    open_ = 0;  // a helper waking late no longer takes the job
    done_.wait(lock, [&] { return active_ == 0; });
    job_ = nullptr;
  }

 private:
  void Serve() {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      lock.unlock();
      SpinUntil([&] { return posted_.load(std::memory_order_acquire) != seen; });
      lock.lock();
      wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
      if (quit_) return;
      seen = generation_;
      if (open_ == 0) continue;  // the caller was done before this helper came
      --open_;
      ++active_;
      const std::function<void(bool)>* job = job_;
      lock.unlock();
      (*job)(false);
      lock.lock();
      if (--active_ == 0) done_.notify_all();
    }
  }

  std::mutex busy_;  // held by the caller whose job the pool runs
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;
  const std::function<void(bool)>* job_ = nullptr;
  std::uint64_t generation_ = 0;  // one more for every job
  int open_ = 0;                  // helpers the job still takes
  std::atomic<int> active_{0};    // helpers working on it (changed under mutex_)
  std::atomic<std::uint64_t> posted_{0};  // generation_, to be read without mutex_
  bool quit_ = false;
};

}  // namespace

int ResolveWorkers(int workers) {
  if (workers <= 0) {
    // Asked once: the system answers by reading a file.
    static const int processors = static_cast<int>(std::thread::hardware_concurrency());
    workers = processors;
  }
  return std::clamp(workers, 1, kMaxWorkers);
}

bool RunChunks(std::size_t chunks, std::uint64_t entries, int workers, SharedStop& stop,
               const std::function<bool(std::size_t)>& work) {
  // The caller takes the chunks from the first on, the helpers from the
  // last back: each thread keeps to its end of the level, level after
  // level, and so mostly reads what it wrote itself (still in its cache).
  std::atomic<std::size_t> taken{0};
  std::atomic<std::size_t> front{0};
  std::atomic<std::size_t> back{0};
  std::atomic<bool> faulted{false};
  const std::function<void(bool)> job = [&](bool on_caller) {
    bool any = false;
    while (!stop.Poll(on_caller)) {
      if (taken.fetch_add(1, std::memory_order_relaxed) >= chunks) break;
      const std::size_t i = on_caller ? front.fetch_add(1, std::memory_order_relaxed)
                                      : chunks - 1 - back.fetch_add(1, std::memory_order_relaxed);
      any |= work(i);
    }
    if (any) faulted.store(true, std::memory_order_relaxed);
  };
  const int helpers = entries < kMinSharedEntries || chunks < 2
                          ? 0
                          : static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(workers - 1), chunks - 1));
  if (helpers <= 0) {
    job(true);
  } else {
    WorkerPool::Shared().Run(helpers, job);
  }
  return faulted.load(std::memory_order_relaxed);
}

}  // namespace chengheng::minors
