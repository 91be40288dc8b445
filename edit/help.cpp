// Level editor: F1 shows every key of the editor on a screen of its own until a key is pressed.
#include "core/grox.h"
#include "edit/edit.h"
#include "edit/editlocal.h"
#include "x/x.h"

namespace {

// One text line an entry, drawn 16 pixels apart from y 48, so the last of the 24 stands at 416. A
// size above the number of strings would leave null pointers for helpkey to draw.
constexpr std::array<const char*, 24> helplines = {
    "LEVEL EDITOR KEYS",
    "",
    "button 1       paint with the chosen tile",
    "button 3       erase",
    "` 1-9 0 -      choose a tile (or click the palette)",
    "alt-f          fill the level with the chosen tile",
    "u / shift-u    undo / redo strokes, fills and loads",
    "",
    "left / right   level number one down / up",
    "page up/down   level number ten down / up",
    "g              type a level number",
    "f              first free level number",
    "l / alt-l      load the level (alt: over unsaved work)",
    "kp+ / kp-      next / previous level, loaded",
    "w / alt-w      write the level (alt: over a level)",
    "n              name and hint of the level",
    "",
    "space          test play (k restarts, esc returns)",
    "s              the solver looks for a winning game",
    "h              watch the game the solver found",
    "esc            back to the demo",
    "",
    "",
    "ANY KEY RETURNS",
};

// The frame's handler while the keys are shown; Alt-X does not count as the key that returns.
// eafterprompt repaints from levelbuff, which the help screen leaves alone.
void ehelpmode() {
  if (!anydown() || altxdown()) return;
  mode = mode4;
  eafterprompt();
}

}  // namespace

void helpkey() {
  if (!checkdown(ksf1)) return;
  clear();
  for (size_t i = 0; i < helplines.size(); i++) writestring(helplines[i], 96, 48 + 16 * int(i));
  copyup();
  // Outside mode4 editprocess returns at once, so no stroke or top line lands on this screen.
  mode = ehelpmode;
}
