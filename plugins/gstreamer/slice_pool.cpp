/*
 * Runs one batch of numbered slices at a time over the caller and a fixed set of workers. run
 * posts the batch under the mutex and raises the generation; serve wakes on that change, and both
 * draw indices from one atomic counter through take. The batch fields are shared, so calls to run
 * must not overlap.
 */
#include "slice_pool.h"

#include <exception>

#include "core/fp_guard.h"

namespace vwgst {

SlicePool::SlicePool(int threads) : asked_(threads) {
    try {
        workers_.reserve(threads > 1 ? static_cast<std::size_t>(threads - 1) : 0);
        for (int i = 1; i < threads; ++i) {
            workers_.emplace_back(&SlicePool::serve, this, i);
        }
    } catch (const std::exception&) {
        // Out of memory or threads: the ones made do the work.
    }
}

SlicePool::~SlicePool() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    start_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void SlicePool::take(Work work, void* context, int count) {
    // Relaxed order is enough: the counter only hands out distinct indices, while the mutex orders
    // the batch's data.
    for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next_.fetch_add(1, std::memory_order_relaxed)) {
        work(context, i, count);
    }
}

void SlicePool::run(Work work, void* context, int count) {
    // The pool's threads that have a slice to take, at most.
    const int helpers = count - 1 < threads() - 1 ? count - 1 : threads() - 1;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        work_ = work;
        context_ = context;
        count_ = count;
        helpers_ = helpers;
        pending_ = helpers;
        next_.store(0, std::memory_order_relaxed);
        ++generation_;
    }
    start_.notify_all();
    take(work, context, count);
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits for the helpers, not just the slices: one waking late would otherwise draw from the
    // next run's counter with this run's context.
    done_.wait(lock, [this] { return pending_ == 0; });
}

void SlicePool::serve(int index) {
    // The pool's own threads: the default mode throughout.
    const veilwash::DefaultFloatingPoint mode;
    // Starting at 0, a thread that first gets the lock after run 1 was posted still takes it as
    // new.
    unsigned long seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        start_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_) {
            return;
        }
        seen = generation_;
        // With four threads and three slices, helpers_ is 2: worker 3 sleeps again and was never
        // counted in pending_.
        if (index > helpers_) {
            continue;
        }
        const Work work = work_;
        void* const context = context_;
        const int count = count_;
        lock.unlock();
        take(work, context, count);
        lock.lock();
        if (--pending_ == 0) {
            done_.notify_one();
        }
    }
}

}  // namespace vwgst
