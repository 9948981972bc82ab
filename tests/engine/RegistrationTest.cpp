/*
 * Checks how a control's class is turned into a flag word and two paint callbacks that say how it
 * is rendered. RegisterControl stores rows by class name, RenderFlagsFor builds flag words from
 * modes, FindRegistration picks the row for a class by walking the rows against its ancestors, and
 * AdjustRenderFlags fills in what a flag word leaves open from the messages the class handles. Two
 * tests read the shared list behind TERegControls and rely on its built-in rows and their order,
 * so the test that registers rows uses a list of its own.
 */
#include <gtest/gtest.h>

#include "effects/teRender.h"
#include "vcl/Controls.h"

using namespace vcl;

TEST(RenderRegistry, SixteenRowsNewestFirst) {
  struct Row {
    const char* Name;
    uint32_t Flags;
  } rows[] = {
      {"TControl", 0x0C000041},          {"TWinControl", 0x0C000041},       {"TCustomListBox", 0x0C000021},
      {"TCheckListBox", 0x8C000021},     {"TAnimate", 0x0C000021},          {"TOleControl", 0xCA000080},
      {"TCustomRichEdit", 0x0C000101},   {"TdxInplaceEdit", 0x3CC00000},    {"TCustomdxBarControl", 0x4E000050},
      {"TCustomdxTreeList", 0x4E000050}, {"TcxGridSite", 0x0E000041},       {"TwwDBGrid", 0x0C000041},
      {"TwwCustomMaskEdit", 0x2C000041}, {"TwwCustomRichEdit", 0x0C000108}, {"TWPRichText", 0x0E000001},
      {"TVirtualStringTree", 0x0C000030},
  };
  TTERegControls* reg = TERegControls();
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(reg->Count(), 16);
  for (int i = 0; i < 16; ++i) {
    // The table above is in order of registration while index 0 of the list is the newest row,
    // hence the reversal: i = 0 is compared with TVirtualStringTree and i = 15 with TControl.
    const Row& r = rows[15 - i];
    EXPECT_EQ(reg->Strings(i), r.Name) << i;
    EXPECT_EQ(reg->Registration(i)->Flags, r.Flags) << r.Name;
  }
  TTERegControl* rich = reg->Registration(reg->IndexOf("TCustomRichEdit"));
  EXPECT_EQ(rich->NCProc, nullptr);
  EXPECT_TRUE(rich->ClientProc == &PaintRichEditClient || rich->ClientProc == &PaintRichEditByMessages);
  TTERegControl* framed = reg->Registration(reg->IndexOf("TwwCustomRichEdit"));
  EXPECT_EQ(framed->NCProc, &PaintFramedRichEdit);
  EXPECT_EQ(framed->ClientProc, &PaintFramedRichEdit);
}

TEST(RenderRegistry, FlagWordsOfModes) {
  // The low part of each mode selects one bit on top of 0x0C000000: NC mode 1 gives 0x2 and client
  // mode 1 gives 0x40, so {1, 1} becomes 0x0C000042. Mode 0x80000000 on both sides drops even the
  // base bits, which leaves 0, or 0xC0000000 when both After arguments are set.
  struct Case {
    uint32_t NC, Client;
    bool NCAfter, RedrawAfter;
    uint32_t Flags;
  } cases[] = {
      {1, 1, false, false, 0x0C000042},
      {3, 5, false, false, 0x0C000204},
      {4, 3, false, false, 0x0C000088},
      {0x80000000, 0x80000000, false, false, 0},
      {0x80000000, 0x80000000, true, true, 0xC0000000},
      {6, 0, false, false, 0x0C000000},                          // unknown modes: decided per control
      {2 | 0x08000000, 2, false, false, 0x0C000021},             // accepted, no effect
      {2 | 0x40000000, 1 | 0x40000000, false, false, 0x0F000041},
      {2 | 0x20000000, 1 | 0x20000000, false, false, 0x3C000041},
      {1 | 0x10000000, 1 | 0x10000000, false, false, 0x3CC00042},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RenderFlagsFor(c.NC, c.Client, c.NCAfter, c.RedrawAfter), c.Flags)
        << std::hex << c.NC << " " << c.Client;
}

TEST(RenderRegistry, RegisteringAgainKeepsThePlace) {
  TTERegControls reg;
  reg.RegisterControl("TAlpha", 1, nullptr, nullptr);
  reg.RegisterControl("TBeta", 2, nullptr, nullptr);
  // Names match without regard to case, so this replaces the flags and callbacks of the first row.
  // The row keeps its index and its first spelling, and TBeta stays the newest.
  reg.RegisterControl("talpha", 3, &PaintFramedRichEdit, nullptr);
  ASSERT_EQ(reg.Count(), 2);
  EXPECT_EQ(reg.Strings(0), "TBeta");
  EXPECT_EQ(reg.Strings(1), "TAlpha");
  EXPECT_EQ(reg.Registration(1)->Flags, 3u);
  EXPECT_EQ(reg.Registration(1)->NCProc, &PaintFramedRichEdit);
}

