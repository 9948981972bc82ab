// The dialog on a real window: its layout, the preselected slide and the
// ways it closes.
#include <gtest/gtest.h>

#include <set>

#include "player/GoToSlide.h"
#include "player/SlidePrep.h"
#include "tests/goto/GoToTestUtil.h"

using namespace vcl;

namespace {

// Shows the dialog for the show with Selected preselected, runs Act once the
// cells are drawn and answers the modal result; a dialog that is still open
// after 10 s is cancelled and fails the test.
struct TDialogRun {
  // The show and the index go in before ShowModal, since the dialog takes its cell sizes from the
  // show only when it is shown.
  TDialogRun(TSlideShow* Show, int Selected) : Form(new TGoToSlideForm(Application)) {
    Form->FSlideShow = Show;
    Form->FSelectedIndex = Selected;
    // The dialog's own handler is kept and called after the cell is noted, so the real drawing
    // code still runs.
    auto draw = Form->ImageListBox->OnDrawItem;
    Form->ImageListBox->OnDrawItem = [this, draw](TWinControl* c, int i, const TRect& r, TOwnerDrawState s) {
      Drawn.push_back({i, r});
      draw(c, i, r, s);
    };
  }
  TModalResult Run(std::function<void()> Act) {
    // Act runs inside ShowModal's message loop and must make the dialog close, or the 10 s entry
    // does it and the test fails.
    Script.At(50, [this, Act] { Wait(Act); });
    Script.At(10000, [this] {
      TimedOut = true;
      Form->ModalResult = mrCancel;
    });
    TModalResult r = Form->ShowModal();
    EXPECT_FALSE(TimedOut) << "the dialog did not close";
    return r;
  }
  void Wait(std::function<void()> Act) {
    // Tries again every 50 ms until a cell has been drawn. If none ever is, the time-out ends the
    // run without calling Act.
    if (Drawn.empty()) Script.At(50, [this, Act] { Wait(Act); });
    else Act();
  }
  // A key as the user types it: to the window with the focus.
  static void Key(WPARAM Vk) {
    // Posted rather than sent, so that keys pass through the modal loop in the order given. Both
    // messages go to the window focused at the time of posting, and 0xC0000001 marks a key that
    // was down and is being released.
    PostMessageA(GetFocus(), WM_KEYDOWN, Vk, 1);
    PostMessageA(GetFocus(), WM_KEYUP, Vk, 0xC0000001);
  }
  struct Cell {
    int Index;
    TRect Rect;
  };
  std::unique_ptr<TGoToSlideForm> Form;
  std::vector<Cell> Drawn;
  // Declared after Form and Drawn, and so destroyed before the objects its callbacks use.
  TModalScript Script;
  bool TimedOut = false;
};

}  // namespace

