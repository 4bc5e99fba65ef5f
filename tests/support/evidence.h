// What a failed frame comparison leaves behind: the expected image, the
// actual one and their difference, saved where the test's output goes.
#ifndef TOLVANE_TEST_EVIDENCE_H
#define TOLVANE_TEST_EVIDENCE_H

#include <cstdint>
#include <string>
#include <vector>

namespace support {

// An image as plain colours, row by row, each 0xRRGGBB.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
};

// Whether a comparison that fails saves its images: polls that expect to
// fail a few times before they succeed save nothing.
enum class Evidence { kSave, kNone };

// Saves `expected`, `actual` and their difference (pixels that differ in red
// over a dimmed copy of the actual image) as BMP files, named after the
// running test and `what`, in the directory TOLVANE_EVIDENCE_DIR names (by
// default test-evidence/ in the build tree). Returns a sentence naming the
// three files, for the failure message.
std::string SaveEvidence(const std::string& what, const Frame& expected, const Frame& actual);

}  // namespace support

#endif
