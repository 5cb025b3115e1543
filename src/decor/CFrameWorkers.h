#pragma once
// The threads a frame is drawn on: started once, as many as the processor
// has cores (the environment setting "QM_FRAME_THREADS" forces a number; 1
// draws everything on the calling thread), asleep while there is no work.
// Run hands out the numbers of a job's parts, each to one thread, and
// returns when every part is done; it takes nothing from the heap. A fork
// ends the threads first (a child must not inherit a lock one of them holds)
// and starts them again in the parent; a forked child draws on its one
// thread.

#include "core/FunctionView.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

class CFrameWorkers {
public:
    // The one set of threads, started on first use.
    static CFrameWorkers& Get();

    explicit CFrameWorkers(int32_t threads);
    ~CFrameWorkers();
    CFrameWorkers(const CFrameWorkers&) = delete;
    CFrameWorkers& operator=(const CFrameWorkers&) = delete;

    // Threads that take parts, the calling one included.
    int32_t GetThreads() const { return m_limit; }
    // Lets at most `threads` threads (at least 1, at most those started)
    // take parts from now on; tests compare the pictures of every count.
    void SetLimit(int32_t threads);
    // Calls part(i) for every i in [0, parts) on the threads, the calling
    // one included, and returns when all are done. A part that throws ends
    // the job early (parts not yet begun are left out); the first exception
    // is thrown again here. Called from inside a part, it runs the parts on
    // the calling thread.
    void Run(int32_t parts, FunctionView<void(int32_t)> part);

private:
    // The thread's loop; `seen` is the last job handed out before it began.
    void Work(int32_t index, uint64_t seen);
    void TakeParts();
    // Starts the threads beyond the calling one; ends and joins them once
    // no job is running.
    void StartThreads();
    void StopThreads();

    int32_t m_started = 1; // threads asked for, the calling one included
    std::atomic<bool> m_running{false}; // the threads are up
    bool m_forkedChild = false;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    uint64_t m_job = 0; // counts the jobs handed out
    bool m_stop = false;
    int32_t m_limit = 1;
    int32_t m_busy = 0; // threads inside a job
    const FunctionView<void(int32_t)>* m_part = nullptr;
    int32_t m_parts = 0;
    std::atomic<int32_t> m_next{0};
    std::atomic<bool> m_failed{false};
    std::exception_ptr m_error;
};
