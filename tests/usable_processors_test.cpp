// Counting the processors the program may use: the affinity mask, set for
// real on the test's thread, and cgroup CPU quotas, from fixture files that
// stand in for /sys/fs/cgroup.
#include "platform/desktop/usable_processors.h"
#include "support/affinity.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fixture file as two borrowed C strings; the tables below fill them with literals, which live
// for the whole run.
struct File {
  const char* path;  // under the fixture's root
  const char* text;
};

// One row of the quota table. The files are written to disk, while selfCgroup goes to the code
// under test as plain text, so a row decides both halves of the lookup.
struct QuotaCase {
  const char* name;
  const char* selfCgroup;  // as /proc/self/cgroup reads
  std::vector<File> files;
  unsigned quota;  // whole processors, rounded up; 0 for none
};
// GoogleTest finds this by argument-dependent lookup and shows the case's name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const QuotaCase& c, std::ostream* out) { *out << c.name; }

// Each expected count is quota over period, rounded up: 150000 / 100000 is 1.5 and gives 2, 200000
// / 50000 gives 4. Where several limits apply, the smallest counts: a parent's 2 holds under a
// child's "max", and a v1 limit of 5 gives way to a v2 limit of 2. Missing, malformed or
// zero-period input gives 0.
const QuotaCase kQuotas[] = {
    {"V2NoLimit", "0::/user.slice/game.scope\n", {{"user.slice/game.scope/cpu.max", "max 100000\n"}}, 0},
    {"V2OneAndAHalfRoundsUp", "0::/user.slice/game.scope\n",
     {{"user.slice/game.scope/cpu.max", "150000 100000\n"}}, 2},
    {"V2HalfAProcessorIsOne", "0::/game\n", {{"game/cpu.max", "50000 100000\n"}}, 1},
    {"V2ExactlyThree", "0::/game\n", {{"game/cpu.max", "300000 100000\n"}}, 3},
    {"V2ParentBindsTheChild", "0::/user.slice/game.scope\n",
     {{"user.slice/game.scope/cpu.max", "max 100000\n"}, {"user.slice/cpu.max", "200000 100000\n"}}, 2},
    {"V2TighterChild", "0::/a/b\n", {{"a/b/cpu.max", "100000 100000\n"}, {"a/cpu.max", "400000 100000\n"}}, 1},
    {"V2ContainerRoot", "0::/\n", {{"cpu.max", "250000 100000\n"}}, 3},
    {"V2PathNotInThisMount", "0::/docker/0123abcd\n", {{"cpu.max", "200000 50000\n"}}, 4},
    {"V2NoFiles", "0::/user.slice\n", {}, 0},
    {"V2Malformed", "0::/game\n", {{"game/cpu.max", "lots 100000\n"}}, 0},
    {"V2ZeroPeriod", "0::/game\n", {{"game/cpu.max", "100000 0\n"}}, 0},
    {"V1Quota", "4:cpu,cpuacct:/docker/0123abcd\n0::/\n",
     {{"cpu,cpuacct/docker/0123abcd/cpu.cfs_quota_us", "250000\n"},
      {"cpu,cpuacct/docker/0123abcd/cpu.cfs_period_us", "100000\n"}},
     3},
    {"V1NoQuota", "4:cpu,cpuacct:/user.slice\n",
     {{"cpu,cpuacct/user.slice/cpu.cfs_quota_us", "-1\n"}, {"cpu,cpuacct/user.slice/cpu.cfs_period_us", "100000\n"}},
     0},
    {"V1CpuAlone", "2:cpu:/game\n2:cpuacct:/game\n",
     {{"cpu/game/cpu.cfs_quota_us", "100000\n"}, {"cpu/game/cpu.cfs_period_us", "100000\n"}}, 1},
    {"V1ContainerMountRoot", "4:cpu,cpuacct:/docker/0123abcd\n",
     {{"cpu,cpuacct/cpu.cfs_quota_us", "200000\n"}, {"cpu,cpuacct/cpu.cfs_period_us", "100000\n"}}, 2},
    {"V1OtherControllerIgnored", "3:memory:/game\n",
     {{"memory/game/cpu.cfs_quota_us", "100000\n"}, {"memory/game/cpu.cfs_period_us", "100000\n"}}, 0},
    {"HybridUnified", "1:cpu:/\n0::/game\n", {{"unified/game/cpu.max", "120000 100000\n"}}, 2},
    {"HybridV1Quota", "1:cpu:/\n0::/\n",
     {{"cpu/cpu.cfs_quota_us", "300000\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}, {"unified/cgroup.procs", "1\n"}},
     3},
    {"BothTheTighterWins", "4:cpu,cpuacct:/g\n0::/g\n",
     {{"cpu,cpuacct/g/cpu.cfs_quota_us", "500000\n"},
      {"cpu,cpuacct/g/cpu.cfs_period_us", "100000\n"},
      {"g/cpu.max", "200000 100000\n"}},
     2},
    {"NoCgroupFile", "", {{"cpu.max", "100000 100000\n"}}, 0},
};

// The fixture's files in a scratch directory standing in for /sys/fs/cgroup.
class CgroupTree {
 public:
  explicit CgroupTree(const std::vector<File>& files) {
    for (const File& file : files) {
      const fs::path path = scratch_.path() / file.path;
      // An output stream creates no directories, so they must come first. For a file directly
      // under the root, the parent is the scratch directory itself and nothing is added.
      fs::create_directories(path.parent_path());
      // The temporary stream is destroyed at the end of the statement, which flushes and closes
      // the file before anything reads it.
      std::ofstream(path) << file.text;
    }
  }
  std::string root() const { return scratch_.path().string(); }

 private:
  // Initialised before the constructor's body runs, so the loop there already has a directory to
  // write to.
  support::ScratchDir scratch_{"tolvane-cgroup"};
};

class CgroupQuota : public testing::TestWithParam<QuotaCase> {};

TEST_P(CgroupQuota, IsReadInWholeProcessorsRoundedUp) {
  // Held in a local so that the scratch directory lasts through the call that reads it.
  const CgroupTree tree(GetParam().files);
  EXPECT_EQ(CgroupQuotaProcessors(tree.root(), GetParam().selfCgroup), GetParam().quota);
}

// GoogleTest builds the test names from these strings, so they must be unique in the table and
// hold no spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(Files, CgroupQuota, testing::ValuesIn(kQuotas),
                         [](const testing::TestParamInfo<QuotaCase>& info) { return std::string(info.param.name); });

// The quota is written out beside cpuMax so that the test computes its expectation without
// parsing. It is 0 both for a missing file and for "max".
struct MaskCase {
  const char* name;
  int processors;  // of the test's own mask, -1 for all of it
  const char* cpuMax;  // the cgroup's cpu.max, nullptr for no file
  unsigned quota;      // what that file grants, 0 for no limit
};
void PrintTo(const MaskCase& c, std::ostream* out) { *out << c.name; }

const MaskCase kMasks[] = {
    {"OneProcessor", 1, nullptr, 0},
    {"TwoProcessors", 2, nullptr, 0},
    {"AllProcessors", -1, nullptr, 0},
    {"AllUnderAQuotaOfOne", -1, "100000 100000\n", 1},
    {"AllUnderAQuotaOfOneAndAHalf", -1, "150000 100000\n", 2},
    {"OneUnderAQuotaOfTwo", 1, "200000 100000\n", 2},
    {"TwoUnderNoLimit", 2, "max 100000\n", 0},
};

class UsableProcessorsOf : public testing::TestWithParam<MaskCase> {};

// Narrows the thread's affinity, writes an optional cpu.max, and expects the smaller of the two
// limits.
TEST_P(UsableProcessorsOf, TheMaskOrTheQuotaWhicheverIsSmaller) {
  const MaskCase& c = GetParam();
  support::Affinity affinity;
  // Read before Narrow, while the mask still has its full width.
  const int processors = c.processors < 0 ? affinity.Allowed() : c.processors;
  // A machine with one processor can't give the cases that ask for two, so they are skipped there.
  if (processors > affinity.Allowed()) GTEST_SKIP() << "this test may use only " << affinity.Allowed() << " processors";
  ASSERT_TRUE(affinity.Narrow(processors));
  std::vector<File> files;
  // The directory must match the "/game" in the cgroup text passed below, or the limit would not
  // be found under its own path.
  if (c.cpuMax != nullptr) files.push_back({"game/cpu.max", c.cpuMax});
  const CgroupTree tree(files);
  unsigned expected = static_cast<unsigned>(processors);
  // A quota of 0 means no limit and must stay out of the comparison, or it would win every time.
  // With 8 processors and a quota of 2 the result is 2; with a mask of 1 and the same quota it
  // stays 1.
  if (c.quota != 0 && c.quota < expected) expected = c.quota;
  EXPECT_EQ(UsableProcessors(tree.root(), "0::/game\n"), expected);
}

INSTANTIATE_TEST_SUITE_P(Masks, UsableProcessorsOf, testing::ValuesIn(kMasks),
                         [](const testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

// Zero on either side means that count is absent, so the other one is taken; with both absent the
// answer is still 1, never 0.
TEST(FewerProcessors, NeverBelowOne) {
  EXPECT_EQ(FewerProcessors(0, 0), 1u);
  EXPECT_EQ(FewerProcessors(0, 3), 3u);
  EXPECT_EQ(FewerProcessors(4, 0), 4u);
  EXPECT_EQ(FewerProcessors(4, 2), 2u);
  EXPECT_EQ(FewerProcessors(2, 4), 2u);
}

}  // namespace
