// groxtool's level verbs run as their own program on copies of the default library: the text
// round trip, import's refusals, verify after a level changed, render's picture, and list.
#include <gtest/gtest.h>
#include <png.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "edit/edit.h"
#include "files/files.h"
#include "support/support.h"
#include "world/world.h"

namespace {

const std::string tool = std::string(GROXER_BUILD_DIR) + "/tools/groxtool/groxtool";
const std::string library = std::string(GROXER_BUILD_LIB) + "/levels.gxl";

using result = shellresult;

// groxtool with the arguments (quoted for the shell), HOME an empty directory of its own and
// GROXER_LIB naming the library it is to take its pictures and names from (the build's,
// never what may be installed)
result run(const std::string& args, const std::string& shared = GROXER_BUILD_LIB) {
  const std::string dir = maketempdir();
  return runshell("env GROXER_LIB='" + shared + "' HOME='" + dir + "' '" + tool + "' " + args, dir);
}

// a private copy of the default library
std::string copylibrary() {
  const std::string path = maketempdir() + "/levels.gxl";
  EXPECT_TRUE(writefile(path, readfile(library), 0600));
  return path;
}

std::string record(const std::string& file, int res) {
  setresourcefile(file);
  std::array<uint8_t, 4200> buf{};
  const int n = getresource(res, buf.data(), int(buf.size()));
  return n > 0 ? std::string(reinterpret_cast<const char*>(buf.data()), n) : std::string();
}

// The line of level n in a name file (its fields split at the tabs); empty fields when none.
levelname nameline(const std::string& path, int n) {
  levelname e;
  const std::string text = readfile(path);
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    std::vector<std::string> f;
    for (size_t a = 0;;) {
      const size_t t = line.find('\t', a);
      f.push_back(line.substr(a, t == std::string::npos ? std::string::npos : t - a));
      if (t == std::string::npos) break;
      a = t + 1;
    }
    if (f.size() == 4 && std::atoi(f[0].c_str()) == n) {
      setlevelname(e, n, uint32_t(std::strtoul(f[1].c_str(), nullptr, 16)), f[2].c_str(), f[3].c_str());
      break;
    }
  }
  return e;
}

int levelcount(const std::string& file) {
  int n = 0;
  while (record(file, 2 * n).size() == size_t(levelrecsize)) ++n;
  return n;
}

// Export of every default level, imported again into another number, gives back exactly its
// record; the text itself survives a second trip unchanged, and the import drops the movie.
TEST(GroxtoolVerbs, ExportThenImportGivesTheSameRecord) {
  const std::string lib = copylibrary();
  const int count = levelcount(lib);
  ASSERT_GE(count, 30);
  const std::string dir = maketempdir();
  for (int n = 1; n <= count; ++n) {
    const result ex = run("export " + std::to_string(n) + " --levels '" + library + "'");
    ASSERT_EQ(ex.status, 0) << ex.err;
    const std::string text = dir + "/level.txt";
    ASSERT_TRUE(writefile(text, ex.out));
    const int target = n % count + 1;   // each level lands on its neighbour's number
    ASSERT_NE(record(lib, 2 * target - 1), "");
    const result im = run("import " + std::to_string(target) + " '" + text + "' --force --levels '" + lib + "'");
    ASSERT_EQ(im.status, 0) << im.err;
    EXPECT_EQ(record(lib, 2 * target - 2), record(library, 2 * n - 2)) << "level " << n;
    EXPECT_EQ(record(lib, 2 * target - 1), "") << "the stale movie of level " << target << " stays";
    // the level's hint and name from the library's name file; the import puts them in the
    // name file beside the copy, so the second trip gives back the whole text
    const levelname e = nameline(std::string(GROXER_BUILD_LIB) + "/levels.names", n);
    ASSERT_NE(e.name[0], 0) << "level " << n << " has no name in the library";
    EXPECT_EQ(ex.out.substr(0, ex.out.find("\n", ex.out.find('\n') + 1) + 1),
              std::string("; ") + e.hint.data() + "\nname: " + e.name.data() + "\n");
    const result again = run("export " + std::to_string(target) + " --levels '" + lib + "'");
    EXPECT_EQ(again.out, ex.out) << "level " << n;
  }
}

// A level text that passes every rule; each case changes it so that one rule fails.
const char* validlevel =
    "; a small level\n"
    "name: test\n"
    "....................H...\n"
    "....................H...\n"
    "..$.................H...\n"
    "####################H...\n"
    "....................H...\n"
    "....................H...\n"
    "....................H...\n"
    "....................H...\n"
    "....................H...\n"
    "....................H...\n"
    "....................H...\n"
    "....................H...\n"
    "....................H...\n"
    "...P................H...\n"
    "########################\n";

std::string withcells(std::string text, const std::vector<std::pair<int, char>>& cells) {
  // cell k: row k / 24, column k % 24 of the grid text, which starts after the name line
  const size_t start = text.find("name:");
  const size_t grid0 = text.find('\n', start) + 1;
  for (const auto& [k, c] : cells) text[grid0 + (k / 24) * 25 + k % 24] = c;
  return text;
}

