// groxtool's verbs and the helpers they share. Each verb gets the arguments after its name and
// returns the process exit status; a verb prints its own messages.
#ifndef GROX_GROXTOOL_H
#define GROX_GROXTOOL_H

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
int updateverb(int argc, char** argv);

#endif
