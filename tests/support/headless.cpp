// A headless display for in-process suites: every suite that links this gets
// SDL started on the dummy video driver and the program's own 800x600
// display opened once, before its first test.
#include "Graphics.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class HeadlessDisplay : public ::testing::Environment {
public:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    Graphics::Init();
    ASSERT_NE(Graphics::screen, nullptr) << SDL_GetError();
  }
  void TearDown() override { SDL_Quit(); }
};

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new HeadlessDisplay);

}  // namespace

