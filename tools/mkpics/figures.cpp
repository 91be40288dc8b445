// The hero, the enemy and the hidden enemy: a jointed figure posed frame by frame for the
// running, rope, falling and climbing cycles, with hand-drawn heads and a traced outline.
#include "mkpics.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979;

// colour roles of a figure; each names a palette entry of the figure's set
enum role { none, outline, skin, skin2, shirt, shirt2, shirt3, pants, pants2, boot, boot2, eye, hat, hat2, lamp, nroles };
const char* const rolenames[nroles] = {"",     "outline", "skin", "skin2", "shirt", "shirt2", "shirt3", "pants",
                                       "pants2", "boot",  "boot2", "eye",  "hat",   "hat2",   "lamp"};

struct pt { double x, y; };
pt operator+(pt a, pt b) { return {a.x + b.x, a.y + b.y}; }
pt polar(double len, double ang) { return {len * std::sin(ang), len * std::cos(ang)}; }   // 0 = straight down

enum view { side, back, front };

// A posed figure: joints in pixels of the 24x24 square, facing right for side views.
struct pose {
  view v = side;
  pt head, neck, hip;
  pt elbow[2], hand[2], knee[2], foot[2];   // [0] near (or screen-right), [1] far (or screen-left)
  pt shoulder[2], hipj[2];                  // front and back views: the two shoulders and hips
};

struct canvas {
  int px[24][24] = {};
  void capsule(pt a, pt b, double r, int c) {
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 24; x++) {
        double qx = x + 0.5 - a.x, qy = y + 0.5 - a.y, dx = b.x - a.x, dy = b.y - a.y;
        double len2 = dx * dx + dy * dy, t = len2 > 0 ? (qx * dx + qy * dy) / len2 : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        double ex = qx - t * dx, ey = qy - t * dy;
        if (ex * ex + ey * ey <= r * r) px[y][x] = c;
      }
  }
};

struct look {
  const char* headname;   // hero, enemy, hidden, mummy, horned
  bool spiral;            // the hidden enemy wears a spiral
  bool wrapped;           // bound in bandages: stripes across body and limbs
  bool reaching;          // runs with both arms held out in front
  double lean, reach;     // running: forward lean of the body, length of the upper arm
  double headahead;       // how far the head sits in front of the neck
};
const look looks[6] = {{"", false, false, false, 0, 0, 0},
                       {"hero", false, false, false, 0.16, 3.5, 1.0},
                       {"enemy", false, false, false, 0.28, 4.0, 1.6},
                       {"hidden", true, false, false, 0.16, 3.5, 1.0},
                       {"mummy", false, true, true, 0.08, 3.6, 1.3},
                       {"horned", false, false, true, 0.22, 4.2, 1.8}};

void torso(canvas& cv, const pose& p, bool spiral) {
  // the body: a thick capsule shaded across its width, light from the front and the top
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) {
      pt a = p.neck, b = p.hip;
      double qx = x + 0.5 - a.x, qy = y + 0.5 - a.y, dx = b.x - a.x, dy = b.y - a.y;
      double len2 = dx * dx + dy * dy, raw = (qx * dx + qy * dy) / len2;
      double t = raw < 0 ? 0 : raw > 1 ? 1 : raw;
      double ex = qx - t * dx, ey = qy - t * dy;
      double r = p.v == side ? 2.9 : 3.2;
      if (ex * ex + ey * ey > r * r) continue;
      double across = ex;   // side: + is the front; back and front views: + is screen right
      int c = shirt;
      if (p.v == side ? across > 1.2 : across < -1.4) c = shirt3;
      else if (p.v == side ? across < -1.3 : across > 1.5) c = shirt2;
      if (spiral) {
        pt m{(a.x + b.x) / 2, (a.y + b.y) / 2 + 0.5};
        double sx = x + 0.5 - m.x, sy = y + 0.5 - m.y, rr = std::sqrt(sx * sx + sy * sy);
        double ang = std::atan2(sy, sx) / (2 * pi);
        double k = ang + rr / 1.6;
        if (k - std::floor(k) < 0.34 && rr < 2.8) c = shirt3;
      }
      if (raw > 1) c = pants;              // the round of the hips
      else if (raw > 0.84) c = boot;       // belt
      cv.px[y][x] = c;
    }
}

void arm(canvas& cv, pt s, pt e, pt h, bool far) {
  cv.capsule(s, e, 1.15, far ? shirt2 : shirt);
  cv.capsule(e, h, 1.0, far ? skin2 : skin);
  cv.capsule(h, h, 1.2, far ? skin2 : skin);
}

void leg(canvas& cv, pt h, pt k, pt f, double toe, bool far) {
  cv.capsule(h, k, 1.5, far ? pants2 : pants);
  cv.capsule(k, f, 1.3, far ? pants2 : pants);
  cv.capsule(f, f + pt{toe, 0.2}, 1.15, far ? boot2 : boot);
}

