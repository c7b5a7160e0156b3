#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform
{
/** A thread of its own that runs jobs one after another, in the order they
    were posted, for work that may block for as long as someone else pleases
    (a call into an audio server that hangs).

    Whoever posts never waits on the job unless it chooses to, and then with
    a deadline: post() hands back a ticket to wait on. The order is the point
    as much as the thread: a close posted after an open runs after that open
    has returned, however long it took.

    Destroying the worker lets the jobs already posted run, for up to
    `lastJobsMs`; a job still stuck then is left to its thread, which is let
    go and ends whenever the job returns (or with the process). */
class SerialWorker
{
public:
    /** Says when one job has run. */
    class Ticket
    {
    public:
        /** True once the job has returned; waits up to `timeoutMs` for it (0: only looks). */
        bool waitFor (int timeoutMs);
        bool done();

    private:
        friend class SerialWorker;
        void finish();

        std::mutex lock;
        std::condition_variable changed;
        bool finished = false;
    };

    explicit SerialWorker (int lastJobsMs = 2000);
    ~SerialWorker();

    /** Queues a job; the ticket says when it has run. */
    std::shared_ptr<Ticket> post (std::function<void()> job);

    /** True while a job is running or waiting to run. */
    bool busy();

private:
    struct Queue;
    static void run (std::shared_ptr<Queue> queue);

    std::shared_ptr<Queue> queue;
    std::thread thread;
    int lastJobsMs;

    SerialWorker (const SerialWorker&) = delete;
    SerialWorker& operator= (const SerialWorker&) = delete;
};
} // namespace platform
