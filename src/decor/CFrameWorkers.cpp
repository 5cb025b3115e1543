#include "decor/CFrameWorkers.h"

#include "platform/PlatformForkChild.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Set on the threads while they take parts of a job.
thread_local bool t_inJob = false;

int32_t ThreadsWanted() {
    if (const char* forced = std::getenv("QM_FRAME_THREADS")) {
        const int value = std::atoi(forced);
        if (value >= 1) return std::min(value, 64);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int32_t>(std::clamp(cores, 1u, 16u));
}
} // namespace

CFrameWorkers& CFrameWorkers::Get() {
    static CFrameWorkers workers(ThreadsWanted());
    return workers;
}

CFrameWorkers::CFrameWorkers(int32_t threads) : m_limit(std::max(threads, 1)) {
    m_started = m_limit;
    if (m_started <= 1) return;
    StartThreads();
    ForkHandlers handlers;
    handlers.stop = [](void* self) { static_cast<CFrameWorkers*>(self)->StopThreads(); };
    handlers.parent = [](void* self) {
        auto* workers = static_cast<CFrameWorkers*>(self);
        if (!workers->m_forkedChild) workers->StartThreads();
    };
    handlers.child = [](void* self) { static_cast<CFrameWorkers*>(self)->m_forkedChild = true; };
    handlers.context = this;
    AddForkHandlers(handlers);
}

CFrameWorkers::~CFrameWorkers() {
    if (m_started > 1) RemoveForkHandlers(this);
    StopThreads();
}

void CFrameWorkers::StartThreads() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running) return;
    m_stop = false;
    m_threads.reserve(static_cast<size_t>(m_started - 1));
    // A thread started again after a fork takes the jobs from the next one
    // on, however late it comes up.
    const uint64_t seen = m_job;
    for (int32_t i = 1; i < m_started; ++i) m_threads.emplace_back([this, i, seen] { Work(i, seen); });
    m_running = true;
}

void CFrameWorkers::StopThreads() {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_running) return;
        // From now on jobs run on their caller's thread; one that runs on
        // the threads ends first.
        m_running = false;
        m_done.wait(lock, [&] { return m_busy == 0; });
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) thread.join();
    m_threads.clear();
}

void CFrameWorkers::SetLimit(int32_t threads) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_limit = std::clamp(threads, 1, m_started);
}

void CFrameWorkers::TakeParts() {
    for (int32_t i = m_next.fetch_add(1); i < m_parts; i = m_next.fetch_add(1)) {
        if (m_failed.load(std::memory_order_relaxed)) continue;
        try {
            (*m_part)(i);
        } catch (...) {
            // Kept and thrown again by Run on its caller's thread.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_error) m_error = std::current_exception();
            m_failed = true;
        }
    }
}

void CFrameWorkers::Work(int32_t index, uint64_t seen) {
    t_inJob = true;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || (m_job != seen && index < m_limit); });
        if (m_stop) return;
        seen = m_job;
        ++m_busy;
        lock.unlock();
        TakeParts();
        lock.lock();
        if (--m_busy == 0) m_done.notify_all();
    }
}

void CFrameWorkers::Run(int32_t parts, FunctionView<void(int32_t)> part) {
    if (parts <= 0) return;
    if (t_inJob || m_limit <= 1 || parts == 1 || !m_running) {
        // A job started from inside these parts runs where it is too, as it
        // does inside a threaded job.
        const bool outer = t_inJob;
        t_inJob = true;
        try {
            for (int32_t i = 0; i < parts; ++i) part(i);
        } catch (...) {
            t_inJob = outer;
            throw;
        }
        t_inJob = outer;
        return;
    }
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A thread that woke late for the last job may still be in it.
        m_done.wait(lock, [&] { return m_busy == 0; });
        m_part = &part;
        m_parts = parts;
        m_next = 0;
        m_failed = false;
        m_error = nullptr;
        ++m_job;
        ++m_busy;
    }
    m_wake.notify_all();
    t_inJob = true;
    TakeParts();
    t_inJob = false;
    std::exception_ptr error;
    {
        // Every thread has left the job before the next one may start: none
        // can take a part of the next job with this job's function.
        std::unique_lock<std::mutex> lock(m_mutex);
        --m_busy;
        m_done.wait(lock, [&] { return m_busy == 0; });
        m_part = nullptr;
        error = m_error;
        m_error = nullptr;
    }
    if (error) std::rethrow_exception(error);
}
