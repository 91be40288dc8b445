// Level and movie text formats, and headless play of a level with its movie.
#include "tools/groxtool/levtext.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <fstream>
#include <sstream>

#include "core/grox.h"

// Turns level and movie texts into the game's data and back, and plays a stored movie without a
// display. Both readers pull lines through nextline, count them for their messages and return an
// empty string on success; after an error the output may be partly filled. A movie text becomes
// count and action pairs, which movierecord puts behind a header. playstored works on the game's
// global state: it loads the level, starts play, steps until a win or the movie's end, then copies
// the results out.
int chartocell(char c) {
  for (int k = 0; k < int(cellchars.size()); ++k)
    if (cellchars[k] == c) return k;
  return -1;
}

namespace {

// the next line of text without its newline (and a CR before it); false at the end
bool nextline(const std::string& text, size_t& at, std::string& line) {
  // A final newline gives no extra empty line: for "a\nb\n" the second call leaves at equal to the
  // size, and the third stops here.
  if (at >= text.size()) return false;
  size_t end = text.find('\n', at);
  if (end == std::string::npos) end = text.size();
  line.assign(text, at, end - at);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  at = end + 1;
  return true;
}

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

std::string lineerr(int n, const std::string& what) { return "line " + std::to_string(n) + ": " + what; }

}  // namespace

std::string readleveltext(const std::string& text, leveltext& out) {
  // The readers below touch only the 24 by 15 playfield, so this fill is what gives the cells
  // around it their border code.
  out.g.fill(cborder);
  out.name.clear();
  out.hint.clear();
  bool named = false, hinted = false;
  int rows = 0, n = 0;
  size_t at = 0;
  std::string line;
  while (nextline(text, at, line)) {
    ++n;
    // The first comment line counts wherever it stands, even after the rows, and a bare ";" uses
    // up the chance with an empty hint.
    if (!line.empty() && line[0] == ';' && !hinted) {
      out.hint = trim(line.substr(1));  // the level's hint
      hinted = true;
    }
    if (line.empty() || line[0] == ';') continue;  // blank lines and comments
    if (!named) {
      if (line.compare(0, 5, "name:") != 0) return lineerr(n, "expected the name line \"name: ...\"");
      out.name = trim(line.substr(5));
      named = true;
      continue;
    }
    // Tested before the row is stored, so the index below stays within row 15. Blank lines and
    // comments after the last row have already been skipped.
    if (rows == 15) return lineerr(n, "more than 15 rows");
    // Rows are not trimmed, so a trailing space counts as a cell and is refused.
    if (line.size() != 24)
      return lineerr(n, "a row must have 24 cells, this one has " + std::to_string(line.size()));
    for (int k = 0; k < 24; ++k) {
      const int c = chartocell(line[k]);
      if (c < 0) return lineerr(n, "\"" + printable(std::string(1, line[k])) + "\" in column " + std::to_string(k + 1) + " is no cell");
      // The first text cell lands in row 1, column 2 and the last in row 15, column 25.
      out.g[gridw * (rows + 1) + 2 + k] = uint8_t(c);
    }
    ++rows;
  }
  if (!named) return "no name line \"name: ...\"";
  if (rows < 15) return "only " + std::to_string(rows) + " of 15 rows";
  return "";
}

std::string formatleveltext(const grid& g, const std::string& name, const std::string& hint) {
  std::string s = hint.empty() ? "" : "; " + hint + "\n";
  s += "name: " + name + "\n";
  for (int r = 1; r <= 15; ++r) {
    for (int c = 2; c <= 25; ++c) {
      const uint8_t v = g[gridw * r + c];
      // A code outside the table becomes '?', which chartocell refuses, so such a text cannot be
      // read back as a different level.
      s += v < cellchars.size() ? cellchars[v] : '?';
    }
    s += '\n';
  }
  return s;
}

