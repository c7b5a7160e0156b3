/*
 * Runs posted jobs in order on one thread. post() puts a job and its ticket in the shared queue
 * and wakes run(), which takes them out one at a time, calls the job unlocked and then finishes
 * the ticket. The destructor uses the same path to learn whether the queue has drained in time.
 */
#include "platform/SerialWorker.h"

#include <chrono>
#include <utility>

namespace platform
{
struct SerialWorker::Queue
{
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<std::function<void()>, std::shared_ptr<Ticket>>> jobs;
    bool running = false;   // a job is out of the queue and not yet returned
    bool quit = false;
};

bool SerialWorker::Ticket::waitFor (int timeoutMs)
{
    std::unique_lock<std::mutex> hold (lock);
    // The predicate covers a job that finished before the wait began, and wake-ups without cause.
    return changed.wait_for (hold, std::chrono::milliseconds (timeoutMs > 0 ? timeoutMs : 0), [this] { return finished; });
}

bool SerialWorker::Ticket::done()
{
    return waitFor (0);
}

void SerialWorker::Ticket::finish()
{
    {
        std::lock_guard<std::mutex> hold (lock);
        finished = true;
    }
    changed.notify_all();
}

SerialWorker::SerialWorker (int lastJobs)
    : queue (std::make_shared<Queue>()), lastJobsMs (lastJobs)
{
    // The thread holds the queue too, so that one let go below still has it.
    thread = std::thread (run, queue);
}

SerialWorker::~SerialWorker()
{
    // Jobs run in order, so this empty one finishes only after those posted before it: its ticket
    // stands for the whole queue.
    auto finished = post ([] {});
    {
        std::lock_guard<std::mutex> hold (queue->lock);
        queue->quit = true;
    }
    queue->changed.notify_all();

    if (finished->waitFor (lastJobsMs))
        thread.join();
    else
        thread.detach();
}

std::shared_ptr<SerialWorker::Ticket> SerialWorker::post (std::function<void()> job)
{
    auto ticket = std::make_shared<Ticket>();
    {
        std::lock_guard<std::mutex> hold (queue->lock);
        queue->jobs.emplace_back (std::move (job), ticket);
    }
    queue->changed.notify_all();
    return ticket;
}

bool SerialWorker::busy()
{
    std::lock_guard<std::mutex> hold (queue->lock);
    return queue->running || ! queue->jobs.empty();
}

void SerialWorker::run (std::shared_ptr<Queue> queue)
{
    std::unique_lock<std::mutex> hold (queue->lock);
    for (;;)
    {
        queue->changed.wait (hold, [&] { return queue->quit || ! queue->jobs.empty(); });
        if (queue->jobs.empty())
            return;   // quit, and every job ran

        auto [job, ticket] = std::move (queue->jobs.front());
        queue->jobs.pop_front();
        queue->running = true;
        // Unlocked during the job, so that post() and busy() do not wait for it.
        hold.unlock();
        job();
        ticket->finish();
        hold.lock();
        // Cleared after finish(), so busy() may still be true just after a wait on the ticket
        // returns.
        queue->running = false;
    }
}
} // namespace platform
