// A thread kept from frame to frame for the ball pass: the pass's second
// thread, and the painter's. It sleeps between passes and is woken for each,
// which costs less than starting a thread for every frame.
#ifndef TOLVANE_PASS_WORKER_H
#define TOLVANE_PASS_WORKER_H

#include <condition_variable>
#include <mutex>
#include <thread>

class PassWorker {
public:
  using Job = void (*)(void* context);

  PassWorker() = default;
  // Ends the thread, after the job it runs, if any.
  ~PassWorker();
  PassWorker(const PassWorker&) = delete;
  PassWorker& operator=(const PassWorker&) = delete;

  // Runs job(context) on the worker thread, starting the thread the first
  // time; false, with nothing run, where no thread can be had. A machine
  // that had none to give is not asked again.
  bool Start(Job job, void* context);
  // Returns once the job started last has returned.
  void Wait();

  // How many threads it has started in all: one, for a worker that lives.
  int ThreadsStarted() const { return threadsStarted; }

private:
  void Serve();

  std::mutex lock;
  std::condition_variable changed;
  Job job = nullptr;
  void* context = nullptr;
  bool busy = false;
  bool quitting = false;
  int threadsStarted = 0;
  bool refused = false;
  std::thread thread;
};

#endif