TEST(GroxtoolVerbs, ImportRefusesWhatTheEditorRefuses) {
  struct refusal {
    std::vector<std::pair<int, char>> cells;
    const char* message;
  };
  const int p = 13 * 24 + 3;   // the hero's cell
  const std::vector<refusal> cases = {
      {{{p, '.'}}, "level must have exactly 1 player"},
      {{{p + 5, 'P'}}, "level must have exactly 1 player"},
      {{{p + 1, 'E'}, {p + 2, 'E'}, {p + 4, 'E'}, {p + 5, 'E'}, {p + 6, 'E'}, {p + 7, 'E'}},
       "level cannot have more than 5 enemies"},
      {{{2 * 24 + 5, '*'}}, "level must have exactly 0 or 3 flashing objects"},
      {{{3 * 24 + 5, '&'}, {3 * 24 + 7, '&'}}, "level must have exactly 0 or 3 hidden enemies"},
      {{{2 * 24 + 2, '.'}, {4 * 24 + 23, '^'}}, "if you have escape ladders, you must have at least 1 object"},
      {{{0, '#'}, {1, '#'}, {2, '#'}, {3, '#'}, {4, '#'}, {5, '#'}, {6, '#'}, {7, '#'}, {8, '#'}, {9, '#'},
        {10, '#'}, {11, '#'}, {12, '#'}, {13, '#'}, {14, '#'}, {15, '#'}, {16, '#'}, {17, '#'}, {18, '#'},
        {19, '#'}, {21, '#'}, {22, '#'}, {23, '#'}},
       "there must be at least 1 empty space on the top row"},
  };
  const std::string lib = copylibrary();
  const std::string before = readfile(lib);
  const std::string dir = maketempdir();
  const std::string file = dir + "/level.txt";
  for (const refusal& c : cases) {
    ASSERT_TRUE(writefile(file, withcells(validlevel, c.cells)));
    const result r = run("import 3 '" + file + "' --levels '" + lib + "'");
    EXPECT_NE(r.status, 0) << c.message;
    EXPECT_EQ(r.err, "groxtool import: " + file + ": " + c.message + "\n");
    EXPECT_EQ(readfile(lib), before) << c.message;
  }
  // the untouched text passes, as its edge cases do: 5 enemies, 3 flashing, 3 hidden
  for (const auto& cells : std::vector<std::vector<std::pair<int, char>>>{
           {},
           {{p + 1, 'E'}, {p + 2, 'E'}, {p + 4, 'E'}, {p + 5, 'E'}, {p + 6, 'E'}},
           {{2 * 24 + 5, '*'}, {2 * 24 + 7, '*'}, {2 * 24 + 9, '*'}, {3 * 24 + 5, '&'}, {3 * 24 + 7, '&'},
            {3 * 24 + 9, '&'}, {2 * 24 + 2, '.'}, {4 * 24 + 23, '^'}}}) {
    ASSERT_TRUE(writefile(file, withcells(validlevel, cells)));
    const result r = run("import 3 '" + file + "' --force --levels '" + lib + "'");
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

TEST(GroxtoolVerbs, ImportRefusesBrokenTexts) {
  const std::string text = validlevel;
  struct broken {
    std::string text;
    const char* message;
  };
  const std::string row4 = "####################H...\n";
  const std::vector<broken> cases = {
      {text.substr(text.find("name:") + 11), "line 1: expected the name line \"name: ...\""},
      {withcells(text, {{5, 'x'}}), "line 3: \"x\" in column 6 is no cell"},
      {withcells(text, {{5, '\0'}}), "line 3: \"\\x00\" in column 6 is no cell"},
      {withcells(text, {{7, '\x1b'}}), "line 3: \"\\x1b\" in column 8 is no cell"},
      {text.substr(0, text.find(row4)) + "#####\n" + text.substr(text.find(row4) + row4.size()),
       "line 6: a row must have 24 cells, this one has 5"},
      {text + "........................\n", "line 18: more than 15 rows"},
      {text.substr(0, text.rfind("...P")), "only 13 of 15 rows"},
  };
  const std::string lib = copylibrary();
  const std::string before = readfile(lib);
  const std::string file = maketempdir() + "/level.txt";
  for (const broken& c : cases) {
    ASSERT_TRUE(writefile(file, c.text));
    const result r = run("import 4 '" + file + "' --levels '" + lib + "'");
    EXPECT_EQ(r.status, 3) << c.message;
    EXPECT_EQ(r.err, "groxtool import: " + file + ": " + c.message + "\n");
    EXPECT_EQ(readfile(lib), before);
  }
  const result none = run("import 4 '" + file + ".missing' --levels '" + lib + "'");
  EXPECT_EQ(none.status, 3);
  // an endless input stops at the cap instead of filling the memory
  const std::string toolarge = "larger than 1 MB, too large for a level or movie text\n";
  const result zero = run("import 4 /dev/zero --levels '" + lib + "'");
  EXPECT_EQ(zero.status, 3);
  EXPECT_EQ(zero.err, "groxtool import: cannot read /dev/zero: " + toolarge);
  ASSERT_TRUE(writefile(file, text + std::string(1024 * 1024, ';')));
  EXPECT_EQ(run("import 4 '" + file + "' --levels '" + lib + "'").err,
            "groxtool import: cannot read " + file + ": " + toolarge);
  const result compiled = run("compile out.gxl /dev/zero");
  EXPECT_EQ(compiled.status, 3);
  EXPECT_EQ(compiled.err, "groxtool compile: cannot read /dev/zero: " + toolarge);
  EXPECT_EQ(readfile(lib), before);
  EXPECT_EQ(run("import 0 '" + file + "' --levels '" + lib + "'").status, 2);
  EXPECT_EQ(run("import 257 '" + file + "' --levels '" + lib + "'").status, 2);
  EXPECT_EQ(run("import 4 --levels '" + lib + "'").status, 2);
}

// verify replays every movie; a level changed under its movie (here: replaced by another
// level's record, the movie kept) is named, and the status says so.
TEST(GroxtoolVerbs, VerifyFlagsAMovieWhoseLevelChanged) {
  const std::string lib = copylibrary();
  const int count = levelcount(lib);
  const result good = run("verify --levels '" + lib + "'");
  EXPECT_EQ(good.status, 0) << good.out;
  EXPECT_EQ(good.out, std::to_string(count) + " of " + std::to_string(count) + " movies win their level\n");

  const std::string other = record(lib, 2 * 6 - 2);
  record(lib, 0);  // resourcename = lib
  ASSERT_EQ(putresource(2 * 5 - 2, reinterpret_cast<const uint8_t*>(other.data()), levelrecsize), 0);
  const result bad = run("verify --levels '" + lib + "'");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("level 0005: the movie no longer wins"), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find(std::to_string(count - 1) + " of " + std::to_string(count) + " movies win"),
            std::string::npos)
      << bad.out;
  EXPECT_EQ(bad.out.find("level 0006"), std::string::npos) << bad.out;
}

struct image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};

