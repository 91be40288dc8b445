// Data files: IFF ILBM pictures, the resource file, the directories and rc file, picture sets.
// Every file is read and written byte by byte in its stated byte order; runs without a display.
#ifndef GROX_FILES_H
#define GROX_FILES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// ---- picture sets ---------------------------------------------------------------

constexpr int picw = 320, pich = 200, picsize = picw * pich;

struct gfxset {
  std::array<uint8_t, 768> pal;     // RGB per colour index
  std::array<uint8_t, 256> slots;   // shared colour slot per index used
  uint8_t* pixels;                  // 320x200 indices, allocated once
};
extern std::array<gfxset, 4> gfxsets;   // 0 background, 1 hero, 2 enemy, 3 hidden enemy
// The bit of each set whose pixels or palette differ from what was last loaded into it or
// saved from it (the graphics editor's work that a quit would lose); 0 when none does.
int unsavedsets();

// ---- IFF ILBM -------------------------------------------------------------------

extern uint8_t* picloc;                  // 64000-byte picture buffer of the reader
extern std::array<uint8_t, 768> colormap;
extern int bmw, bmh, depth;

// Reads a picture (bare name, local directory first, then the library) into picloc/colormap.
// Returns null on success, else one of the reader's messages. Pictures larger than 320x200
// are cropped to their top-left corner; rows land at 320-pixel strides; damaged data never
// writes past the buffers, and the end of the file (or a read error) reads as bytes 255.
const char* doiff(const char* name);
// Reads a picture from an exact path (the same decoder; used by doiff and the tools).
const char* readiff(const char* path);
// Writes an 8-plane ByteRun1 ILBM (0600); row(dst, y) supplies row y, w up to 640. 0 ok,
// 1 not written. The file appears only once complete (a failed write leaves any old file).
int writeiff(const char* path, int w, int h, void (*row)(uint8_t* dst, int y), const uint8_t* pal);
// ByteRun1 encode one row of n bytes into out (room for n + n/128 + 1); returns bytes written.
int pack(const uint8_t* in, int n, uint8_t* out);
// Writes a PNG of w x h pixels, chans 3 (RGB) or 4 (RGBA), 8 bits each; row(dst, y, ctx)
// supplies row y. Written as outopen takes path: a regular or missing one is created as a
// temporary with the given mode (the umask applies) and renamed over path only when complete,
// anything else written in place. 0 written, 1 not (errno says why; a replaced file stays).
int writepng(const char* path, int w, int h, int chans, void (*row)(uint8_t* dst, int y, void* ctx),
             void* ctx, unsigned mode);
// Graphics editor, Shift-S: writes set 0..3 to the local directory under its file name.
// 0 saved, 1 not (another set, or the old file, if any, stays as it was).
int savegfx(int set);
// A screen capture of the capw x caph frame, RGB per pixel, rows top down: written with a
// palette of its distinct colours (nearest match past 256) to CAP%03d.lbm of the working
// directory, and exactly as given to CAP%03d.png beside it: the first number whose two names
// are both free, each created exclusively.
constexpr int capw = 640, caph = 480;
void writecapture(const uint8_t* rgb);

// ---- resource file --------------------------------------------------------------

// The resource file "levels.gxl" of the local directory (resourcename). Resource 2n-2 is
// level n, 2n-1 its movie. Both are called when a level is loaded, saved or finished.
constexpr int maxresources = 512;
// Reads up to max bytes of resource n into dst: bytes read; 0 absent or empty; -1 the file
// cannot be opened; -2 it is shorter than its head; -3 not a resource file (bad magic or
// more than 512 entries).
int getresource(int n, uint8_t* dst, int max);
// As getresource, from the resource file open at fd (another library, or one read under its lock).
int readresource(int fd, int n, uint8_t* dst, int max);
// Whether the whole resource file reads: 0, or -1 to -4 as getresource and putresources, -7
// its directory does not fit its data (a file cut short or damaged). Reads only.
int checkresources();
// Replaces resource n with len bytes (0 deletes it): putresources with one change.
int putresource(int n, const uint8_t* data, int len);
// One change of a resource file: resource n gets len bytes of data (len 0 deletes it).
struct resedit {
  int n;
  const uint8_t* data;
  int len;
};
// Applies count changes (each number at most once) in one replace of the file, so that either
// all of them land or none does: the level editor and groxtool write a level and delete its
// stale movie together. Under the file's advisory lock, held from reading the old file to the
// new one's rename, so writers in other processes wait and none loses another's change; the
// old file is checked first and a damaged one is never written. The new file is built beside
// the one a link points to, and the link stays. Changed resources go to the file's end, in
// the order given; the others keep their order. 0 done, and on any failure the old file is
// exactly as it was: -5 a number outside 0..511 (or given twice, or a negative len); -1 the
// file cannot be opened (or is not a regular file); -4 it cannot be read; -2 its head or
// directory is short; -3 not a resource file; -7 damaged: an entry lies outside the file,
// inside the directory or over another; -8 another program held the lock for lockwait ms;
// -6 the new file cannot be created or written.
int putresources(const resedit* edits, int count);
// As putresources, for a writer that already holds the lock l of resourcename (lockopen), to
// decide its changes from what it read under it; the lock stays held.
struct filelock;
int putresourcesheld(const filelock& l, const resedit* edits, int count);
// What a negative answer of putresources means, for a message after the file's name; the
// damaged file's text says how to recover.
const char* resourcefault(int code);
// What a damaged library is and how to recover from it, as every message about one says.
constexpr const char* damagedlibrary = "the library is damaged: its directory does not fit its data";
constexpr const char* recoverlibrary =
    "To recover, move it away: the game's next start sets up a fresh copy of the system library";