std::string readmovietext(const std::string& text, movietext& out) {
  // Runs are appended below, so pairs left from an earlier read must go first.
  out = movietext{};
  bool havescore = false, havestart = false;
  size_t at = 0;
  int n = 0;
  std::string line;
  while (nextline(text, at, line)) {
    ++n;
    line = trim(line);
    if (line.empty() || line[0] == ';') continue;
    const size_t sp = line.find(' ');
    const std::string key = line.substr(0, sp);
    const std::string val = sp == std::string::npos ? "" : trim(line.substr(sp + 1));
    if (key == "score") {
      char* end = nullptr;
      const long v = std::strtol(val.c_str(), &end, 10);
      // The empty test is needed because strtol reads "" as 0 with end at the terminator. The
      // upper bound keeps the cast to int32_t lossless.
      if (val.empty() || *end || v < 0 || v > 0x7fffffffL) return lineerr(n, "bad score");
      out.score = int32_t(v);
      havescore = true;
    } else if (key == "holder") {
      if (val.size() > 16) return lineerr(n, "the holder's name has more than 16 characters");
      out.holder = val;
    } else if (key == "start") {
      char* end = nullptr;
      const long v = std::strtol(val.c_str(), &end, 10);
      if (val.empty() || *end || v < 0 || v > 23) return lineerr(n, "the start value must be 0 to 23");
      out.start = int(v);
      havestart = true;
    } else if (key == "runs") {
      std::istringstream in(val);
      std::string tok;
      while (in >> tok) {
        size_t k = 0;
        // The digit loop stops once count reaches 1000, so a long number cannot overflow: "12345l"
        // stops at 1234 and is refused.
        int count = 0;
        while (k < tok.size() && tok[k] >= '0' && tok[k] <= '9' && count < 1000) count = 10 * count + (tok[k++] - '0');
        int act = -1;
        // Exactly one character must follow the digits: "12l" gives count 12 and action 3, while
        // "12" or "12lr" leaves act at -1.
        if (k + 1 == tok.size())
          for (int a = 0; a < int(actionchars.size()); ++a)
            if (actionchars[a] == tok[k]) act = a;
        if (act < 0 || count < 1 || count > 255) return lineerr(n, "bad run \"" + printable(tok) + "\"");
        out.runs.push_back(uint8_t(count));
        out.runs.push_back(uint8_t(act));
      }
    } else {
      return lineerr(n, "unknown line \"" + printable(key) + "\"");
    }
  }
  if (!havescore || !havestart) return "a movie needs a score and a start line";
  if (out.runs.empty()) return "a movie needs runs";
  if (moviehead + out.runs.size() > size_t(moviemax)) return "the movie is longer than the game reads";
  return "";
}

std::string formatmovietext(const movietext& m) {
  std::string s = "score " + std::to_string(m.score) + "\nholder " + m.holder + "\nstart " +
                  std::to_string(m.start) + "\n";
  // Twelve pairs go on each line, since k counts bytes. A last count without its action is left
  // out.
  for (size_t k = 0; k + 1 < m.runs.size(); k += 2) {
    if (k % 24 == 0) s += k ? "\nruns" : "runs";
    s += ' ' + std::to_string(m.runs[k]) + actionchars[m.runs[k + 1] % 7];
  }
  return s + "\n";
}

std::vector<uint8_t> movierecord(const movietext& m) {
  std::vector<uint8_t> rec(moviehead + m.runs.size(), 0);
  moviehdr h;
  h.score = m.score;
  std::memcpy(h.name.data(), m.holder.data(), std::min(h.name.size(), m.holder.size()));
  h.start = uint8_t(m.start);
  writemoviehdr(h, rec.data());
  for (size_t k = 0; k < m.runs.size(); ++k) rec[moviehead + k] = m.runs[k];
  return rec;
}

int32_t playresult::total() const { return score + levelbonus(time1, flags); }

// Keeps the order of playstored's loop, with playtick given the action in place of movement taking
// it from the movie.
void playframe(int a) {
  playtick(a);
  dodiggings();
  dectime();
}

bool playstored(int n, playresult& r, void (*eachtick)(void*), void* data) {
  r = playresult{};
  if (!loadlevel(n)) return false;
  clevel = n;
  recording = 0;
  playing = 1;
  initplay(clevel, randcount2);
  // Can only be asked after initplay. Each way out from here clears playing again.
  if (moviebytes <= 0 || !moviemore() || !heroon) {
    playing = 0;
    return false;
  }
  // Being caught does not end the loop; it is only noted, and the movie plays on to a win or its
  // end.
  while (!wonflag && moviemore()) {
    movement();
    dodiggings();
    dectime();
    // Frozen passes still run the three steps above, but are neither counted nor reported to
    // eachtick.
    if (freezing) continue;
    ++r.ticks;
    if (lostflag) r.caught = true;
    if (eachtick) eachtick(data);
  }
  r.won = wonflag != 0;
  r.score = score;
  r.time1 = time1;
  r.flags = playflags;
  playing = 0;
  return true;
}

std::string readwholefile(const char* path, std::string& why) {
  why.clear();
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return "";
  }
  std::string text;
  std::array<char, 65536> buf;
  for (;;) {
    const ssize_t got = read(fd, buf.data(), buf.size());
    // A signal interrupted the read before any data came, so it is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // The reason is taken before close, which may change errno.
      why = std::strerror(errno);
      break;
    }
    if (got == 0) break;
    // Checked before appending, so text never grows past the limit; a file of exactly maxtextfile
    // bytes is accepted.
    if (text.size() + size_t(got) > size_t(maxtextfile)) {   // /dev/zero ends here too
      why = "larger than " + std::to_string(maxtextfile / (1024 * 1024)) + " MB, too large for a level or movie text";
      break;
    }
    text.append(buf.data(), size_t(got));
  }
  close(fd);
  // Drops what was read before a failure. An empty file also gives empty text, so callers must
  // look at why to tell the two apart.
  if (!why.empty()) text.clear();
  return text;
}

std::string printable(const std::string& s) {
  std::string out;
  for (const char c : s) {
    const auto b = uint8_t(c);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 readable. The backslash is doubled so
    // that a literal \x0a differs from an escaped newline.
    if (b < 0x20 || b == 0x7F || b == '\\') {
      std::array<char, 8> e{};
      std::snprintf(e.data(), e.size(), b == '\\' ? "\\\\" : "\\x%02x", b);
      out += e.data();
    } else {
      out += c;
    }
  }
  return out;
}
