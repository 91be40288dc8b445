// The whole program in this process, its frame loop paced by its own timer thread, for a few
// seconds until a user's Alt-X. Built with -DSANITIZE=thread (tools/test.sh does), this is the
// ThreadSanitizer run over everything the two threads share.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "core/grox.h"
#include "support.h"
#include "x/x.h"

namespace {

TEST(frameloop, runswithitstimeruntilaltx) {
  startxvfb();
  setenv("HOME", maketempdir().c_str(), 1);
  setenv("GROXER_LIB", GROXER_BUILD_LIB, 1);
  setenv("USER", "tester", 1);
  setenv("GROXER_SOUND", "off", 1);
  static char name[] = "groxer";
  static char* argv[] = {name, nullptr};
  xsettle();   // the support's own connection opens here, before the user's thread uses it

  // the user: waits for the window, lets the demo run, then types Alt-X as a person does
  auto user = std::async(std::launch::async, [] {
    const unsigned long win = findwindow(getpid(), 10000);
    if (!win) return false;
    xfocus(win);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    xkey(ksaltl, 1);
    xsettle();
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * framems));
    xtap(ksx);
    xsettle();
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * framems));
    xkey(ksaltl, 0);
    xsettle();
    return true;
  });
  const auto t0 = std::chrono::steady_clock::now();
  const int status = groxmain(1, argv);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_TRUE(user.get()) << "no window";
  EXPECT_EQ(status, 0);
  EXPECT_GE(secs, 3.0);
}

}  // namespace
