// A display without the rendering extension: a zoom asked for is refused in one line and the
// game runs in its 640x480 window.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/support.h"
#include "x/x.h"

namespace {

TEST(norender, zoomfallsbacktoonewithoneline) {
  startxvfb("1024x768x24 -extension RENDER");
  struct row {
    std::vector<std::string> args;
    int lines;  // lines on standard error about it
  } rows[] = {{{"--zoom", "3"}, 1}, {{"--zoom", "auto"}, 0}, {{"--fullscreen"}, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.args[0] + (r.args.size() > 1 ? " " + r.args[1] : ""));
    gamerun g;
    g.args = r.args;
    ASSERT_TRUE(g.start());
    g.frames(4);
    const winfacts f = xfacts(g.win);
    // auto on 1024x768 is zoom 1 anyway; full screen centres the frame at zoom 1
    const bool full = r.args[0] == "--fullscreen";
    EXPECT_EQ(f.w, full ? 1024 : winw);
    EXPECT_EQ(f.h, full ? 768 : winh);
    EXPECT_EQ(g.quit(), 0);
    const std::string err = g.err();
    const auto n = std::count(err.begin(), err.end(), '\n');
    const bool says = err.find("RENDER") != std::string::npos;
    EXPECT_EQ(says ? n : 0, r.lines) << err;
    EXPECT_EQ(says, r.lines > 0) << err;
  }
}

}  // namespace
