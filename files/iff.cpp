// IFF ILBM pictures: the ByteRun1 reader into the shared picture buffer and the writer.
#include "files/files.h"
#include "files/fileslocal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

uint8_t* picloc = nullptr;
std::array<uint8_t, 768> colormap{};
int bmw = 0, bmh = 0, depth = 0;

namespace {

const char* const wantiff = "Picture file must be in IFF format.\n";
const char* const nopicmem = "Could not allocate memory for picture.\n";
const char* const nopicfile = "Cannot open picture file.\n";
const char* const nosize = "Picture has a width or height of 0.\n";
const char* const nomask = "Picture has a mask plane, which is not supported.\n";
const char* const badpack = "Picture compression must be none or ByteRun1.\n";

// Bytes of one plane row of a picture w pixels wide: IFF pads every row to a whole 16-bit word.
constexpr int rowbytes(int w) { return 2 * ((w + 15) / 16); }

constexpr int maxplanes = 8;   // planes kept; more are decoded and dropped
constexpr int maxrow = 128;    // bytes kept of a plane row; the rest is decoded and dropped

// ---- reader input: a 1024-byte buffer; the end of the file (or a read error) reads as -1

int ihand = -1;
std::array<uint8_t, 1024> ibuff{};
int ileft = 0, itake = 0;
bool ieof = false;
uint64_t ipos = 0;   // bytes taken so far, to find the end of a chunk
std::array<std::array<uint8_t, maxrow>, maxplanes> planerows{};

int myci() {
  if (ileft == 0) {
    if (ieof) return -1;
    ssize_t got;
    do got = read(ihand, ibuff.data(), ibuff.size());
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
      ieof = true;
      return -1;
    }
    ileft = int(got);
    itake = 0;
  }
  --ileft;
  ++ipos;
  return ibuff[itake++];
}

int rbs() {
  const int c = myci();
  return c >= 128 ? c - 256 : c;
}

uint32_t readlong() {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | uint32_t(myci() & 0xFF);
  return v;
}

void skip(uint64_t n) {
  while (n > 0 && !ieof) {
    if (ileft == 0) {
      if (myci() < 0) return;
      --n;
      continue;
    }
    const int take = int(std::min<uint64_t>(n, uint64_t(ileft)));
    ileft -= take;
    itake += take;
    ipos += uint64_t(take);
    n -= uint64_t(take);
  }
}

uint64_t ilimit = 0;    // end of the BODY data being decoded
bool bodydone = false;  // the BODY data was used up before the rows were

// Where the file ends the rest of a row reads as 255 (every further byte is -1, and control
// -1 repeats 255); where the BODY data is used up, as 0. True when one of them is reached,
// the kept bytes of dst from at on then filled.
bool rowends(uint8_t* dst, int at, int keep) {
  if (!ieof && ipos < ilimit) return false;
  if (!ieof) bodydone = true;
  for (; at < keep; ++at) dst[at] = ieof ? 0xFF : 0;
  return true;
}

// Decodes one plane row of m bytes, keeping the first keep of them in dst. A run that goes
// past the row's end is taken from the input whole but stored only up to the end.
void unpack(uint8_t* dst, int m, int keep) {
  int at = 0;
  while (at < m) {
    if (rowends(dst, at, keep)) return;
    const int n = rbs();
    if (n >= 0) {
      for (int i = 0; i <= n && ipos < ilimit; ++i) {
        const int c = myci();
        if (at < m) {
          if (at < keep) dst[at] = uint8_t(c);
          ++at;
        }
      }
    } else if (n != -128 && ipos < ilimit) {
      const uint8_t c = uint8_t(myci());
      const int count = std::min(1 - n, m - at);
      for (int i = at; i < std::min(at + count, keep); ++i) dst[i] = c;
      at += count;
    }
  }
}

// One plane row of m bytes stored as they are (compression 0).
void rawrow(uint8_t* dst, int m, int keep) {
  for (int at = 0; at < m; ++at) {
    if (rowends(dst, at, keep)) return;
    const int c = myci();
    if (at < keep) dst[at] = uint8_t(c);
  }
}

// Turns the kept plane rows of picture row y into colour indices (cropped to 320 wide).
void debit(int y, int planes) {
  uint8_t* out = picloc + y * picw;
  const int w = std::min(bmw, picw);
  for (int x = 0; x < w; ++x) {
    const int byte = x >> 3, bit = 7 - (x & 7);
    unsigned idx = 0;
    for (int p = 0; p < planes; ++p) idx |= unsigned((planerows[p][byte] >> bit) & 1) << p;
    out[x] = uint8_t(idx);
  }
}