TEST(GoToSlideForm, CellsAreSizedByTheShowsThumbnailSize) {
  const int h = CellTextHeight();
  // Size 0 leaves cells with text and margins only. The column counts expected below are 580 / 76
  // = 7, 580 / 116 = 5 and 580 / 16 = 36.
  for (int size : {60, 100, 0}) {
    SCOPED_TRACE(size);
    TPickShow p(size);
    for (int i = 0; i < 12; ++i) p.Add("c:\\pics\\picture number " + IntToStr(i) + ".jpg", clRed);
    TDialogRun d(&p.Show, 0);
    TGoToSlideForm* f = d.Form.get();
    // Until it is shown the form has its default of 60 + 16, whatever the show's size is.
    EXPECT_EQ(f->FColumnWidth, 76) << "before it is shown";
    EXPECT_EQ(f->FThumbSize, 60);
    d.Run([&] {
      EXPECT_EQ(f->Caption(), "Go To Slide...");
      EXPECT_EQ(f->ClientWidth(), 592);
      EXPECT_EQ(f->FColumnWidth, size + 16);
      EXPECT_EQ(f->FThumbSize, size);
      TListBox* list = f->ImageListBox;
      // The thumbnail, two text heights and 26 pixels of spacing. With a text height of 13, size
      // 100 gives 152.
      const int item = size + 2 * h + 26;
      EXPECT_EQ(list->ItemHeight(), item);
      EXPECT_EQ(list->Items()->Count(), 12);
      EXPECT_EQ(list->Left(), 10);
      EXPECT_EQ(list->Width(), 580);
      // The list is one item high plus a horizontal scroll bar, because further slides are reached
      // sideways.
      EXPECT_EQ(list->Height(), item + GetSystemMetrics(SM_CYHSCROLL));
      EXPECT_EQ(list->Columns(), 580 / (size + 16));
      // One row: the second column's cell sits beside the first.
      EXPECT_EQ(list->ItemRect(0).Height(), item);
      EXPECT_EQ(list->ItemRect(1).Top, 0);
      EXPECT_GE(list->ItemRect(0).Width(), size + 16);
      const int buttonTop = list->Top() + list->Height() + 8;
      EXPECT_EQ(f->BitBtn1->Top(), buttonTop);
      EXPECT_EQ(f->BitBtn2->Top(), buttonTop);
      EXPECT_EQ(f->BitBtn1->Width(), 75);
      EXPECT_EQ(f->BitBtn1->Height(), 25);
      EXPECT_EQ(f->ClientHeight(), buttonTop + 25 + 6);
      for (const auto& c : d.Drawn) EXPECT_EQ(c.Rect.Height(), item) << c.Index;
      TDialogRun::Key(VK_ESCAPE);
    });
  }
}

