// Threads that an element makes once and hands slices of each frame to,
// the streaming thread working beside them. Each thread takes the next
// slice not yet taken, so that a thread the system wakes late does fewer
// rather than holding the frame up.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vwgst {

class SlicePool {
  public:
    using Work = void (*)(void* context, int index, int count);

    // `threads` in all, the caller's among them; fewer if the system will
    // not make more. Never throws.
    explicit SlicePool(int threads);
    ~SlicePool();
    SlicePool(const SlicePool&) = delete;
    SlicePool& operator=(const SlicePool&) = delete;

    // As asked for when made.
    int asked() const { return asked_; }
    int threads() const { return static_cast<int>(workers_.size()) + 1; }

    // work(context, i, count) once for every i below count, on the calling
    // thread and the pool's; returns once all are done.
    void run(Work work, void* context, int count);

  private:
    void serve(int index);
    void take(Work work, void* context, int count);

    int asked_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    unsigned long generation_ = 0;  // one more for each run
    int pending_ = 0;               // threads of this run still at work
    std::atomic<int> next_{0};      // the next slice to take
    bool quit_ = false;
    Work work_ = nullptr;
    void* context_ = nullptr;
    int count_ = 0;
    int helpers_ = 0;  // the pool's threads 1 to helpers_ take part in this run
};

}  // namespace vwgst