image readpng(const std::string& path) {
  image im;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return im;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return image{};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  im.w = int(png_get_image_width(png, info));
  im.h = int(png_get_image_height(png, info));
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return image{};
  }
  im.rgb.resize(size_t(im.w) * im.h * 3);
  for (int y = 0; y < im.h; ++y) png_read_row(png, im.rgb.data() + size_t(y) * im.w * 3, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return im;
}

// render paints the level as the game paints it: the tile of every cell code, in the cell's
// look variant, over the background; the frame around it. Every background set the library
// carries paints a level (the default one without --pictures).
TEST(GroxtoolVerbs, RenderDrawsTheLevelsTiles) {
  const std::string out = maketempdir() + "/level.png";
  for (const char* look : backgroundsets)
    for (int n : {1, 32}) {
      const std::string pic = std::string(GROXER_BUILD_LIB) + "/" + look;
      const std::string pictures = look == backgroundsets[0] ? "" : " --pictures '" + pic + "'";
      const result r = run("render " + std::to_string(n) + " '" + out + "' --levels '" + library + "'" + pictures);
      ASSERT_EQ(r.status, 0) << r.err;
      const image im = readpng(out);
      ASSERT_GE(im.w, 576);
      ASSERT_GE(im.h, 360);
      worldreset();
      maketables();
      record(library, 0);
      ASSERT_EQ(loadlevel(n), 1);
      ASSERT_EQ(readiff(pic.c_str()), nullptr);
      // the playfield's cell (row, column) lies at 24 x column - 24, 24 x row in the picture
      int checked = 0, wrong = 0;
      auto compare = [&](int px, int py, int fig) {
        for (int y = 0; y < 24; ++y)
          for (int x = 0; x < 24; ++x) {
            const int c = picloc[(24 * (fig / 12) + y) * picw + 24 * (fig % 12) + x];
            if (!c) continue;  // transparent: what lies under it shows
            const uint8_t* p = &im.rgb[(size_t(py + y) * im.w + px + x) * 3];
            ++checked;
            wrong += p[0] != colormap[3 * c] || p[1] != colormap[3 * c + 1] || p[2] != colormap[3 * c + 2];
          }
      };
      // an empty cell without shadow shows its background, every other cell its tile on top
      for (int row = 1; row <= 15; ++row)
        for (int col = 2; col <= 25; ++col) {
          const int i = gridw * row + col;
          const int m = smap[levelbuff[i - gridw]] + smap[levelbuff[i - gridw - 1]] + smap[levelbuff[i - 1]];
          if (levelbuff[i] || !m) compare(24 * col - 24, 24 * row, levelbuff[i] + 12 * randoms[i]);
        }
      compare(0, 0, 72);
      compare(24 * 10 - 24, 0, 73);
      compare(600, 384, 80);
      EXPECT_GT(checked, 100000);
      EXPECT_EQ(wrong, 0) << "level " << n << " in " << look;
    }
  // the first number past the library's last level: a level number the library does not hold
  record(library, 0);
  std::array<uint8_t, 200> rec{};
  int past = 1;
  while (getresource(2 * past - 2, rec.data(), int(rec.size())) == levelrecsize) ++past;
  EXPECT_GT(past, 32);
  EXPECT_EQ(run("render " + std::to_string(past) + " '" + out + "' --levels '" + library + "'").status, 3);
  EXPECT_EQ(run("render 999 '" + out + "' --levels '" + library + "'").status, 2);
  EXPECT_EQ(run("render 1 '/nonexistent/dir/x.png' --levels '" + library + "'").status, 3);
  EXPECT_EQ(run("render 1 --levels '" + library + "'").status, 2);
}

// render takes the player's own picture set from ~/.groxer, as the game does, but only from a
// directory of the player's alone: one that others may write is refused with the reason.
TEST(GroxtoolVerbs, RenderReadsTheOwnPicturesOnlyFromTheOwnDirectory) {
  const std::string home = maketempdir(), dir = home + "/.groxer", out = home + "/level.png";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_TRUE(writefile(dir + "/redbrick.lbm", "not a picture", 0600));
  const std::string cmd = "env GROXER_LIB='" GROXER_BUILD_LIB "' HOME='" + home + "' '" + tool + "' render 1 '" +
                          out + "' --levels '" + library + "'";
  const result own = runshell(cmd, home);
  EXPECT_NE(own.status, 0);
  EXPECT_NE(own.err.find(dir + "/redbrick.lbm"), std::string::npos) << own.err;
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  const result open = runshell(cmd, home);
  EXPECT_NE(open.status, 0);
  EXPECT_NE(open.err.find("writable by others"), std::string::npos) << open.err;
  EXPECT_EQ(open.err.find("redbrick.lbm"), std::string::npos) << open.err;
  // without a local copy the library's pictures paint it
  ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
  ASSERT_EQ(unlink((dir + "/redbrick.lbm").c_str()), 0);
  EXPECT_EQ(runshell(cmd, home).status, 0);
  EXPECT_GE(readpng(out).w, 576);
}

