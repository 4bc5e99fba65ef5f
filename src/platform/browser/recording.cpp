// In the browser: the game so far, for the page's Save replay and Copy link
// buttons.
//
// The recorder writes to a file in the page's in-memory file system. The
// page calls web_recording_ending between two frames: it gets every line
// written out to that file and the lines that end the recording after the
// last frame played (its checkpoint and the end line), which it adds to the
// file's text to make a whole recording of the game so far.
#include "platform/platform.h"

#include <emscripten.h>

#include <string>
#include <utility>

namespace Platform {

namespace {

std::function<std::string()> offered;
// What web_recording_ending returned last, kept until its next call.
std::string ending;

}  // namespace

void OfferRecording(std::function<std::string()> soFar) { offered = std::move(soFar); }

}  // namespace Platform

extern "C" {

// The lines that end the recording now, after every line before them has
// been written to its file; empty when no game is being recorded.
EMSCRIPTEN_KEEPALIVE const char* web_recording_ending() {
  Platform::ending = Platform::offered ? Platform::offered() : std::string();
  return Platform::ending.c_str();
}

}  // extern "C"
