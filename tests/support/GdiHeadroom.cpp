/*
 * Creates small regions until GDI refuses one, counts them, then deletes them all.
 */
#include "GdiHeadroom.h"

#include <windows.h>

#include <vector>

int GdiHeadroom() {
  std::vector<HRGN> rgns;
  rgns.reserve(70000);
  while (HRGN r = CreateRectRgn(0, 0, 1, 1)) rgns.push_back(r);
  for (HRGN r : rgns) DeleteObject(r);
  return static_cast<int>(rgns.size());
}