// An import while another program holds the library's lock gives up after its wait (5 s), says
// why and leaves the library as it was; once the lock is free the same import goes in.
TEST(GroxtoolVerbs, ImportWaitsForTheLockThenGivesUp) {
  const std::string lib = copylibrary();
  const std::string before = readfile(lib);
  const std::string file = maketempdir() + "/level.txt";
  const result ex = run("export 2 --levels '" + lib + "'");
  ASSERT_EQ(ex.status, 0);
  ASSERT_TRUE(writefile(file, ex.out));
  filelock l;
  ASSERT_EQ(lockopen(l, lib.c_str()), 0);
  const result busy = run("import 5 '" + file + "' --force --levels '" + lib + "'");
  EXPECT_EQ(busy.status, 3);
  EXPECT_NE(busy.err.find("another program holds the library's lock; nothing was written"),
            std::string::npos) << busy.err;
  EXPECT_EQ(readfile(lib), before);
  lockclose(l);
  EXPECT_EQ(run("import 5 '" + file + "' --force --levels '" + lib + "'").status, 0);
  EXPECT_NE(readfile(lib), before);
}

// figure draws a square of the asked size, and refuses a size or scale it cannot honour,
// a value that is no number among them, rather than fall back to 24 pixels.
TEST(GroxtoolVerbs, FigureSizesAndRefusals) {
  const std::string out = maketempdir() + "/figure.png";
  struct row {
    const char* options;
    int status, side;
  } rows[] = {{"", 0, 24},           {"--scale 2", 0, 48},   {"--size 64", 0, 64},
              {"--size 8", 0, 8},    {"--size 0", 2, 0},     {"--size abc", 2, 0},
              {"--scale 0", 2, 0},   {"--scale x2", 2, 0},   {"--size 5", 2, 0},
              {"--size 9999", 2, 0}, {"--scale 17", 2, 0}};
  for (const row& r : rows) {
    std::remove(out.c_str());
    const result f = run("figure 1 0 '" + out + "' " + r.options);
    EXPECT_EQ(f.status, r.status) << r.options << ": " << f.err;
    if (r.status != 0) {
      EXPECT_NE(f.err.find("usage: groxtool figure"), std::string::npos) << r.options;
      continue;
    }
    // the picture's width and height, as the PNG header holds them after its signature
    std::string ihdr = "IHDR";
    add32(ihdr, uint32_t(r.side));
    add32(ihdr, uint32_t(r.side));
    EXPECT_EQ(readfile(out).substr(12, 12), ihdr) << r.options;
  }
}

// A library cut short still shows what can be read of it, but the verbs that read it whole
// say that it is damaged and end with status 3, where they used to end as if it were whole.
TEST(GroxtoolVerbs, ReadingVerbsSayTheLibraryIsDamaged) {
  const std::string cut = maketempdir() + "/levels.gxl";
  ASSERT_TRUE(writefile(cut, readfile(library).substr(0, 5000), 0600));
  for (const char* verb : {"list", "verify", "stats"}) {
    const result r = run(std::string(verb) + " --levels '" + cut + "'");
    EXPECT_EQ(r.status, 3) << verb;
    EXPECT_EQ(r.err, "groxtool " + std::string(verb) + ": " + cut +
                         ": the library is damaged: its directory does not fit its data, so the "
                         "levels past the damage cannot be read. To recover, move it away: the "
                         "game's next start sets up a fresh copy of the system library\n")
        << verb;
  }
  EXPECT_NE(run("list --levels '" + cut + "'").out.find("\n0001   yes"), std::string::npos)
      << "the levels that can be read are listed";
  EXPECT_EQ(readfile(cut).size(), 5000u) << "reading never writes";
}

