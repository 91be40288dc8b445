// groxtool's verbs and the helpers they share. Each verb gets the arguments after its name and
// returns the process exit status; a verb prints its own messages.
#ifndef GROX_GROXTOOL_H
#define GROX_GROXTOOL_H

#include <cstdint>
#include <vector>

#include "core/grox.h"

struct verb {
  const char* name;
  const char* usage;                 // arguments, for the help text
  int (*run)(int argc, char** argv);
};

// exit status for bad usage and for files or records that cannot be used
constexpr int exitusage = 2;
constexpr int exitfail = 3;

// Parses a decimal level number 0..9999 (digits only); -1 when the text is not one.
int parselevel(const char* text);
// Points the resource file at path, or at the user's levels.gxl when path is null;
// 0 with a message on standard error when the file cannot be read.
int useresourcefile(const char* path);
// Level n into levelbuff: from the resource file at path (as useresourcefile takes it) or,
// for level 0, the built-in one without any file; 0 with a message on standard error, naming
// the verb, when the file cannot be read or holds no level n.
int uselevel(const char* verbname, const char* path, int n);
// After a verb has read what it could: 0 when the resource file is whole, else exitfail with a
// message on standard error, naming the verb, that says it is damaged or cut short.
int reportdamage(const char* verbname);

// After a write of an output file failed (errno says why): the message on standard error,
// naming the verb and the file, and exitfail.
int cannotwrite(const char* verbname, const char* path);

// The arguments the level verbs share: positional words, --levels FILE and --force.
struct args {
  std::vector<const char*> words;
  const char* levels = nullptr;
  bool force = false;
};
// Splits the arguments of verb name (usage use) and wants want words; false after a message.
bool parseargs(const char* name, const char* use, int argc, char** argv, size_t want, args& a);
// Level number lowest..256 from text, with a message naming the verb when it is not one; -1 then.
int levelarg(const char* verbname, const char* text, int lowest = 1);
bool haslevel(int n);                 // the resource file holds level n
// Level n's name line while its record is unchanged: true and e filled.
bool nameof(int n, levelname& e);

int replayverb(int argc, char** argv);
int listverb(int argc, char** argv);
int showverb(int argc, char** argv);
int exportverb(int argc, char** argv);
int importverb(int argc, char** argv);
int verifyverb(int argc, char** argv);
int renderverb(int argc, char** argv);
int compileverb(int argc, char** argv);
int figureverb(int argc, char** argv);
int statsverb(int argc, char** argv);
int generateverb(int argc, char** argv);
int moveverb(int argc, char** argv);
int deleteverb(int argc, char** argv);
int solveverb(int argc, char** argv);
int updateverb(int argc, char** argv);

#endif
