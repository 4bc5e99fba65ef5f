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

// The last three times of the way in favour. Their median is the estimate:
// one pass held up by another process does not move it.
class RecentPassTimes {
public:
  double Estimate() const;
  void Add(double seconds);
  void Clear() { count = next = 0; }

private:
  double times[3] = {0, 0, 0};
  int count = 0;  // how many times were added, up to 3
  int next = 0;   // where the next goes
};

class PassChooser {
public:
  // In every round of this many passes, the last kRetryPasses run the way
  // that is not in favour, so that a change of scene is noticed.
  static constexpr int kRetryEvery = 32;
  static constexpr int kRetryPasses = 2;

  // Whether the next pass of `balls` balls is to run on two threads.
  bool TwoThreads(std::size_t balls);
  // What the pass just run, the way TwoThreads said, took.
  void Took(double seconds);
  // No second thread can be had: every pass from now on runs on one.
  void Refused();

private:
  bool Retrying() const;
  void Forget();

  // Big passes since the last small one: the first runs on two threads and
  // the second on one, to time each way once.
  int passes = 0;
  double twoThreadTrial = 0;
  bool favoured = false;  // the way in favour: true for two threads
  RecentPassTimes recent;  // of the way in favour
  double retrySlowest = 0;
  bool timing = false;  // whether the pass TwoThreads last chose is to be timed
  bool refused = false;
};

// Chooses, pass by pass, whether a pass finds what each ball touches in the
// neighbour lists or in the grid, by what each took lately, the same way as
// PassChooser chooses threads.
//
// Both give the same floats. The lists search less but cost more to keep
// where balls leave their leashes by the hundred, as in a fresh heap, and
// which wins on the clock differs from scene to scene and machine to
// machine. A pass that made the lists anew from the grid is no measure of
// them (the next will only follow them), and a pass that ran other than
// asked (the lists' own policy sent it to the grid) is no measure of the way
// asked for: neither is counted, and the choice stays as it was.
class ListsChooser {
public:
  // Every round of this many counted passes ends with kRetryPasses of the
  // way not in favour.
  // Rarely: a retry of the lists from the grid makes every list anew.
  static constexpr int kRetryEvery = 256;
  static constexpr int kRetryPasses = 2;

  // Whether the next pass is to use the lists.
  bool Lists() const;
  // What the pass just run took; whether it used the lists, and whether it
  // made them all anew.
  void Took(double seconds, bool listed, bool built);
  // Times taken for a scene that is gone would mislead: the next passes
  // time both again, the grid first.
  void Forget() { passes = 0; }

private:
  bool Retrying() const { return (passes - 2) % kRetryEvery >= kRetryEvery - kRetryPasses; }

  int passes = 0;  // counted passes since Forget
  double gridTrial = 0;
  bool favoured = false;  // the way in favour: true for the lists
  RecentPassTimes recent; // of the way in favour
  double retrySlowest = 0;
};

#endif