// The library that names a home's levels is the game's: $GROXER_LIB when set and not empty,
// else (groxtool runs from the build tree here) the build's own, never an installed one.
TEST(GroxtoolVerbs, TakesTheLibraryByTheGamesRule) {
  const std::string lib = copylibrary();
  const std::string own = maketempdir();
  // level 1's line, after the lines of the sets
  std::string line;
  for (const std::string& l : textlines(readfile(std::string(GROXER_BUILD_LIB) + "/levels.names")))
    if (line.empty() && l.rfind("1\t", 0) == 0) line = l;
  const size_t tab = line.find('\t', line.find('\t') + 1);
  ASSERT_NE(tab, std::string::npos) << line;
  // level 1's line with its checksum, under a name of this library's own
  ASSERT_TRUE(writefile(own + "/levels.names", line.substr(0, tab) + "\tOwn Name\tOwn hint\n"));
  const std::string built = nameline(std::string(GROXER_BUILD_LIB) + "/levels.names", 1).name.data();
  ASSERT_FALSE(built.empty());
  const std::string head = record(lib, 1);
  ASSERT_GE(head.size(), 20u);
  const std::string holder = head.substr(4, strnlen(head.data() + 4, 16));
  ASSERT_FALSE(holder.empty());
  struct libcase {
    const char* what;
    std::string env;      // the environment for groxtool
    std::string name;     // level 1's name in the listing, "" for none
  };
  const std::vector<libcase> cases = {
      {"GROXER_LIB names the library", "GROXER_LIB='" + own + "'", "Own Name"},
      {"unset: the build's library", "-u GROXER_LIB", built},
      {"empty: the build's library", "GROXER_LIB=", built},
      {"a library without names", "GROXER_LIB='" + maketempdir() + "'", ""},
  };
  for (const libcase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = maketempdir();
    const result r = runshell("env " + c.env + " HOME='" + dir + "' '" + tool + "' list --levels '" + lib + "'", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // level 1's row, after the heading of its set
    std::string row;
    for (const std::string& l : textlines(r.out))
      if (row.empty() && l.rfind("0001 ", 0) == 0) row = l;
    EXPECT_EQ(row.substr(0, 10), "0001   yes") << r.out;
    // the holder ends the line unless a name follows it in its column
    std::string tail = "  " + holder;
    if (!c.name.empty()) tail += std::string(16 - holder.size(), ' ') + "  " + c.name;
    ASSERT_GT(row.size(), tail.size());
    EXPECT_EQ(row.substr(row.size() - tail.size()), tail) << row;
  }
}

TEST(GroxtoolVerbs, ListAndShow) {
  const std::string lib = copylibrary();
  const std::string nameless = maketempdir();   // a library without a name file
  const int count = levelcount(lib);
  const result l = run("list --levels '" + lib + "'", nameless);
  ASSERT_EQ(l.status, 0) << l.err;
  EXPECT_EQ(std::count(l.out.begin(), l.out.end(), '\n'), count + 1);
  EXPECT_NE(l.out.find("0001   yes"), std::string::npos) << l.out;
  // after an import level 2 is no longer solved
  const result ex = run("export 2 --levels '" + lib + "'", nameless);
  const std::string file = maketempdir() + "/two.txt";
  ASSERT_TRUE(writefile(file, ex.out));
  ASSERT_EQ(run("import 2 '" + file + "' --force --levels '" + lib + "'", nameless).status, 0);
  // neither the copy nor the library had a name file: the exported text named the level by its number
  EXPECT_NE(run("list --levels '" + lib + "'").out.find("0002   no" + std::string(48, ' ') + "level 0002\n"),
            std::string::npos);
  const result s = run("show 1 --levels '" + lib + "'");
  ASSERT_EQ(s.status, 0);
  EXPECT_EQ(s.out.substr(0, 24), "level 0001, solved, best");
  // a holder's name with control bytes in it reaches the terminal escaped
  std::string movie = record(lib, 1);
  ASSERT_GE(movie.size(), 21u);
  movie.replace(4, 16, std::string("a\x01\x1b[2J\\b\x7f\0\0\0\0\0\0\0\0", 16));
  ASSERT_EQ(putresource(1, reinterpret_cast<const uint8_t*>(movie.data()), int(movie.size())), 0);
  const std::string shown = "a\\x01\\x1b[2J\\\\b\\x7f";
  const result escl = run("list --levels '" + lib + "'");
  const result escs = run("show 1 --levels '" + lib + "'");
  for (const result& r : {escl, escs}) {
    EXPECT_NE(r.out.find(shown + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find_first_of(std::string("\x01\x1b\x7f", 3)), std::string::npos);
  }
  const result missing = run("show 200 --levels '" + lib + "'");
  EXPECT_EQ(missing.status, 3);
  EXPECT_NE(missing.err.find("holds no level 200"), std::string::npos);
  EXPECT_EQ(run("list --levels '" + lib + ".none'").status, 3);
  // a FIFO in place of the library is refused at once, never waited on
  const std::string fifo = maketempdir() + "/levels.gxl";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const char* verb : {"list", "show 1", "verify"}) {
    const result f = runshell("timeout 10 '" + tool + "' " + verb + " --levels '" + fifo + "'", maketempdir());
    EXPECT_EQ(f.status, 3) << verb;
    EXPECT_EQ(f.err, "groxtool: cannot read " + fifo + ": is not a regular file\n") << verb;
  }
  EXPECT_EQ(run("show x --levels '" + lib + "'").status, 2);
}

// The contact sheet holds every level in rows of ten, each a third of the size render draws it,
// every pixel the mean of its square of the playfield, under a label strip.
TEST(GroxtoolVerbs, SheetShrinksEveryLevel) {
  const int count = levelcount(library);
  ASSERT_GE(count, 2);
  const std::string dir = maketempdir();
  const result r = run("render --sheet '" + dir + "/sheet.png' --levels '" + library + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  const image sheet = readpng(dir + "/sheet.png");
  const int cellw = 192 + 8, cellh = 16 + 120 + 8;
  EXPECT_EQ(sheet.w, 8 + 10 * cellw);
  EXPECT_EQ(sheet.h, 8 + (count + 9) / 10 * cellh);
  for (int n : {1, 2, count}) {
    ASSERT_EQ(run("render " + std::to_string(n) + " '" + dir + "/one.png' --levels '" + library + "'").status, 0);
    const image one = readpng(dir + "/one.png");
    const int ox = 8 + (n - 1) % 10 * cellw, oy = 8 + (n - 1) / 10 * cellh + 16;
    int wrong = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 192; ++x)
        for (int k = 0; k < 3; ++k) {
          int sum = 0;
          for (int v = 0; v < 3; ++v)
            for (int u = 0; u < 3; ++u) sum += one.rgb[(size_t(24 + 3 * y + v) * one.w + 24 + 3 * x + u) * 3 + k];
          wrong += sheet.rgb[(size_t(oy + y) * sheet.w + ox + x) * 3 + k] != sum / 9;
        }
    EXPECT_EQ(wrong, 0) << "level " << n;
  }
  EXPECT_EQ(run("render --sheet '" + dir + "/s.png' 1 --levels '" + library + "'").status, 2);
  EXPECT_EQ(run("render --sheet /nonexistent/dir/s.png --levels '" + library + "'").status, 3);
  EXPECT_EQ(run("render --sheet '" + dir + "/s.png' --levels '" + library + ".none'").status, 3);
}

// stats gives each level the difficulty list shows, and names the pair of levels most alike;
// a level without a game that wins it still has the agents' difficulty there, but none in list.
TEST(GroxtoolVerbs, StatsAndListAgree) {
  // the first twelve levels of the library: the agents play every level, so not all of them
  const std::string lib = maketempdir() + "/levels.gxl";
  std::string texts;
  for (int n = 1; n <= 12; ++n) {
    char pattern[16];
    std::snprintf(pattern, sizeof pattern, "/%03d-*.txt", n);
    texts += " " + std::string(GROXER_SOURCE_DIR) + "/data/levels" + pattern;
  }
  ASSERT_EQ(run("compile '" + lib + "'" + texts).status, 0);
  const int count = levelcount(lib);
  ASSERT_EQ(count, 12);
  const result ex = run("export 1 --levels '" + lib + "'");
  const std::string file = maketempdir() + "/one.txt";
  ASSERT_TRUE(writefile(file, ex.out));
  ASSERT_EQ(run("import 3 '" + file + "' --force --levels '" + lib + "'").status, 0);  // 3 is now a copy of 1
  const result st = run("stats --levels '" + lib + "'");
  EXPECT_EQ(st.status, 1) << st.out;
  EXPECT_NE(st.out.find("worst pair 1 and 3 share 100% of their cells"), std::string::npos) << st.out;
  EXPECT_NE(st.out.find("breaks: levels without a movie that wins them: 1\n"), std::string::npos) << st.out;
  const size_t three = st.out.find("\n0003 ");
  ASSERT_NE(three, std::string::npos);
  EXPECT_NE(st.out.substr(three, st.out.find('\n', three + 1) - three).find("no movie"), std::string::npos) << st.out;
  const result li = run("list --levels '" + lib + "'");
  ASSERT_EQ(li.status, 0);
  int rows = 0;
  for (int n = 1; n <= count; ++n) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "\n%04d ", n);
    const size_t s = st.out.find(tag), l = li.out.find(tag);
    ASSERT_NE(s, std::string::npos) << n;
    ASSERT_NE(l, std::string::npos) << n;
    int level = 0, difficulty = -1, best = 0, listed = -1;
    char solved[4] = "";
    ASSERT_EQ(std::sscanf(st.out.c_str() + s, "%d %d", &level, &difficulty), 2) << n;
    ASSERT_EQ(std::sscanf(li.out.c_str() + l, "%d %3s", &level, solved), 2) << n;
    if (std::string(solved) == "no") continue;
    ASSERT_EQ(std::sscanf(li.out.c_str() + l, "%d %3s %d %d", &level, solved, &best, &listed), 4) << n;
    EXPECT_EQ(listed, difficulty) << "level " << n;
    EXPECT_GE(difficulty, 0);
    EXPECT_LE(difficulty, 100);
    ++rows;
  }
  EXPECT_EQ(rows, count - 1);
  EXPECT_EQ(run("stats 1 --levels '" + lib + "'").status, 2);
}