// Decodes the rows the picture buffer holds from the BODY data that ends at ilimit; rows
// past the buffer are never decoded (the chunk length leads past them), and the work ends
// when the data does, so it is bounded by the file, whatever the header claims.
void readbody(bool packed) {
  const int planes = depth;
  const int bpr = rowbytes(bmw);
  const int keep = std::min(bpr, maxrow);
  const int kept = std::min(planes, maxplanes);
  const int rows = std::min(bmh, pich);
  bodydone = false;
  for (int y = 0; y < rows && !bodydone; ++y) {
    if (!ieof && ipos >= ilimit) break;   // nothing of this row: it stays as it was
    for (int p = 0; p < planes; ++p) {
      uint8_t* dst = p < maxplanes ? planerows[p].data() : nullptr;
      const int k = p < maxplanes ? keep : 0;
      if (packed) unpack(dst, bpr, k);
      else rawrow(dst, bpr, k);
    }
    debit(y, kept);
  }
}

const char* refuse(int fd, const char* why) {
  close(fd);
  ihand = -1;
  return why;
}

const char* decode(int fd) {
  ihand = fd;
  ileft = itake = 0;
  ieof = false;
  ipos = 0;
  std::memset(picloc, 0, picsize);
  const uint32_t form = readlong();
  readlong();
  if (form != fourcc("FORM") || readlong() != fourcc("ILBM")) return refuse(fd, wantiff);
  bmw = bmh = depth = 0;
  int compression = 1;
  bool bodydecoded = false;   // a picture has one body; later BODY chunks are skipped
  for (;;) {
    const uint32_t id = readlong();
    if (id == 0 || id == 0xFFFFFFFFu || ieof) break;
    const uint64_t datalen = readlong();
    const uint64_t len = datalen + (datalen & 1);
    if (id == fourcc("BMHD")) {
      std::array<uint8_t, 20> hd{};
      const uint64_t n = std::min<uint64_t>(len, hd.size());
      const uint64_t at = ipos;
      for (uint64_t i = 0; i < n; ++i) hd[i] = uint8_t(myci());
      const uint64_t got = ipos - at;   // fields past the end of the file read as 255
      skip(len - n);
      bmw = hd[0] << 8 | hd[1];
      bmh = hd[2] << 8 | hd[3];
      depth = hd[8];
      if (bmw == 0 || bmh == 0) return refuse(fd, nosize);
      // masking 1 stores a mask plane after every row's planes; a header cut short before
      // these fields leaves them at what our own files say (no mask, ByteRun1)
      if (got > 9 && hd[9] == 1) return refuse(fd, nomask);
      compression = got > 10 ? hd[10] : 1;
      if (compression > 1) return refuse(fd, badpack);
    } else if (id == fourcc("BODY") && !bodydecoded) {
      if (bmw == 0 || bmh == 0) return refuse(fd, nosize);   // no BMHD before it
      bodydecoded = true;
      const uint64_t start = ipos;
      ilimit = start + datalen;
      readbody(compression == 1);
      // the pad byte of an odd body, or data the rows did not use, lies before the next chunk
      const uint64_t used = ipos - start;
      if (used < len) skip(len - used);
    } else if (id == fourcc("CMAP")) {
      const uint64_t n = std::min<uint64_t>(len, colormap.size());
      for (uint64_t i = 0; i < n; ++i) colormap[i] = uint8_t(myci());
      skip(len - n);
    } else {
      skip(len);
    }
  }
  close(fd);
  ihand = -1;
  return nullptr;
}

std::array<char, 320> oddfile{};   // the message that names a picture that is no file

// The picture's fd; -1 when there is none (or a directory) by that name; -2, with the
// message in oddfile, when something else that is not a regular file stands there.
int openpic(const char* path) {
  const int fd = openregular(path);
  if (fd == openisother) {
    snprintf(oddfile.data(), oddfile.size(), "%s is not a regular file.\n", path);
    return -2;
  }
  return fd < 0 ? -1 : fd;
}

bool havebuffer() {
  if (!picloc) picloc = new (std::nothrow) uint8_t[picsize];
  return picloc != nullptr;
}

// ---- writer: buffered output with length fields filled in when their chunk ends

int wfile = -1;
uint32_t ppos = 0;
bool werr = false;
std::array<uint32_t, 8> stack{};
int sp = 0;
std::array<uint8_t, 4096> wbuf{};
size_t wlen = 0;

void flushout() {
  if (wlen && !werr && writeall(wfile, wbuf.data(), wlen) != 0) werr = true;
  wlen = 0;
}

void putbytes(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (wlen == wbuf.size()) flushout();
    wbuf[wlen++] = p[i];
  }
  ppos += uint32_t(n);
}

void bout(unsigned v) {
  const uint8_t b = uint8_t(v);
  putbytes(&b, 1);
}
void wout(unsigned v) {
  std::array<uint8_t, 2> b;
  put16(b.data(), v);
  putbytes(b.data(), 2);
}
void lout(uint32_t v) {
  std::array<uint8_t, 4> b;
  put32(b.data(), v);
  putbytes(b.data(), 4);
}
void idout(const char (&s)[5]) { lout(fourcc(s)); }

void push() {
  stack[sp++] = ppos;
  lout(0);
}