// Writes value big-endian (4 bytes) at fd's position: 0, or -1 on failure.
int rlout(int fd, uint32_t value);

// ---- replacing files -----------------------------------------------------------

// A new file written beside its target that takes the target's name only when complete, so
// readers see the old file or the new. When the target is a symbolic link of our own, the
// file it points to is replaced, in that file's directory, and the link stays (a link owned by
// another user is itself replaced, never followed). The temporary is created
// exclusively (never through a link planted at its name), named target.PID-N.tmp. From its
// creation to its commit or drop, SIGTERM, SIGINT and SIGHUP wait: they take effect once the
// replace is done or abandoned, so none leaves a half-written file behind.
struct tempout {
  int fd = -1;
  std::array<char, 4200> name{};     // the temporary; "" when there is none
  std::array<char, 4200> target{};   // the file it replaces (links followed)
};
// 0 and t.fd open for writing, or -1 (nothing created). mode as for open (umask applies).
int tempopen(tempout& t, const char* target, mode_t mode);
// fsync, close and rename over the target; 0 done; on failure the temporary is removed and
// the target is untouched (-1). A temporary already closed (t.fd -1) is renamed as it is.
int tempcommit(tempout& t);
// As tempcommit, but the temporary takes the target's name only while nothing has it (a hard
// link, never a replace), so a first copy never overwrites one another writer made meanwhile:
// 0 placed; 1 the target was there already; -1 failed. The temporary is gone after each.
int tempplace(tempout& t);
// Closes and removes the temporary.
void tempdrop(tempout& t);
// The ending signal that arrived while a replace is under way (0 none): a long job that
// builds a file in a temporary stops at it and drops the temporary.
int writesignal();
// The file path names after following our own links at its last part (out of 4200 bytes):
// 0, or -1 when the name would be too long or the links loop.
int linktarget(const char* path, std::array<char, 4200>& out);

// A file a user names for a tool to write: a regular file, or none yet, is replaced whole as
// tempopen does; anything else there (a device, a FIFO, /dev/stdout on a pipe) is opened and
// written in place, never replaced, so a device node stays a device.
struct outfile {
  int fd = -1;     // where the bytes go
  tempout t;       // the replace; t.name "" when the target is written in place
};
// Whether outopen would write path in place: something is there that is no regular file.
bool outinplace(const char* path);
// 0 and o.fd open for writing; -1 (errno says why) and nothing made. mode as for tempopen.
int outopen(outfile& o, const char* path, mode_t mode);
// Ends the write: a replace is synced and renamed into place, a file written in place closed;
// 0 every byte is out, -1 (errno says why) and a replaced file is as it was.
int outclose(outfile& o);
// Abandons the write: the temporary is removed (bytes written in place stay written).
void outdrop(outfile& o);

// The advisory lock (flock) of a file that is read, changed and replaced by more than one
// process, such as "levels.gxl" and the level-name file: take it, read the file through l.fd
// (it is the current file, read afresh under the lock), write the new one with tempopen or
// writewhole, and only then let it go. Readers need no lock, the replace being atomic.
struct filelock {
  int fd = -1;
};
extern int lockwait;   // milliseconds a writer waits for the lock (5000; tests lower it)
// 0 locked; -1 the file cannot be opened (errno ENOENT when missing) or is not a regular
// file; -8 the lock was not had within lockwait ms.
int lockopen(filelock& l, const char* path);
// As lockopen, but gives up at once (-8) when another holds the lock: a writer that must not
// stop the frame tries again in the next one.
int locktry(filelock& l, const char* path);
void lockclose(filelock& l);
// Start-up: removes the temporaries (path.PID-N.tmp, exactly) of writers of path that ended
// without finishing, beside the file a link at path points to; only when nobody holds the
// file's lock, and never one of a process still running. Answers how many went.
int cleantemps(const char* path);

