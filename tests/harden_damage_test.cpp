// Damaged files and odd environments, each given to the real game under Xvfb: it either
// runs on (a graceful fallback: plays the demo, takes keys, ends cleanly on Alt-X) or stops
// at start-up with its message and status 1. Never a crash, never a sanitizer report.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "flow_helpers.h"
#include "support.h"
#include "x/x.h"

namespace {

const std::string defaultrc =
    "background=redbrick.lbm\nhero=regularguy.lbm\nenemy=badguy.lbm\nhidden=spiralthing.lbm\n"
    "upkey=ff97\ndownkey=ff9d\nleftkey=ff96\nrightkey=ff98\ndigleftkey=ff95\ndigrightkey=ff9a\n";

std::string be32(uint32_t v) {
  std::string s(4, 0);
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (24 - 8 * i));
  return s;
}
std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

// deterministic noise
std::string garbage(size_t n, uint32_t seed, char avoid = 0) {
  std::string s;
  while (s.size() < n) {
    seed = seed * 1103515245u + 12345u;
    const char c = static_cast<char>(seed >> 16);
    if (c != avoid) s += c;
  }
  return s;
}

std::string chunk(const char* id, const std::string& body) {
  return std::string(id, 4) + be32(static_cast<uint32_t>(body.size())) + body +
         (body.size() & 1 ? std::string(1, 0) : "");
}

// An ILBM of our own: the given header fields and body bytes, a grey palette.
std::string ilbm(unsigned w, unsigned h, int planes, const std::string& body) {
  std::string bmhd = be16(w) + be16(h) + be16(0) + be16(0) + std::string(1, char(planes)) +
                     std::string(1, 0) + std::string(1, 1) + std::string(1, 0) + be16(0) +
                     std::string(2, 0) + be16(w) + be16(h);
  std::string cmap;
  for (int i = 0; i < 256; ++i) cmap += std::string(3, static_cast<char>(i));
  const std::string form = "ILBM" + chunk("BMHD", bmhd) + chunk("CMAP", cmap) + chunk("BODY", body);
  return "FORM" + be32(static_cast<uint32_t>(form.size())) + form;
}

// ByteRun1 rows of zeros: one run of 128 bytes at a time
std::string zerorows(unsigned w, unsigned h, int planes) {
  std::string row;
  for (unsigned left = (w + 7) / 8; left > 0;) {
    const unsigned k = std::min(left, 128u);
    row += k > 1 ? std::string{static_cast<char>(257 - k), 0} : std::string(2, 0);
    left -= k;
  }
  std::string body;
  for (unsigned i = 0; i < h * unsigned(planes); ++i) body += row;
  return body;
}

enum outcome { runs, stops };

struct damage {
  const char* name;
  outcome expect;
  const char* message;                      // on standard output when it stops
  std::function<void(gamerun&, const std::string& local)> make;
};

// A home set up as a first start leaves it, with the library's levels.
void sethome(gamerun& g) {
  g.home = maketempdir();
  const std::string local = g.home + "/.groxer";
  mkdir(local.c_str(), 0700);
  writefile(local + "/levels.gxl", readfile(GROXER_BUILD_LIB "/levels.gxl"), 0600);
  writefile(local + "/groxrc", defaultrc, 0600);
}

void levels(const std::string& local, const std::string& data) {
  writefile(local + "/levels.gxl", data, 0600);
}

void picture(const std::string& local, const std::string& data) {
  writefile(local + "/redbrick.lbm", data, 0600);
}

// Under root, permissions only bind without the capabilities that override them.
void withoutoverride(gamerun& g) {
  if (geteuid() != 0) return;
  g.args.insert(g.args.begin(), {"--bounding-set=-dac_override,-dac_read_search,-fowner", g.bin});
  g.bin = "/usr/bin/setpriv";
}