// The length field holds the chunk's true length; an odd chunk is followed by the pad byte,
// which belongs to no chunk (but to the FORM around it).
void pop() {
  const uint32_t s = stack[--sp];
  const uint32_t len = ppos - s - 4;
  if (ppos & 1) bout(0);
  flushout();
  std::array<uint8_t, 4> b;
  put32(b.data(), len);
  if (!werr && writeall(wfile, b.data(), 4, off_t(s)) != 0) werr = true;
}

// Plane p of one row of w colour indices, pixel 8i in bit 7 of byte i.
void gather(const uint8_t* line, int w, int p, uint8_t* out) {
  for (int i = 0; i < rowbytes(w); ++i) {
    unsigned b = 0;
    for (int k = 0; k < 8; ++k) {
      const int x = 8 * i + k;
      if (x < w) b |= unsigned((line[x] >> p) & 1) << (7 - k);
    }
    out[i] = uint8_t(b);
  }
}

}  // namespace

const char* readiff(const char* path) {
  if (!havebuffer()) return nopicmem;
  const int fd = openpic(path);
  if (fd < 0) return fd == -2 ? oddfile.data() : nopicfile;
  return decode(fd);
}

const char* doiff(const char* name) {
  if (!havebuffer()) return nopicmem;
  pathname p;
  int fd = -1;
  if (joinpath(p.data(), localname.data(), localdirname.data(), name)) fd = openpic(p.data());
  if (fd == -1 && joinpath(p.data(), libname.data(), name)) fd = openpic(p.data());
  if (fd < 0) return fd == -2 ? oddfile.data() : nopicfile;
  return decode(fd);
}

namespace {
// Emits k literal bytes from lit, in pieces of at most 128.
int dpoutlit(const uint8_t* lit, int k, uint8_t* out) {
  int o = 0;
  while (k > 0) {
    const int n = std::min(k, 128);
    out[o++] = uint8_t(n - 1);
    std::memcpy(out + o, lit, size_t(n));
    o += n;
    lit += n;
    k -= n;
  }
  return o;
}
// Emits a repeat run of r copies of c, in pieces of at most 128.
int dpoutrun(uint8_t c, int r, uint8_t* out) {
  int o = 0;
  while (r > 0) {
    const int n = std::min(r, 128);
    if (n == 1) {
      out[o++] = 0;   // a single byte is a literal
    } else {
      out[o++] = uint8_t(257 - n);
    }
    out[o++] = c;
    r -= n;
  }
  return o;
}
}  // namespace

int pack(const uint8_t* in, int n, uint8_t* out) {
  if (n <= 0) return 0;
  int o = 0;
  int litstart = 0, k = 0;   // pending literal bytes in[litstart .. litstart + k)
  uint8_t c = in[0];
  int r = 1;
  for (int i = 1; i < n; ++i) {
    const uint8_t b = in[i];
    if (b == c) {
      ++r;
    } else if ((k > 0 && r <= 2) || (k == 0 && r == 1)) {
      k += r;
      c = b;
      r = 1;
    } else {
      o += dpoutlit(in + litstart, k, out + o);
      o += dpoutrun(c, r, out + o);
      litstart = i;
      k = 0;
      c = b;
      r = 1;
    }
  }
  if (r <= 2) {
    k += r;
    r = 0;
  }
  o += dpoutlit(in + litstart, k, out + o);
  if (r >= 3) o += dpoutrun(c, r, out + o);
  return o;
}

int writeiff(const char* path, int w, int h, void (*row)(uint8_t* dst, int y), const uint8_t* pal) {
  if (!path || !row || !pal || w < 1 || w > 640 || h < 1 || h > 0xFFFF) return 1;
  tempout t;
  if (tempopen(t, path, 0600) != 0) return 1;
  wfile = t.fd;
  ppos = 0;
  sp = 0;
  wlen = 0;
  werr = false;

  idout("FORM");
  push();
  idout("ILBM");

  idout("BMHD");
  push();
  wout(unsigned(w));
  wout(unsigned(h));
  wout(0);
  wout(0);
  bout(8);   // planes
  bout(0);   // no masking
  bout(1);   // ByteRun1
  bout(0);
  wout(0);   // transparent colour
  bout(0);
  bout(0);
  wout(unsigned(w));
  wout(unsigned(h));
  pop();

  idout("CMAP");
  push();
  putbytes(pal, 768);
  pop();

  idout("BODY");
  push();
  std::array<uint8_t, 640> line;
  std::array<uint8_t, 80> plane;
  std::array<uint8_t, 96> packed;
  const int bpr = rowbytes(w);
  for (int y = 0; y < h; ++y) {
    line.fill(0);
    row(line.data(), y);
    for (int p = 0; p < 8; ++p) {
      gather(line.data(), w, p, plane.data());
      putbytes(packed.data(), size_t(pack(plane.data(), bpr, packed.data())));
    }
  }
  pop();
  pop();
  flushout();

  wfile = -1;
  if (werr) {
    tempdrop(t);
    return 1;
  }
  return tempcommit(t) == 0 ? 0 : 1;
}