// ---- directories and rc file ----------------------------------------------------

using pathname = std::array<char, 256>;
extern pathname libname, localname, localdirname, rcname, resourcename;
extern pathname gfxname0, gfxname1, gfxname2, gfxname3;
extern std::array<char*, 4> gfxnames;
// The keysyms of the six movements the rc file sets, indexed by the action less one: up,
// down, left, right, dig left, dig right.
extern std::array<int, 6> movekeys;
// The rc file's zoom= value as written ("" without the line): the start-up reads it as the
// command line's --zoom, which comes first.
extern pathname zoomname;
// The game speed as the rc file names it, "slowest" to "fastest" ("" without the line: normal);
// core reads the step from it and writes it back when the player changes the speed.
extern pathname gamespeed;

// The files the game keeps in the local directory, and reads, follows and replaces there.
constexpr std::array<const char*, 8> localfiles = {"levels.gxl",      "levels.names",     "groxrc",
                                                   "player.nam",      "levels.origin",    "levels.gxl.old",
                                                   "levels.names.old", "progress"};
// The local directory dir and the localfiles in it must be the user's own: owned by the
// effective user and writable by neither group nor others (a link of our own is judged by the
// file it leads to; one of another user's is refused). Null when they are, or are not there
// yet; else what is wrong and how to mend it. finddata and groxtool do not go on without it.
const char* untrusted(const char* dir);

// Start-up, before the window opens: fills the paths and, on a first start, creates ~/.groxer
// (0700), copies the library's "levels.gxl" into it (0600) and writes "groxrc" with the
// defaults, printing one message for each. A "levels.gxl.bak" left alone by a crash is moved
// back, and temporaries that ended writers left beside the local files are removed
// (cleantemps). Ends the process with status 1 (after a message on standard output) when HOME
// is unset or empty, the directory cannot be made or is not the user's own (untrusted), the
// levels cannot be copied, the rc file
// cannot be written, or a path of a file kept there would be longer than 255 characters
// (checked before anything is made). A "levels.gxl" or "groxrc" that is there but is no
// regular file is named in a message and left alone; it is never opened in a way that waits.
// The library directory is $GROXER_LIB when set and not empty; else the build's data
// directory when the program runs from inside the build tree; else the installed one.
void finddata();
// finddata's first step alone: fills libname by that rule (a name too long ends the process).
void findlib();
// True when this program was started from inside the build tree (GROXER_BUILD_LIB's tree).
bool inbuildtree();
// Start-up, after the window: applies the key=value lines of the rc file (letters lowered,
// CRs ignored, keys of at most 15 letters, values cut at 255, a last line without newline
// dropped). Settings without a line keep their values; a missing file changes nothing. A
// picture name with a "/" or a leading "." is refused, with a message on standard output
// naming the rc line, and that set's default name is used.
void getconfig();
// After getconfig: removes the temporaries that ended writers left beside the local copies of
// the four pictures (the graphics editor's saves), as finddata does for the other local files.
void cleanpicturetemps();
void makercname(char* dst);          // dst of 256 bytes; "" when the path does not fit
// Writes the rc file from the current settings (complete or not at all): 1 written, 0 not.
// A setting whose text is empty (zoom= without a line) is left out.
int makercfile(const char* path);
void setint(const char* value, void* dst);     // hexadecimal; text without digits changes nothing
void setstring(const char* value, void* dst);  // into a 256-byte string, cut at 255
// Copies a file, the copy appearing only when complete (0600): 0, -1 source cannot be
// opened, -2 destination cannot be created, -3 the copy fell short.
int dupfile(const char* src, const char* dst);
void remslash(char* path);           // removes every trailing "/"
// Loads set 0..3 from the picture named by gfxnames (local directory first): null, or a
// message ("name:reader's message"; a name that is no bare file name is not read); on
// failure the set stays as it was.
const char* getgfx(int set);
// The background sets the library carries, in the order F7 steps through them; the last is
// the high-contrast look, which has an enemy set of its own.
extern const std::array<const char*, 4> backgroundsets;
constexpr const char* contrastenemy = "contrastguy.lbm";
// Loads the background set after gfxname0 in that order (after a set of the user's own: the
// first), skipping any that cannot be loaded, and names it in gfxname0: 1 when another set
// was loaded, 0 when none could be (set 0 and its name stay as they were). The enemy follows:
// the high-contrast background loads its own enemy set into set 2 (gfxname2), and the next
// background after it puts back the default enemy when that one is still in use; any other
// enemy the rc file names stays.
int nextbackground();
// Opens a file for reading without ever waiting on it (a FIFO or a device in its place would
// hang an ordinary open): the fd, in blocking mode, when it is a regular file; openmissing
// when it cannot be opened (errno tells why); openisdir when it is a directory; openisother for
// any other kind of file. Every reader of the game's own files opens them through this.
constexpr int openmissing = -1, openisdir = -2, openisother = -3;
int openregular(const char* path);
// The words for a message about a file openregular refused: "is a directory",
// "is not a regular file", or the system's reason it cannot be opened.
const char* openproblem(int result);
// Joins parts with "/" into dst (256 bytes); 0 (and dst "") when the result would not fit.
int joinpath(char* dst, const char* a, const char* b, const char* c = nullptr);
// Writes a whole file beside path and renames it into place: 0 done; -1 failed, and then
// any old file at path is as it was. The file gets exactly the given mode.
int writewhole(const char* path, const uint8_t* data, int len, unsigned mode);
// ---- level names --------------------------------------------------------------------

