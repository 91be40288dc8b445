// Level editor, internal: the parts its files share (numbers, names, undo, the solver's child).
#ifndef GROX_EDITLOCAL_H
#define GROX_EDITLOCAL_H

#include <array>
#include <cstdint>

#include "world/world.h"

constexpr int elowest = 1, ehighest = 256;   // numbers a level can be written as
constexpr int enonumber = -1;                // the kept grid has no number of its own yet

// keys of the editor that more than one of its files reads
constexpr unsigned ekeyu = 0x75, ekeyn = 0x6E, ekeyg = 0x67, ekeyf = 0x66, ekeys = 0x73, ekeyh = 0x68;
constexpr unsigned ekeyprior = 0xFF55, ekeynext = 0xFF56;

// numbers.cpp
int firstfree();                     // lowest number 1..256 that holds no level; 0 none
// What number n holds, for the top line: "free", the level's name, or "a level without a name".
const char* numberstate(int n);
// The stored record of level n (0: the built-in one) is exactly grid g.
bool storedas(int n, const grid& g);
void numberkeys();                   // mode4: Page Up/Down, f (first free), g (typed number)
// The message for a number that cannot be written: which can.
const char* unwritable(int n);

// names.cpp
void enamereset();
void enameload(int n);               // after a load: the name file's name and hint of level n
// After a write of grid g as level n: its name and hint kept under the new checksum; 0 done.
int enamesave(int n, const grid& g);
void namekey();                      // mode4: n opens the name prompt, then the hint prompt

// undo.cpp
void undoreset();
void undopush();                     // the grid as it is now, before a change
void undokeys();                     // mode4: u undoes, Shift-U redoes

// solvechild.cpp
void solvereset();
void solvekeys();                    // mode4: s asks the solver, h watches what it found
// A write of grid g as level n: the record of the game the solver found for it, or 0 bytes.
int solvedfor(const grid& g, uint8_t* rec);

// help.cpp
void helpkey();                      // mode4: F1 shows the keys

// edit.cpp
void eqmsg(const char* text);        // a message shown after the one on the top line now
void eafterprompt();                 // back from a prompt: the editor's screen again
void etest();                        // space: test play of the grid
void eshow();                        // back from test play or a replay: the grid on screen

#endif
