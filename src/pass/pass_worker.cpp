// A thread kept from pass to pass.
#include "pass/pass_worker.h"

#include <system_error>

PassWorker::~PassWorker() {
  if (!thread.joinable()) return;
  // Serve looks at quitting before it runs a job, so without this wait a job just handed over
  // could be dropped unrun.
  Wait();
  {
    std::lock_guard<std::mutex> guard(lock);
    quitting = true;
  }
  changed.notify_all();
  thread.join();
}

bool PassWorker::Start(Job newJob, void* newContext) {
  if (refused) return false;
  if (!thread.joinable()) {
    try {
      thread = std::thread(&PassWorker::Serve, this);
      ++threadsStarted;
    } catch (const std::system_error&) {
      refused = true;
      return false;
    }
  }
  {
    std::lock_guard<std::mutex> guard(lock);
    // Nothing here waits for an earlier job, so a caller must call Wait between two Starts, or
    // this overwrites a job not yet picked up.
    job = newJob;
    context = newContext;
    busy = true;
  }
  changed.notify_all();
  return true;
}

void PassWorker::Wait() {
  std::unique_lock<std::mutex> guard(lock);
  changed.wait(guard, [this] { return !busy; });
}

void PassWorker::Serve() {
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    // The flags are tested under the lock before sleeping, so a job set before a new thread gets
    // here is not missed.
    changed.wait(guard, [this] { return busy || quitting; });
    if (quitting) return;
    const Job run = job;
    void* const with = context;
    guard.unlock();
    // The job keeps its own failures: nothing may end this thread early.
    run(with);
    guard.lock();
    busy = false;
    changed.notify_all();
  }
}