// "levels.names" beside a resource file: a line a level, with its number, the checksum of its
// 180-byte record, its name and its hint. The game reads the one beside resourcename, or the
// library's when that directory has none.
struct levelname {
  int level = 0;
  uint32_t sum = 0;
  std::array<char, 49> name{};     // at most 48 characters kept
  std::array<char, 161> hint{};    // at most 160
};
uint32_t levelsum(const uint8_t* rec180);   // CRC-32 of a level record
// CRC-32 of n bytes, going on from the CRC of the bytes before them (0: none before)
uint32_t crc32of(const uint8_t* data, size_t n, uint32_t before = 0);
// The name file's path beside a resource file's path, into 256 bytes; 0 when it does not fit.
int namesbeside(char* dst, const char* resourcepath);
// Fills e; tabs, line ends and other control bytes of name and hint become spaces.
void setlevelname(levelname& e, int level, uint32_t sum, const char* name, const char* hint);
// e as one line of the file, with its newline: the length, or -1 when it does not fit.
int formatlevelname(const levelname& e, char* dst, int size);
// Level n's name and hint when its line is there and its checksum is sum: 1, else 0.
int getlevelname(int n, uint32_t sum, levelname& out);
// Calls take for every line of the name file at path (cut at 512 bytes, without its line end)
// with e the line read as a level's line, or null for a line of another kind: 0, or -1 (errno
// says why) when the file cannot be opened.
int readnamelines(const char* path, void (*take)(void* ctx, const char* line, int len, const levelname* e),
                  void* ctx);
// Makes the name file beside resourcename a copy of the library's (empty when the library has
// none), only while there is none yet: it is written whole beside and linked into place, never
// over a file another writer made meanwhile. 0 there now; -1 (errno says why) nothing made.
int seedlevelnames();
// Replaces (or adds, in level order) the line of e.level in the name file beside resourcename
// through writewhole under the file's lock, starting from the library's when there is none yet
// (seedlevelnames, so that concurrent first writers take one lock): 0, or -1 and the old file
// as it was.
int putlevelname(const levelname& e);

// A set of levels: the lines "set", first level, last level, title, introduction (split by
// tabs) of the name file, which readers of names alone skip. A level belongs to the first set
// whose range holds its number; the sets' lines stay in place when a name line is replaced.
constexpr int maxsets = 32;
struct setrecord {
  int first = 0, last = 0;
  std::array<char, 33> title{};    // at most 32 characters kept
  std::array<char, 161> intro{};   // at most 160
};
// Fills s; control bytes of title and intro become spaces.
void setlevelset(setrecord& s, int first, int last, const char* title, const char* intro);
// s as one line of the name file, with its newline: the length, or -1 when it does not fit.
int formatlevelset(const setrecord& s, char* dst, int size);
// The sets of the name file beside resourcename, in its order; when it holds none (a copy made
// before there were sets), the library's, and then *fromlibrary (when given) is 1: those hold
// only the levels that are still the library's own (inlibrary). Answers how many (at most
// maxsets).
int getlevelsets(std::array<setrecord, maxsets>& out, int* fromlibrary = nullptr);
// Whether the library's name file has a line for level n with the checksum sum.
int inlibrary(int n, uint32_t sum);

// ---- the player's progress ----------------------------------------------------------