namespace {
// Class chains made up for the lookups, hung below the real TWinControl.
const TClassInfo CustomListBox{"TCustomListBox", TWinControl::StaticClassInfo(), {}};
// The last member lists the messages a class handles itself; a lookup for other messages goes on
// to the parent.
const TClassInfo CheckListBox{"TCheckListBox", &CustomListBox, {}};
const TClassInfo MyCheckList{"TMyCheckList", &CheckListBox, {}};
const TClassInfo SomeForm{"TSomeForm", TWinControl::StaticClassInfo(), {}};
const TClassInfo Unrelated{"TUnrelated", TObject::StaticClassInfo(), {}};
const TClassInfo Printer{"TPrinter", TWinControl::StaticClassInfo(), {WM_PRINT}};
const TClassInfo OwnFrame{"TOwnFrame", TWinControl::StaticClassInfo(), {WM_NCPAINT}};
const TClassInfo OwnFramePrints{"TOwnFramePrints", &OwnFrame, {WM_PRINT}};
// The reverse of the chain above: here the derived class handles WM_NCPAINT and its parent
// WM_PRINT.
const TClassInfo PrintsBelowFrame{"TPrintsBelowFrame", &Printer, {WM_NCPAINT}};
}  // namespace

TEST(RenderRegistry, LookupTakesTheNewestAncestorRow) {
  TTERegControls* reg = TERegControls();
  TTERegControl r(0, nullptr, nullptr);
  // This class descends from TCheckListBox, TCustomListBox and TWinControl, and all three have
  // rows. The newest match wins, so a row for a derived class has to be registered after the rows
  // of its ancestors or it would never be found.
  ASSERT_TRUE(reg->FindRegistration(&MyCheckList, &r));
  EXPECT_EQ(r.Flags, 0x8C000021u);  // TCheckListBox is newer than TCustomListBox
  ASSERT_TRUE(reg->FindRegistration(&SomeForm, &r));
  EXPECT_EQ(r.Flags, 0x0C000041u);
  // A marker value: a failed lookup must leave the caller's record as it was.
  r.Flags = 7;
  EXPECT_FALSE(reg->FindRegistration(&Unrelated, &r));
  EXPECT_EQ(r.Flags, 7u);
  EXPECT_FALSE(reg->FindRegistration(nullptr, &r));
  // A row named TObject would match nothing: the walk stops below it.
  EXPECT_FALSE(ClassInheritsFromName(&Unrelated, "TObject"));
  EXPECT_TRUE(ClassInheritsFromName(&MyCheckList, "tcustomlistbox"));
}

TEST(RenderRegistry, AdjustDecidesOpenMethods) {
  const uint32_t open = 0x0C000000;
  struct Case {
    const char* Name;
    const TClassInfo* Class;
    uint32_t In, Out;
  } cases[] = {
      {"client open, WM_PRINT handled", &Printer, 0x0E000001, 0x0E000021},
      {"client open, no WM_PRINT", &SomeForm, 0x0E000001, 0x0E000041},
      {"frame by TWinControl", &SomeForm, open, open | 0x4 | 0x40},
      {"own frame without WM_PRINT", &OwnFrame, open, open | 0x1 | 0x40000000 | 0x40},
      {"own frame, prints below it", &OwnFramePrints, open, open | 0x1 | 0x20},
      {"prints above the frame class", &PrintsBelowFrame, open, open | 0x1 | 0x40000000 | 0x20},
      {"no frame handler at all", &Unrelated, open, open | 0x1 | 0x40},
      {"decided stays", &SomeForm, 0x0C000041, 0x0C000041},
      {"paint copy counts as decided", &SomeForm, 0x3CC00000, 0x3CC00000},
  };
  // An open client part becomes 0x20 if a class in the chain handles WM_PRINT, otherwise 0x40. An
  // open frame part becomes 0x4 if TWinControl is the one that handles WM_NCPAINT, otherwise 0x1.
  // 0x40000000 is added when a class of its own draws the frame and WM_PRINT is not handled at
  // that class or below it.
  for (const Case& c : cases) EXPECT_EQ(AdjustRenderFlags(c.Class, c.In), c.Out) << c.Name;
  EXPECT_EQ(FindMessageHandlerClass(&OwnFramePrints, WM_NCPAINT), &OwnFrame);
  EXPECT_EQ(FindMessageHandlerClass(&OwnFramePrints, 0), nullptr);
  EXPECT_EQ(FindMessageHandlerClass(&OwnFramePrints, 0xC000), nullptr);
}
