// Chooses, pass by pass, whether a big ball pass runs on one thread or on
// two, by what each way took lately on this machine.
//
// Both ways give the same floats, so the choice changes only how long a
// frame takes. Which way pays depends on the machine and on the scene: a
// fresh heap gains from the second thread, while falling balls or a settled
// heap can lose to the threads' waits on each other, and by how much
// differs from one processor to the next. So the chooser times both and
// keeps to the faster, trying the other again now and then.
#ifndef TOLVANE_PASS_CHOOSER_H
#define TOLVANE_PASS_CHOOSER_H

#include <cstddef>

class PassChooser {
public:
  // Every this many passes, one runs the way that is not in favour, so that
  // a change of scene is noticed.
  static constexpr int kRetryEvery = 32;

  // Whether the next pass of `balls` balls is to run on two threads.
  bool TwoThreads(std::size_t balls);
  // What the pass just run took, on one thread or on two.
  void Took(bool twoThreads, double seconds);
  // No second thread can be had: every pass from now on runs on one.
  void Refused();

private:
  // The last three times of one way. Their median is the estimate: one pass
  // held up by another process does not move it, two of a new scene do.
  class RecentTimes {
  public:
    bool Empty() const { return count == 0; }
    double Estimate() const;
    void Add(double seconds);
    void Clear() { count = 0; }

  private:
    double times[3] = {0, 0, 0};
    int count = 0;  // how many times were added, up to 3
    int next = 0;   // where the next goes
  };

  void Forget();

  RecentTimes recent[2];  // by way: one thread, two threads
  int sinceRetry = 0;
  bool refused = false;
};

#endif