// "progress" beside the resource file: the levels each player has won. Its first line is
// "groxer progress 1"; then a line for each level a player has won, six fields split by tabs:
// the player's name (bytes outside '!'..'~', and '%', written %XX), the level number, the
// checksum of its 180-byte record (eight hexadecimal digits), the player's best score, the
// fewest ticks he took, and the date (YYYY-MM-DD) of the latest better result. A level changed
// since (another checksum) counts as not won.
constexpr int progresslevels = maxresources / 2 + 1;   // levels 0 (built in) to 256
struct wonlevel {
  uint8_t won = 0;
  uint32_t sum = 0;
  int32_t score = 0;
  int32_t ticks = 0;
  std::array<char, 11> date{};
};
// The records of the player readprogress named, by level.
extern std::array<wonlevel, progresslevels> wonlevels;
// Start-up and each new player name: reads the records of player (at most 16 bytes) afresh.
// 0 read, or no file yet; 1 the file is damaged or no progress file: it is renamed to
// "progress.damaged" (when that fails, left alone and never written over), a message on
// standard output says so, and the player starts with no level won. Never touches the library.
int readprogress(const char* player);
// Whether the player has won level with the record whose checksum is sum.
int haswon(int level, uint32_t sum);
// A win of the player: level (0..256) with checksum sum, its score and ticks. Kept in wonlevels
// and written into the file under its lock, the other players' lines and this player's other
// levels kept; the best score and the fewest ticks are kept. 0 written; -1 not (wonlevels holds
// the win until the program ends).
int notewin(int level, uint32_t sum, int32_t score, int32_t ticks);
// Tests: no player, no records.
void progressreset();

// ---- bringing the levels up to date ------------------------------------------------

// Brings the levels at resourcename, and the name file beside them, up to date with the
// library's (libname) when it is not the library they came from, as "levels.origin" beside
// them records (or, before there is one, the checksums of the name file beside them). Under
// the locks of both files: a level the library gave and the player never changed takes its
// new version with its stored game (a level that is the same keeps the player's best, even
// where its number changed); a level the player changed or made is never replaced; new
// library levels are added, and where one is numbered as the player's own level, that level
// moves, with its game and its name, to the first free number after the library. The old
// files stay beside as "levels.gxl.old" and "levels.names.old". line gets one line without a
// newline: what was done (1), why nothing was to be done (0), or why nothing could be (-1,
// and nothing changed).
int updatelevels(std::array<char, 1024>& line);

// ---- movie records ----------------------------------------------------------------

// The head of a movie record: the best score as 4 bytes least significant first, the name
// of its player in 16 bytes, the start value of randcount in 1; the runs follow it.
constexpr int moviehead = 21;
struct moviehdr {
  int32_t score = 0;
  std::array<char, 16> name{};   // zero-filled; all 16 may be used
  uint8_t start = 0;
};
static_assert(sizeof(int32_t) + sizeof(moviehdr::name) + 1 == moviehead, "the head is 21 bytes");
// The head of the n bytes of a record at p: bytes past n read as 0, so a record too short to
// hold its start value starts from 0. True when all moviehead bytes were there.
bool readmoviehdr(const uint8_t* p, int n, moviehdr& h);
// Writes h as the moviehead bytes at p.
void writemoviehdr(const moviehdr& h, uint8_t* p);

// ---- the best game of a level ------------------------------------------------------

// A game that passed a level, to be kept as that level's best game: the level's record as the
// game began, and the movie record of the game (resource 2n-1), its head filled in.
constexpr int levelbytes = 180;
struct bestgame {
  int level = 0;                          // 1 to 256
  std::array<uint8_t, levelbytes> rec{};  // the level's 180 bytes that were played
  const uint8_t* movie = nullptr;         // len bytes, which must stay while the write is open
  int len = 0;
  long since = -1;                        // monotonic ms of the first try; -1 none yet
  int error = 0;                          // errno of a write that failed (-6)
};
// What putbest came to: stored; a game at least as good is stored already; the level is no
// longer the one played; the lock is held by another, try again in the next frame.
constexpr int beststored = 0, bestbeaten = 1, bestchanged = 2, bestwaiting = 3;
// The tally, once a frame until it answers other than bestwaiting: one try at the library's
// lock, never waiting for it. Under the lock the level's record and the head of its stored
// movie are read afresh; the movie is stored only when the record is still g.rec and its score
// (bytes 0 to 3) beats the stored one (none stored: any). bestwaiting while the lock is held
// and lockwait ms have not passed since the first try, then -8; on any failure (as
// putresources: -1 to -7) the library is as it was.
int putbest(bestgame& g);

// Tests: sets the rc keys and picture names to their defaults, forgets the paths, and clears
// the reader's palette and the sets' palettes and slots (their pixel buffers stay).
void filesreset();

#endif