// compile writes the name file beside the library it builds: a line a level with the checksum
// of its record, its name line and its comment line; import replaces the one line of the level
// it writes, and list shows the names.
TEST(GroxtoolVerbs, NamesAndHintsGoIntoTheNameFile) {
  const std::string dir = maketempdir();
  std::string second = validlevel;
  second.replace(second.find("; a small level"), 15, "; the other one");
  second.replace(second.find("name: test"), 10, "name: Other\tone");
  ASSERT_TRUE(writefile(dir + "/a.txt", validlevel));
  ASSERT_TRUE(writefile(dir + "/b.txt", second));
  const result c = run("compile '" + dir + "/out.gxl' '" + dir + "/a.txt' '" + dir + "/b.txt'");
  ASSERT_EQ(c.status, 0) << c.err;
  const std::string lib = dir + "/out.gxl";
  auto sumof = [&](int n) {
    const std::string rec = record(lib, 2 * n - 2);
    EXPECT_EQ(rec.size(), size_t(levelrecsize));
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", unsigned(levelsum(reinterpret_cast<const uint8_t*>(rec.data()))));
    return std::string(hex);
  };
  EXPECT_EQ(readfile(dir + "/levels.names"),
            "1\t" + sumof(1) + "\ttest\ta small level\n2\t" + sumof(2) + "\tOther one\tthe other one\n");
  EXPECT_EQ(filemode(dir + "/levels.names"), 0644);

  // import over level 1: its line alone changes, with the new record's checksum
  std::string third = validlevel;
  third.replace(third.find("; a small level"), 15, "; climb the ladder");
  third.replace(third.find("name: test"), 10, "name: Renamed");
  third = withcells(third, {{50, '$'}});
  ASSERT_TRUE(writefile(dir + "/c.txt", third));
  const result im = run("import 1 '" + dir + "/c.txt' --force --levels '" + lib + "'");
  ASSERT_EQ(im.status, 0) << im.err;
  EXPECT_EQ(readfile(dir + "/levels.names"),
            "1\t" + sumof(1) + "\tRenamed\tclimb the ladder\n2\t" + sumof(2) + "\tOther one\tthe other one\n");
  const result l = run("list --levels '" + lib + "'");
  EXPECT_NE(l.out.find("0001   no" + std::string(48, ' ') + "Renamed\n"), std::string::npos) << l.out;
  EXPECT_NE(l.out.find("0002   no" + std::string(48, ' ') + "Other one\n"), std::string::npos) << l.out;
  // export gives the text back with its hint and name
  const result ex = run("export 1 --levels '" + lib + "'");
  EXPECT_EQ(ex.out.substr(0, ex.out.find("\n", ex.out.find('\n') + 1) + 1), "; climb the ladder\nname: Renamed\n");
}

