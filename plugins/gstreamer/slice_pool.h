// Threads that an element makes once and hands slices of each frame to,
// the streaming thread taking the first slice itself.
#pragma once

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

    // As asked for when made, the number run() may be given.
    int asked() const { return asked_; }
    int threads() const { return static_cast<int>(workers_.size()) + 1; }

    // work(context, i, count) for every i below count (at most threads()),
    // slice 0 on the calling thread; returns once all are done.
    void run(Work work, void* context, int count);

  private:
    void serve(int index);

    int asked_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    unsigned long generation_ = 0;  // one more for each run
    int pending_ = 0;               // slices of this run not yet done
    bool quit_ = false;
    Work work_ = nullptr;
    void* context_ = nullptr;
    int count_ = 0;
};

}  // namespace vwgst
