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

// The faster of two ways, `true` and `false`, timed pass by pass: the first
// counted pass runs `firstTried`, the second the other, and the faster of
// the two is in favour (on a tie, `false`, the plainer way). Every round of
// passes, `retryEvery` long, then ends with kRetryPasses of the way out of
// favour, which takes over only if it was faster in every one of them than
// the estimate of the way in favour, so that a single lucky pass does not
// turn the choice. The way out of favour is timed only in its retries,
// against the way in favour timed just before: times taken passes apart
// would mislead, since while balls rain down every pass costs more than the
// last, and an old time of the other way would look cheaper than it now is.
//
// A retry is a frame the player sees stutter when it takes more than twice
// the way in favour, as two threads do beside a busy processor. After such a
// retry the next round is twice as long, up to kLongestRound times
// `retryEvery`; a closer retry, or a turn, brings it back to `retryEvery`.
class FasterOfTwo {
public:
  static constexpr int kRetryPasses = 2;
  static constexpr int kLongestRound = 16;

  FasterOfTwo(int retryEvery, bool firstTried) : retryEvery(retryEvery), firstTried(firstTried) {}

  // The way the next counted pass is to run.
  bool Next() const;
  // What that pass took.
  void Took(double seconds);
  // Times taken for a scene that is gone would mislead: both are timed again.
  void Forget() { passes = 0; }

private:
  bool Retrying() const { return inRound >= round - kRetryPasses; }
  void EndRound();

  const int retryEvery;
  const bool firstTried;
  int passes = 0;  // counted passes since Forget
  double firstTrial = 0;
  bool favoured = false;
  RecentPassTimes recent;  // of the way in favour
  double retrySlowest = 0;
  int round = 0;    // passes in this round
  int inRound = 0;  // where the next pass is in it
};

class PassChooser {
public:
  // In every round of this many passes, the last FasterOfTwo::kRetryPasses
  // run the way that is not in favour, so that a change of scene is noticed.
  static constexpr int kRetryEvery = 32;
  static constexpr int kRetryPasses = FasterOfTwo::kRetryPasses;

  // Whether the next pass of `balls` balls is to run on two threads.
  bool TwoThreads(std::size_t balls);
  // What the pass just run, the way TwoThreads said, took.
  void Took(double seconds);
  // No second thread can be had: every pass from now on runs on one.
  void Refused() { refused = true; }

private:
  // Of big passes since the last small one: the first runs on two threads
  // and the second on one, to time each way once.
  FasterOfTwo twoThreads{kRetryEvery, true};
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
// machine. A pass that rebuilt the lists after the grid is no measure of
// them (the next will only follow them), and a pass that ran other than
// asked (the lists' own policy sent it to the grid) is no measure of the way
// asked for: neither is counted, and the choice stays as it was.
class ListsChooser {
public:
  // Every round of this many counted passes ends with kRetryPasses of the
  // way not in favour.
  // Rarely: a retry of the lists from the grid may rebuild every list.
  static constexpr int kRetryEvery = 256;
  static constexpr int kRetryPasses = FasterOfTwo::kRetryPasses;

  // Whether the next pass is to use the lists.
  bool Lists() const { return lists.Next(); }
  // What the pass just run took; whether it used the lists, and whether it
  // rebuilt them all.
  void Took(double seconds, bool listed, bool built);
  // Times taken for a scene that is gone would mislead: the next passes
  // time both again, the grid first.
  void Forget() { lists.Forget(); }

private:
  FasterOfTwo lists{kRetryEvery, false};
};

#endif