const damage cases[] = {
    // levels.gxl: a damaged library is one with no levels; the demo plays the built-in one
    {"levels_truncated", runs, nullptr,
     [](gamerun&, const std::string& l) { levels(l, readfile(l + "/levels.gxl").substr(0, 30)); }},
    {"levels_garbage", runs, nullptr,
     [](gamerun&, const std::string& l) { levels(l, garbage(5000, 7)); }},
    {"levels_absurd_count", runs, nullptr,
     [](gamerun&, const std::string& l) { levels(l, "GROX" + be32(0xFFFFFFFFu) + garbage(64, 3)); }},
    {"levels_absurd_offsets", runs, nullptr,
     [](gamerun&, const std::string& l) {
       std::string f = "GROX" + be32(4);
       for (uint32_t off : {0xFFFFFF00u, 40u, 0x7FFFFFFFu, 12u}) f += be32(off) + be32(0xFFFFFFF0u);
       levels(l, f + garbage(400, 5));
     }},
    // groxrc: nothing in it reads as a setting, so the defaults hold
    {"rc_binary", runs, nullptr,
     [](gamerun&, const std::string& l) { writefile(l + "/groxrc", garbage(4096, 11, '='), 0600); }},
    {"rc_long_lines", runs, nullptr,
     [](gamerun&, const std::string& l) {
       writefile(l + "/groxrc", "background=" + std::string(10000, 'a') + "\nhero=gone.lbm\n" +
                                    std::string(10000, '#') + "\n", 0600);
     }},
    {"rc_long_name", stops, ":Cannot open picture file.",
     [](gamerun&, const std::string& l) {
       writefile(l + "/groxrc", "hero=" + std::string(600, 'h') + "\n", 0600);
     }},
    // pictures in the local directory hide the library's
    {"picture_truncated", runs, nullptr,
     [](gamerun&, const std::string& l) {
       const std::string p = readfile(GROXER_BUILD_LIB "/redbrick.lbm");
       picture(l, p.substr(0, p.size() / 2));
     }},
    {"picture_cut_in_header", stops, "redbrick.lbm:Picture file must be in IFF format.",
     [](gamerun&, const std::string& l) { picture(l, readfile(GROXER_BUILD_LIB "/redbrick.lbm").substr(0, 10)); }},
    {"picture_oversized", runs, nullptr,
     [](gamerun&, const std::string& l) { picture(l, ilbm(4000, 3000, 8, zerorows(4000, 3000, 8))); }},
    {"picture_24_planes", runs, nullptr,
     [](gamerun&, const std::string& l) { picture(l, ilbm(320, 200, 24, zerorows(320, 200, 24))); }},
    {"picture_bad_byterun1", runs, nullptr,
     [](gamerun&, const std::string& l) {
       // runs that overshoot every row, literals cut off by the end of the body
       std::string body;
       for (int i = 0; i < 4000; ++i) body += i % 3 ? std::string{'\x81', '\x55'} : std::string{'\x7f', '\x11'};
       picture(l, ilbm(320, 200, 8, body));
     }},
    // a name file of high bytes: shown with the unknown glyph
    {"playername_high_bytes", runs, nullptr,
     [](gamerun&, const std::string& l) {
       std::string n;
       for (int i = 0; i < 16; ++i) n += static_cast<char>(0x80 + 8 * i);
       writefile(l + "/player.nam", n, 0600);
     }},
    // odd environments
    {"home_300_chars", stops, "too long",
     [](gamerun& g, const std::string&) {
       std::string h = maketempdir();
       for (int i = 0; i < 4; ++i) {
         h += "/" + std::string(80, char('a' + i));
         mkdir(h.c_str(), 0700);
       }
       g.home = h;
     }},
    {"home_unset", stops, "Cannot find HOME environment variable!",
     [](gamerun& g, const std::string&) { g.env.push_back("HOME"); }},
    {"user_unset", runs, nullptr, [](gamerun& g, const std::string&) { g.env.push_back("USER"); }},
    {"display_missing", stops, "Cannot open display",
     [](gamerun& g, const std::string&) { g.env.push_back("DISPLAY=:9999"); }},
    {"library_missing_first_start", stops, "failed to copy",
     [](gamerun& g, const std::string&) {
       g.home = maketempdir();
       g.env.push_back("GROXER_LIB=/nonexistent/groxer-library");
     }},
    {"library_missing", stops, "redbrick.lbm:Cannot open picture file.",
     [](gamerun& g, const std::string&) { g.env.push_back("GROXER_LIB=/nonexistent/groxer-library"); }},
    {"home_read_only_first_start", stops, "Failed to create directory",
     [](gamerun& g, const std::string&) {
       g.home = maketempdir();
       chmod(g.home.c_str(), 0555);
       withoutoverride(g);
     }},
    {"home_read_only", runs, nullptr,
     [](gamerun& g, const std::string& l) {
       for (const char* f : {"levels.gxl", "groxrc"}) chmod((l + "/" + f).c_str(), 0444);
       chmod(l.c_str(), 0555);
       chmod(g.home.c_str(), 0555);
       withoutoverride(g);
     }},
};

class damaged : public ::testing::TestWithParam<damage> {
 protected:
  static void SetUpTestSuite() { startxvfb(); }
};

TEST_P(damaged, messageorfallback) {
  const damage& d = GetParam();
  gamerun g;
  sethome(g);
  const std::string local = g.home + "/.groxer";
  d.make(g, local);
  const std::string levelsbefore = readfile(local + "/levels.gxl");
  if (d.expect == stops) {
    g.launch();
    EXPECT_EQ(g.wait(10000), 1) << g.out() << g.err();
    EXPECT_NE(g.out().find(d.message), std::string::npos) << g.out();
    EXPECT_EQ(g.err(), "");
    return;
  }
  ASSERT_TRUE(g.start()) << g.out() << g.err();
  // the demo runs; the menu, a new name, a game start and the level editor take their keys
  g.frames(20);
  for (unsigned k : {ksspace, ksf5, 0x7Au, ksreturn, ksf1}) {
    g.key(k);
    g.frames(10);
  }
  g.key(ksescape);
  g.frames(10);
  g.key(ksf3);
  g.frames(10);
  g.key(ksescape);
  g.frames(10);
  ASSERT_TRUE(g.running()) << g.out() << g.err();
  EXPECT_EQ(g.quit(), 0) << g.out() << g.err();
  EXPECT_EQ(g.err(), "");
  // what was damaged is left as it was, for the user to look at
  EXPECT_TRUE(readfile(local + "/levels.gxl") == levelsbefore);
  // the new name was kept, except where the home cannot be written
  EXPECT_EQ(fileexists(local + "/player.nam"), std::string(d.name) != "home_read_only");
}

INSTANTIATE_TEST_SUITE_P(kinds, damaged, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A damaged library is treated as having no levels: F1 in the menu finds none to start.
TEST(damagedlibrary, offersnolevels) {
  startxvfb();
  gamerun g;
  sethome(g);
  levels(g.home + "/.groxer", "GROX" + be32(0xFFFFFFFFu));
  ASSERT_TRUE(g.start());
  g.frames(10);
  const auto demo = g.grab();
  g.key(ksspace);   // the menu
  g.frames(10);
  const auto menu = g.grab();
  ASSERT_NE(flowtest::diffbox(demo, menu), "");
  g.key(ksf1);      // no level to start: the menu stays
  g.frames(10);
  EXPECT_EQ(flowtest::diffbox(g.grab(), menu), "");
  EXPECT_EQ(g.quit(), 0);
}

}  // namespace
