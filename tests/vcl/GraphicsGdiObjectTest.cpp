// The GDI object owner: one deletion, on every path, and none after the
// object was handed on.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <utility>

#include "vcl/GdiObject.h"

using vcl::TGdiObject;

namespace {

bool Alive(HGDIOBJ H) { return GetObjectType(H) != 0; }

}  // namespace

TEST(GdiObject, DeletesOnceOnEveryPathAndNotWhatItHandedOn) {
  HRGN scoped = CreateRectRgn(0, 0, 4, 4);
  { TGdiObject<HRGN> r(scoped); }
  EXPECT_FALSE(Alive(scoped)) << "left when its owner went";

  HRGN thrown = CreateRectRgn(0, 0, 4, 4);
  try {
    TGdiObject<HRGN> r(thrown);
    throw std::runtime_error("out");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(Alive(thrown)) << "left on the way out of an exception";

  HRGN moved = CreateRectRgn(0, 0, 4, 4);
  TGdiObject<HRGN> to;
  {
    TGdiObject<HRGN> from(moved);
    to = std::move(from);
    EXPECT_FALSE(from);
  }
  EXPECT_TRUE(Alive(moved)) << "deleted by the owner it moved away from";
  EXPECT_EQ(to.Get(), moved);

  HRGN replaced = to.Get(), next = CreateRectRgn(0, 0, 2, 2);
  to.Reset(next);
  EXPECT_FALSE(Alive(replaced));
  to.Reset(next);  // the object it holds: kept
  EXPECT_TRUE(Alive(next));

  HRGN released = to.Release();
  EXPECT_FALSE(to);
  to.Reset();
  EXPECT_TRUE(Alive(released)) << "deleted after it was handed on";
  DeleteObject(released);
}