TEST(GoToSlideForm, IsAStayOnTopDialogWithOnlyTheSystemMenu) {
  TPickShow p;
  p.Add("c:\\a.jpg");
  TDialogRun d(&p.Show, 0);
  d.Run([&] {
    HWND w = d.Form->Handle();
    LONG style = GetWindowLongA(w, GWL_STYLE), ex = GetWindowLongA(w, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    // The mask passes only if none of the three styles is set.
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_EQ(d.Form->BitBtn1->Caption(), "&Go");
    EXPECT_EQ(d.Form->BitBtn2->Caption(), "Cancel");
    // Key posts to the focused window, so the keyboard cases depend on the list having the focus
    // from the start.
    EXPECT_EQ(GetFocus(), d.Form->ImageListBox->Handle());
    TDialogRun::Key(VK_ESCAPE);
  });
}

// Only mrOk may change FSelectedIndex. Each way of cancelling must leave the preselected index,
// even if the list's selection has moved.
TEST(GoToSlideForm, AnswersTheSlideChosenOrCancel) {
  struct Case {
    const char* name;
    int preselected;
    std::function<void(TGoToSlideForm*)> act;
    TModalResult result;
    int index;
  } cases[] = {
      {"Enter takes the preselected slide", 3, [](TGoToSlideForm*) { TDialogRun::Key(VK_RETURN); }, mrOk, 3},
      {"a click on a cell, then Go", 3,
       [](TGoToSlideForm* f) {
         TRect r = f->ImageListBox->ItemRect(1);
         HWND l = f->ImageListBox->Handle();
         // A point 10 pixels inside the second cell, in the list's client coordinates. The mouse
         // messages are sent, so the selection is made before the posted click on Go is handled.
         LPARAM at = MAKELPARAM(r.Left + 10, r.Top + 10);
         SendMessageA(l, WM_LBUTTONDOWN, MK_LBUTTON, at);
         SendMessageA(l, WM_LBUTTONUP, 0, at);
         PostMessageA(f->BitBtn1->Handle(), BM_CLICK, 0, 0);
       },
       mrOk, 1},
      {"arrow keys move the choice", 3,
       [](TGoToSlideForm*) {
         TDialogRun::Key(VK_RIGHT);
         TDialogRun::Key(VK_RETURN);
       },
       mrOk, 4},
      {"Go with nothing selected keeps the given index", 2,
       [](TGoToSlideForm* f) {
         // The list now answers -1, which must not replace the given index 2.
         f->ImageListBox->SetItemIndex(-1);
         PostMessageA(f->BitBtn1->Handle(), BM_CLICK, 0, 0);
       },
       mrOk, 2},
      {"Escape", 3, [](TGoToSlideForm*) { TDialogRun::Key(VK_ESCAPE); }, mrCancel, 3},
      {"the Cancel button", 3,
       [](TGoToSlideForm* f) {
         // Moves the selection off 3, so an index copied on Cancel would show up as 0.
         f->ImageListBox->SetItemIndex(0);
         PostMessageA(f->BitBtn2->Handle(), BM_CLICK, 0, 0);
       },
       mrCancel, 3},
      {"the system menu's close", 3, [](TGoToSlideForm* f) { PostMessageA(f->Handle(), WM_CLOSE, 0, 0); },
       mrCancel, 3},
      {"any other answer", 3, [](TGoToSlideForm* f) { f->ModalResult = mrAbort; }, mrCancel, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TPickShow p;
    for (int i = 0; i < 6; ++i) p.Add("c:\\p" + IntToStr(i) + ".jpg", clGreen);
    TDialogRun d(&p.Show, k.preselected);
    TModalResult r = d.Run([&] {
      EXPECT_EQ(d.Form->ImageListBox->ItemIndex(), k.preselected);
      k.act(d.Form.get());
    });
    // The last case sets mrAbort and expects mrCancel: the dialog reports anything other than mrOk
    // as a cancel.
    EXPECT_EQ(r, k.result);
    EXPECT_EQ(d.Form->FSelectedIndex, k.index);
  }
}

TEST(GoToSlideForm, TheListShowsEverySlideWithItsListNameAndObject) {
  TPickShow p;
  TSlide* a = p.Add("C:\\Pics\\One.JPG");
  // A slide with an empty name must still get its own row and object.
  TSlide* b = p.Add("");
  TDialogRun d(&p.Show, 1);
  d.Run([&] {
    TListBoxStrings* items = d.Form->ImageListBox->Items();
    // A failed ASSERT leaves only this lambda, before Escape is posted, so the dialog then closes
    // through the time-out.
    ASSERT_EQ(items->Count(), 2);
    EXPECT_EQ(items->Strings(0), p.Show.FSlides->Strings(0));
    EXPECT_EQ(items->Objects(0), a);
    EXPECT_EQ(items->Objects(1), b);
    // A set, because a cell may be drawn more than once.
    std::set<int> cells;
    for (const auto& c : d.Drawn) cells.insert(c.Index);
    EXPECT_EQ(cells, (std::set<int>{0, 1}));
    TDialogRun::Key(VK_ESCAPE);
  });
}

// ChooseSlideToGoTo creates the dialog itself, so TDialogRun cannot hook its drawing. The keys go
// in after a fixed 300 ms instead.
TEST(GoToSlideForm, TheWindowsChoiceAnswersThroughTheDialog) {
  TPickShow p;
  for (int i = 0; i < 5; ++i) p.Add("c:\\p" + IntToStr(i) + ".jpg");
  struct Case {
    WPARAM key;
    bool chosen;
    int index;
  } cases[] = {{VK_RETURN, true, 2}, {VK_ESCAPE, false, 2}, {VK_END, true, 4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    TModalScript script;
    bool shown = false;
    auto press = [&] {
      HWND list = GetFocus();
      shown = list != nullptr;
      TDialogRun::Key(k.key);
      // End only moves the selection to the last slide, index 4. Return is needed to accept it.
      if (k.key == VK_END) TDialogRun::Key(VK_RETURN);
    };
    script.At(300, press);
    // Closes a dialog that ignored the keys, so the call returns and the checks can fail.
    script.At(10000, [] { PostMessageA(GetActiveWindow(), WM_CLOSE, 0, 0); });
    // Passed in as the preselected slide and read back as the answer. After Escape it must still
    // be 2.
    int index = 2;
    EXPECT_EQ(ChooseSlideToGoTo(&p.Show, index), k.chosen);
    EXPECT_TRUE(shown);
    EXPECT_EQ(index, k.index);
  }
}