void head(canvas& cv, const pose& p, const char* who) {
  static const char* views[3] = {".side", ".back", ".front"};
  const pattern& pt_ = pat(std::string(who) + views[p.v]);
  int x0 = int(std::lround(p.head.x - pt_.w / 2.0)), y0 = int(std::lround(p.head.y - pt_.h / 2.0));
  for (int y = 0; y < pt_.h; y++)
    for (int x = 0; x < pt_.w; x++) {
      auto it = pt_.legend.find(pt_.rows[y][x]);
      if (it == pt_.legend.end()) continue;
      int r = none;
      for (int k = 1; k < nroles; k++)
        if (it->second == rolenames[k]) r = k;
      if (r == none) die("head colour " + it->second + " is not a figure colour");
      int X = x0 + x, Y = y0 + y;
      if (X >= 0 && X < 24 && Y >= 0 && Y < 24) cv.px[Y][X] = r;
    }
}

void render(canvas& cv, const pose& p, int who) {
  const look& lk = looks[who];
  if (p.v == side) {
    arm(cv, p.neck + pt{-0.3, 0.8}, p.elbow[1], p.hand[1], true);
    leg(cv, p.hip, p.knee[1], p.foot[1], 2.2, true);
    torso(cv, p, lk.spiral);
    leg(cv, p.hip, p.knee[0], p.foot[0], 2.2, false);
    head(cv, p, lk.headname);
    arm(cv, p.neck + pt{0.3, 0.8}, p.elbow[0], p.hand[0], false);
  } else {
    for (int i = 0; i < 2; i++) leg(cv, p.hipj[i], p.knee[i], p.foot[i], 0, false);
    torso(cv, p, lk.spiral && p.v == front);
    head(cv, p, lk.headname);
    for (int i = 0; i < 2; i++) arm(cv, p.shoulder[i], p.elbow[i], p.hand[i], false);
  }
  if (lk.wrapped) {   // bandage edges wind around body, arms and legs
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 24; x++) {
        int& c = cv.px[y][x];
        if ((2 * y + x / 3) % 4) continue;
        if (c == shirt || c == shirt3) c = shirt2;
        else if (c == pants) c = pants2;
      }
  }
  // trace the outline around the whole silhouette
  int copy[24][24];
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) copy[y][x] = cv.px[y][x];
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) {
      if (copy[y][x] != none) continue;
      bool near = (x > 0 && copy[y][x - 1] != none && copy[y][x - 1] != outline) ||
                  (x < 23 && copy[y][x + 1] != none && copy[y][x + 1] != outline) ||
                  (y > 0 && copy[y - 1][x] != none && copy[y - 1][x] != outline) ||
                  (y < 23 && copy[y + 1][x] != none && copy[y + 1][x] != outline);
      if (near) cv.px[y][x] = outline;
    }
}

// ---- the four cycles, f = 0..11 --------------------------------------------------------

pose running(int who, int f) {
  const look& lk = looks[who];
  double ph = 2 * pi * f / 12, bob = 0.9 * std::fabs(std::sin(ph));
  pose p;
  p.hip = {11.5, 13.4 + bob};
  p.neck = p.hip + polar(-6.0, -lk.lean);
  p.head = p.neck + pt{lk.headahead, -3.4};
  for (int i = 0; i < 2; i++) {
    double q = ph + i * pi;
    double a = 0.6 * std::sin(q), bend = 0.15 + 1.1 * std::max(0.0, std::cos(q));
    if (lk.reaching) {   // a stiff shuffle: short steps, knees hardly bent
      a *= 0.7;
      bend *= 0.45;
    }
    p.knee[i] = p.hip + polar(4.6, a);
    p.foot[i] = p.knee[i] + polar(4.4, a - bend);
    if (lk.reaching) {   // both arms straight out ahead, bobbing a little out of step
      double lift = 0.35 * std::sin(q + 0.8);
      p.elbow[i] = p.neck + pt{0.4 - 0.5 * i, 1.0} + polar(lk.reach, pi / 2 - 0.15 + 0.1 * lift);
      p.hand[i] = p.elbow[i] + polar(3.4, pi / 2 - 0.05 + lift * 0.5);
      continue;
    }
    double u = -0.75 * std::sin(q);
    p.elbow[i] = p.neck + pt{0, 0.8} + polar(lk.reach, u);
    p.hand[i] = p.elbow[i] + polar(3.3, u + 1.25);
  }
  return p;
}