// compile --sets puts the sets into the name file before the levels; import keeps them; list
// heads each set's levels with its title and introduction, and show names a level's set.
TEST(GroxtoolVerbs, SetsGoIntoTheNameFileAndListAndShowName) {
  const std::string dir = maketempdir();
  for (const char* f : {"a.txt", "b.txt", "c.txt"}) ASSERT_TRUE(writefile(dir + "/" + f, validlevel));
  ASSERT_TRUE(writefile(dir + "/sets.list", "; the sets\n\n1-2 First steps: Where it starts: slowly.\n"));
  const result c = run("compile '" + dir + "/out.gxl' --sets '" + dir + "/sets.list' '" + dir + "/a.txt' '" + dir +
                       "/b.txt' '" + dir + "/c.txt'");
  ASSERT_EQ(c.status, 0) << c.err;
  const std::string lib = dir + "/out.gxl";
  const std::string setline = "set\t1\t2\tFirst steps\tWhere it starts: slowly.\n";
  EXPECT_EQ(readfile(dir + "/levels.names").substr(0, setline.size()), setline);
  ASSERT_EQ(run("import 1 '" + dir + "/a.txt' --levels '" + lib + "' --force").status, 0);
  EXPECT_EQ(readfile(dir + "/levels.names").substr(0, setline.size()), setline) << "import dropped the set";
  const result l = run("list --levels '" + lib + "'");
  EXPECT_NE(l.out.find("\n-- First steps: Where it starts: slowly.\n0001 "), std::string::npos) << l.out;
  EXPECT_NE(l.out.find("\n-- own levels\n0003 "), std::string::npos) << l.out;
  EXPECT_NE(run("show 2 --levels '" + lib + "'").out.find("\nset: First steps\n"), std::string::npos);
  EXPECT_NE(run("show 3 --levels '" + lib + "'").out.find("\nset: own levels\n"), std::string::npos);
  // a sets line of another form is refused, and nothing is written
  ASSERT_TRUE(writefile(dir + "/bad.list", "1 First steps\n"));
  const result bad = run("compile '" + dir + "/new.gxl' --sets '" + dir + "/bad.list' '" + dir + "/a.txt'");
  EXPECT_EQ(bad.status, 3) << bad.err;
  EXPECT_NE(bad.err.find("line 1 is not"), std::string::npos) << bad.err;
  EXPECT_FALSE(fileexists(dir + "/new.gxl"));
}

// The verbs that write a file the user names, each with the target as OUT: a regular file is
// replaced whole, a FIFO gets the very same bytes written in place, and /dev/full (a device
// that fails every write) gives a message naming it, status 3, and stays a device.
TEST(GroxtoolVerbs, OutputFilesOfEveryKind) {
  const std::string dir = maketempdir();
  ASSERT_TRUE(writefile(dir + "/a.txt", validlevel));
  struct row {
    const char* verb;
    std::string args;   // OUT stands for the target
  };
  const std::vector<row> rows = {
      {"render", "render 1 OUT --levels '" + library + "'"},
      {"render", "render --sheet OUT --levels '" + library + "'"},
      {"figure", "figure 1 5 OUT --scale 2"},
      {"compile", "compile OUT '" + dir + "/a.txt'"},
  };
  auto with = [](const row& r, const std::string& out) {
    std::string a = r.args;
    return a.replace(a.find("OUT"), 3, "'" + out + "'");
  };
  const std::string regular = dir + "/out.file", fifo = dir + "/out.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const row& r : rows) {
    SCOPED_TRACE(r.args);
    // a regular target, longer than what replaces it, is replaced whole
    ASSERT_TRUE(writefile(regular, std::string(400000, 'x'), 0644));
    const result reg = run(with(r, regular));
    ASSERT_EQ(reg.status, 0) << reg.err;
    const std::string want = readfile(regular);
    ASSERT_GT(want.size(), 8u);
    EXPECT_EQ(want.find('x' + std::string(100, 'x')), std::string::npos) << "old bytes stayed";

    // a FIFO is written where it is, read here while the tool runs
    std::string got;
    std::thread reader([&] {
      const int fd = open(fifo.c_str(), O_RDONLY);
      std::array<char, 65536> b;
      for (ssize_t n; fd >= 0 && (n = read(fd, b.data(), b.size())) > 0;) got.append(b.data(), size_t(n));
      if (fd >= 0) close(fd);
    });
    const result f = run(with(r, fifo));
    reader.join();
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_TRUE(got == want) << "the FIFO got " << got.size() << " bytes, not " << want.size();
    struct stat st {};
    EXPECT_TRUE(lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "the FIFO was replaced";

    const result full = run(with(r, "/dev/full"));
    EXPECT_EQ(full.status, 3);
    EXPECT_NE(full.err.find(std::string("groxtool ") + r.verb + ": cannot write /dev/full: " + strerror(ENOSPC) + "\n"),
              std::string::npos) << full.err;
    EXPECT_TRUE(lstat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode)) << "/dev/full is no device now";
    for (const std::string& n : listdir("/dev")) EXPECT_EQ(n.find("full."), std::string::npos) << n;
  }
  std::vector<std::string> left = listdir(dir);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"a.txt", "levels.difficulty", "levels.names", "out.fifo", "out.file"}));
}

// export's standard output on a full device: a message that says so, and status 3.
TEST(GroxtoolVerbs, ExportToAFullDeviceFails) {
  const std::string dir = maketempdir();
  // the tool's own redirection, inside the one runshell puts around it
  const result r = runshell("(env -u GROXER_LIB HOME='" + dir + "' '" + tool + "' export 1 --levels '" + library +
                                "' >/dev/full)", dir);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, std::string("groxtool export: cannot write standard output: ") + strerror(ENOSPC) + "\n");
}

