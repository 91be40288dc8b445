// The window that fits the screen: without --zoom and without zoom= in groxrc the game opens at
// the largest whole zoom that fits the work area; --zoom and zoom= say otherwise. Each row
// runs on a private Xvfb of its own screen size, in a child process of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/support.h"
#include "x/x.h"

namespace {

struct fitrow {
  const char* screen;                // Xvfb's screen
  int areah;                         // a work area of the full width and this height; 0 none
  std::vector<std::string> args;     // the command line
  const char* rc;                    // groxrc before the start; nullptr: the first start's own
  int zoom;                          // the window's zoom
  bool message;                      // a line on standard output names the rc's zoom=
};

// the window's size and whether the rc's zoom= was named, as the child prints them
std::string opensat(const fitrow& r, const std::string& home, const std::string& cwd) {
  return inchild(
             [&] {
               startxvfb(r.screen);
               if (r.areah) {
                 const int w = std::stoi(r.screen);
                 xsetworkarea(0, 0, w, r.areah);
               }
               gamerun g;
               g.home = home;
               g.cwd = cwd;
               g.args = r.args;
               if (!g.start()) {
                 printf("no start\n");
                 return;
               }
               g.frames(2);
               const winfacts f = xfacts(g.win);
               const bool named = g.out().find("zoom=") != std::string::npos;
               printf("%dx%d%s\n", f.w, f.h, named ? " named" : "");
               g.quit();
             },
             0, 60)
      .out;
}

TEST(fitzoom, thedefaultfitsthescreenandzoomsaysotherwise) {
  const fitrow rows[] = {
      {"1920x1080x24", 0, {}, nullptr, 2, false},
      {"800x600x24", 0, {}, nullptr, 1, false},
      {"1920x1080x24", 0, {"--zoom", "1"}, nullptr, 1, false},
      {"1920x1080x24", 0, {}, "zoom=1\n", 1, false},
      {"800x600x24", 0, {}, "zoom=2\n", 2, false},
      {"1920x1080x24", 0, {"--zoom", "auto"}, "zoom=1\n", 2, false},
      {"1920x1080x24", 0, {"--zoom", "2"}, "zoom=1\n", 2, false},
      {"1920x1080x24", 0, {}, "zoom=auto\n", 2, false},
      {"1920x1080x24", 0, {}, "zoom=9\n", 2, true},
      // the panels of a window manager: 1440 rows fit zoom 3, 1400 only zoom 2
      {"2000x1500x24", 0, {}, nullptr, 3, false},
      {"2000x1500x24", 1400, {}, nullptr, 2, false},
  };
  for (const fitrow& r : rows) {
    std::string line = r.screen;
    for (const auto& a : r.args) line += " " + a;
    if (r.rc) line += " rc " + std::string(r.rc, strlen(r.rc) - 1);
    SCOPED_TRACE(line);
    const std::string home = maketempdir(), cwd = maketempdir();
    if (r.rc) {
      ASSERT_EQ(mkdir((home + "/.groxer").c_str(), 0700), 0);
      ASSERT_TRUE(writefile(home + "/.groxer/groxrc", r.rc));
    }
    const std::string want = std::to_string(winw * r.zoom) + "x" + std::to_string(winh * r.zoom) +
                             (r.message ? " named" : "") + "\n";
    EXPECT_EQ(opensat(r, home, cwd), want);
    // the first start writes no zoom= line: the default stays the program's own
    if (!r.rc) {
      EXPECT_EQ(readfile(home + "/.groxer/groxrc").find("zoom"), std::string::npos);
    }
  }
}

}  // namespace