pose roping(int who, int f) {
  double ph = 2 * pi * f / 12;
  pose p;
  p.neck = {12, 10.2};
  p.hip = {11.4, 15.4};
  p.head = {13.9 + 0.5 * looks[who].headahead, 8.2};   // looking ahead, below the hands
  for (int i = 0; i < 2; i++) {
    double q = ph + i * pi, s = std::sin(q);
    p.hand[i] = {11.5 + 4.4 * s, 2.6 + 1.0 * std::max(0.0, std::cos(q))};
    p.elbow[i] = pt{(p.neck.x + p.hand[i].x) / 2 - 1.6, (p.neck.y + p.hand[i].y) / 2 + 0.3};
    double a = 0.45 + 0.12 * std::sin(q + 0.7) + (i ? -0.3 : 0.05);   // knees drawn up a little
    p.knee[i] = p.hip + polar(4.0, a);
    p.foot[i] = p.knee[i] + polar(3.9, a - 0.75);
  }
  return p;
}

pose falling(int, int f) {
  double ph = 2 * pi * f / 12;
  pose p;
  p.v = front;
  p.neck = {12, 9.6};
  p.hip = {12, 14.8};
  p.head = {12, 6.0};
  for (int i = 0; i < 2; i++) {
    double side = i ? -1 : 1, wave = 0.18 * std::sin(ph + i * pi);
    p.shoulder[i] = p.neck + pt{2.4 * side, 0.6};
    double up = 0.75 + wave;   // arms up and out
    p.elbow[i] = p.shoulder[i] + pt{side * 3.0 * std::sin(up + 0.5), -3.0 * std::cos(up + 0.5)};
    p.hand[i] = p.elbow[i] + pt{side * 3.0 * std::sin(up), -3.0 * std::cos(up)};
    p.hipj[i] = p.hip + pt{1.6 * side, 0.3};
    double kick = 0.3 + 0.15 * std::sin(ph + 1 + i * pi);
    p.knee[i] = p.hipj[i] + pt{side * 4.0 * std::sin(kick), 4.0 * std::cos(kick)};
    p.foot[i] = p.knee[i] + pt{side * 0.4, 3.7};
  }
  return p;
}

pose climbing(int, int f) {
  double ph = 2 * pi * f / 12, s = std::sin(ph), bob = 0.5 * std::fabs(std::cos(ph));
  pose p;
  p.v = back;
  p.neck = {12, 9.6 + bob};
  p.hip = {12, 15.0 + bob};
  p.head = {12, 6.0 + bob};
  for (int i = 0; i < 2; i++) {
    double side = i ? -1 : 1, k = i ? -s : s;   // i 0 is the screen-right side
    p.shoulder[i] = p.neck + pt{2.5 * side, 0.6};
    p.hand[i] = {i ? 4.6 : 19.4, 4.0 + 4.5 * (0.5 + 0.5 * k)};
    p.elbow[i] = pt{(p.shoulder[i].x + p.hand[i].x) / 2 + 1.2 * side, (p.shoulder[i].y + p.hand[i].y) / 2 + 1.5};
    p.hipj[i] = p.hip + pt{1.7 * side, 0.3};
    p.foot[i] = {12 + 4.0 * side, 22.4 - 3.2 * (0.5 - 0.5 * k)};
    p.knee[i] = pt{(p.hipj[i].x + p.foot[i].x) / 2 + 1.3 * side, (p.hipj[i].y + p.foot[i].y) / 2};
  }
  return p;
}

// Writes a rendered figure into a set, mapping roles to colours; flip mirrors it.
template <class F>
void store(int set, int fig, const canvas& cv, bool flip, F colourof) {
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) {
      int r = cv.px[y][flip ? 23 - x : x];
      put(set, fig, x, y, r == none ? 0 : colourof(r));
    }
}

}  // namespace

void drawcharacter(int set, figurekind kind) {
  auto own = [set](int r) { return col(set, rolenames[r]); };
  for (int f = 0; f < 12; f++) {
    canvas run, rope, fall, climb;
    render(run, running(kind, f), kind);
    render(rope, roping(kind, f), kind);
    render(fall, falling(kind, f), kind);
    render(climb, climbing(kind, f), kind);
    store(set, 12 + f, run, true, own);
    store(set, 24 + f, run, false, own);
    store(set, 36 + f, rope, true, own);
    store(set, 48 + f, rope, false, own);
    store(set, 60 + f, fall, false, own);
    store(set, 72 + f, climb, false, own);
  }
}

void drawmarker(int set, int fig, int who) {
  static const char* prefix[4] = {"", "hero_", "enemy_", "hidden_"};
  auto borrowed = [set, who](int r) {
    int i = col(who, rolenames[r]);
    const uint8_t* rgb = &sets[who].pal[3 * i];
    return addcolor(set, prefix[who] + std::string(rolenames[r]), rgb[0], rgb[1], rgb[2]);
  };
  canvas cv;
  render(cv, running(who, 0), who);
  store(set, fig, cv, false, borrowed);
}