// Without --levels groxtool uses ~/.groxer as the game does, and refuses it, naming what is
// wrong, when another user owns it or may write it or the groxrc in it; a good one is used.
TEST(GroxtoolVerbs, HomeDirectoryMustBeOurs) {
  const std::string home = maketempdir(), local = home + "/.groxer";
  ASSERT_EQ(mkdir(local.c_str(), 0700), 0);
  ASSERT_TRUE(writefile(local + "/levels.gxl", readfile(library), 0600));
  auto list = [&] { return runshell("env -u GROXER_LIB HOME='" + home + "' '" + tool + "' list", home); };
  const result good = list();
  ASSERT_EQ(good.status, 0) << good.err;
  EXPECT_NE(good.out.find("0001"), std::string::npos);
  struct row {
    const char* what;
    std::string path;
    int mode;        // given to path; -1: path goes to user 65534 instead
    std::string err;
  };
  const std::vector<row> rows = {
      {"directory writable by its group", local, 0770,
       local + " is writable by its group; run chmod go-w " + local},
      {"directory of another user", local, -1,
       local + " belongs to user 65534, not to you (user " + std::to_string(geteuid()) +
           "): move it away, and the game sets up its own"},
      {"groxrc writable by others", local + "/groxrc", 0602,
       local + "/groxrc is writable by others; run chmod go-w " + local + "/groxrc"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(writefile(local + "/groxrc", "", 0600));
    if (r.mode >= 0) {
      ASSERT_EQ(chmod(r.path.c_str(), mode_t(r.mode)), 0);
    } else if (chown(r.path.c_str(), 65534, 65534) != 0) {
      continue;   // only root can give it away
    }
    const result bad = list();
    EXPECT_EQ(bad.status, 3);
    EXPECT_EQ(bad.err, "groxtool: " + r.err + "\n");
    EXPECT_EQ(bad.out, "");
    ASSERT_EQ(chown(r.path.c_str(), geteuid(), getegid()), 0);
    ASSERT_EQ(chmod(r.path.c_str(), 0700), 0);
  }
  EXPECT_EQ(list().status, 0);
}

}  // namespace

namespace {

// import onto a taken number asks for --force; solve finds a game that verify accepts and
// stores it; move carries level, game and name to a free number; delete drops all three.
TEST(GroxtoolVerbs, ForceSolveMoveAndDelete) {
  const std::string dir = maketempdir();
  ASSERT_TRUE(writefile(dir + "/a.txt", validlevel));
  const result c = run("compile '" + dir + "/out.gxl' '" + dir + "/a.txt' '" + dir + "/a.txt'");
  ASSERT_EQ(c.status, 0) << c.err;
  const std::string lib = dir + "/out.gxl", names = dir + "/levels.names";
  const std::string before = readfile(lib);
  ASSERT_TRUE(writefile(dir + "/c.txt", withcells(validlevel, {{50, '$'}})));
  const result taken = run("import 1 '" + dir + "/c.txt' --levels '" + lib + "'");
  EXPECT_EQ(taken.status, 3);
  EXPECT_NE(taken.err.find("--force overwrites it"), std::string::npos) << taken.err;
  EXPECT_EQ(readfile(lib), before);

  const result s = run("solve 1 --levels '" + lib + "'");
  ASSERT_EQ(s.status, 0) << s.out << s.err;
  EXPECT_NE(s.out.find("stored as the game of level 0001"), std::string::npos) << s.out;
  const result v = run("verify --levels '" + lib + "'");
  EXPECT_EQ(v.status, 0) << v.out;
  EXPECT_NE(v.out.find("1 of 1 movies win their level"), std::string::npos) << v.out;

  const std::string rec = record(lib, 0), game = record(lib, 1);
  ASSERT_FALSE(game.empty());
  const result m = run("move 1 5 --levels '" + lib + "'");
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(m.out, "level 0001 moved to 0005 with its game and its name; 0001 is free now\n");
  EXPECT_EQ(record(lib, 8), rec);
  EXPECT_EQ(record(lib, 9), game);
  EXPECT_EQ(record(lib, 0), "");
  EXPECT_EQ(record(lib, 1), "");
  EXPECT_STREQ(nameline(names, 5).name.data(), "test");
  EXPECT_EQ(nameline(names, 5).sum, levelsum(reinterpret_cast<const uint8_t*>(rec.data())));
  EXPECT_STREQ(nameline(names, 1).name.data(), "");
  // a taken number is no place to move to
  EXPECT_EQ(run("move 5 2 --levels '" + lib + "'").status, 3);
  EXPECT_EQ(record(lib, 8), rec);

  const result d = run("delete 5 --levels '" + lib + "'");
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(d.out, "level 0005 deleted with its game and its name; 0005 is free now\n");
  EXPECT_EQ(record(lib, 8), "");
  EXPECT_EQ(record(lib, 9), "");
  EXPECT_STREQ(nameline(names, 5).name.data(), "");
  EXPECT_EQ(record(lib, 2).size(), size_t(levelrecsize)) << "level 2 went too";
  EXPECT_EQ(run("delete 5 --levels '" + lib + "'").status, 3);
}

// An import of a level whose way out cannot be reached goes in with a warning; one whose name
// line is empty keeps the name the level had.
TEST(GroxtoolVerbs, ImportWarnsAndKeepsTheName) {
  const std::string dir = maketempdir();
  ASSERT_TRUE(writefile(dir + "/a.txt", validlevel));
  ASSERT_EQ(run("compile '" + dir + "/out.gxl' '" + dir + "/a.txt'").status, 0);
  const std::string lib = dir + "/out.gxl";
  std::string noexit = withcells(validlevel, {{20, '.'}, {44, '.'}});
  noexit.replace(noexit.find("name: test"), 10, "name:");
  ASSERT_TRUE(writefile(dir + "/b.txt", noexit));
  const result r = run("import 1 '" + dir + "/b.txt' --force --levels '" + lib + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("warning: no way out can be reached"), std::string::npos) << r.err;
  EXPECT_STREQ(nameline(dir + "/levels.names", 1).name.data(), "test");
  EXPECT_STREQ(nameline(dir + "/levels.names", 1).hint.data(), "a small level");
  EXPECT_EQ(run("import 1 '" + dir + "/a.txt' --force --levels '" + lib + "'").err, "");
}

}  // namespace
