// Level editor: the name and hint the grid carries, from the name file on a load and back
// into it, under the new checksum, on a write.
#include <cstdio>
#include <cstring>

#include "core/grox.h"
#include "edit/edit.h"
#include "edit/editlocal.h"
#include "x/x.h"

namespace {

// the prompts edit copies, so Escape leaves the grid's own as they were
std::array<char, 49> name{};
std::array<char, 161> hint{};
std::array<char, 49> typedname{};
std::array<char, 161> typedhint{};

void hintdone() {
  eafterprompt();
  if (std::memcmp(hint.data(), typedhint.data(), hint.size()) == 0 && std::strcmp(name.data(), typedname.data()) == 0)
    return;
  std::snprintf(name.data(), name.size(), "%s", typedname.data());
  std::snprintf(hint.data(), hint.size(), "%s", typedhint.data());
  eunsaved = 1;   // written with the level by the next w
  centermsg(name[0] ? "name kept for the next write" : "the level has no name now");
}

void namedone() {
  typedhint = {};
  std::snprintf(typedhint.data(), typedhint.size(), "%s", hint.data());
  query(typedhint.data(), int(typedhint.size()) - 1, "hint:", hintdone);
}

}  // namespace

void enamereset() {
  name.fill(0);
  hint.fill(0);
  typedname.fill(0);
  typedhint.fill(0);
}

void enameload(int n) {
  name.fill(0);
  hint.fill(0);
  std::array<uint8_t, levelrecsize> rec{};
  packlevel(levelbuff, rec.data());
  levelname e;
  if (n >= elowest && getlevelname(n, levelsum(rec.data()), e)) {
    std::snprintf(name.data(), name.size(), "%s", e.name.data());
    std::snprintf(hint.data(), hint.size(), "%s", e.hint.data());
  }
}

int enamesave(int n, const grid& g) {
  if (!name[0] && !hint[0]) return 0;   // nothing to keep; a stale line shows for no level
  std::array<uint8_t, levelrecsize> rec{};
  packlevel(g, rec.data());
  levelname e;
  setlevelname(e, n, levelsum(rec.data()), name.data(), hint.data());
  return putlevelname(e);
}

void namekey() {
  if (!checkdown(ekeyn)) return;
  typedname = name;
  // Escape keeps what the prompt showed; the hint's prompt follows either way
  query(typedname.data(), int(typedname.size()) - 1, "level name:", namedone);
}
