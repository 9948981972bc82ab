/*
 * Checks how controls live, paint and receive messages, using real windows but no user. Small
 * subclasses count destructions, and a memory bitmap stands in for the screen so that painted
 * pixels can be read back. Most input is sent straight to a form's window handle, which takes it
 * through the form's dispatching to its windowless children or to handlers set on the object. Only
 * posted messages need the message pump. The destruction record is shared by the counting classes,
 * so a test that reads it must clear it first.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <set>

#include "tests/support/MessagePump.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;

namespace {

// Records every destruction, so a double free or a leak shows as a count.
std::multiset<const void*> gDestroyed;

// Each counting class stores its own address from its destructor. The multiset keeps duplicates,
// so a second destruction of the same object makes the count differ from the expected set, and a
// leak leaves an address out.
class TCountedLabel : public TLabel {
 public:
  using TLabel::TLabel;
  ~TCountedLabel() override { gDestroyed.insert(this); }
};
class TCountedButton : public TButton {
 public:
  using TButton::TButton;
  ~TCountedButton() override { gDestroyed.insert(this); }
};
class TCountedTimer : public TTimer {
 public:
  using TTimer::TTimer;
  ~TCountedTimer() override { gDestroyed.insert(this); }
};
class TCountedPanel : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  ~TCountedPanel() override { gDestroyed.insert(this); }
};

// The nearest class of obj's ancestry (its own first) that declares a
// handler for msg: the renderer's question.
const char* HandlerClass(const TObject& obj, unsigned msg) {
  // Each class lists only the messages it declares itself, so the walk goes from the object's own
  // class up through Parent and the first match is the nearest one.
  for (const TClassInfo* c = obj.ClassInfo(); c; c = c->Parent)
    for (unsigned m : c->Messages)
      if (m == msg) return c->Name;
  // The whole chain was walked without a match; callers take null to mean that no class handles
  // the message.
  return nullptr;
}

class TPrintingControl : public TCustomControl {
  VCL_DECLARE_CLASS(TPrintingControl)
 public:
  using TCustomControl::TCustomControl;
};
// Puts WM_PRINT in this class's own message list, so the lookup stops here for it, while WM_PAINT
// is still found further up in TCustomControl.
VCL_IMPLEMENT_CLASS(TPrintingControl, TCustomControl, WM_PRINT)

// A 32-bit DIB filled with one colour, for reading back what was painted.
struct Surface {
  TBitmap bmp;
  Surface(int w, int h, TColor fill) {
    bmp.SetPixelFormat(pf32bit);
    bmp.SetSize(w, h);
    bmp.Canvas()->Brush.Color = fill;
    bmp.Canvas()->FillRect(Rect(0, 0, w, h));
  }
  HDC DC() { return bmp.Canvas()->Handle(); }
  COLORREF At(int x, int y) {
    // GDI may batch drawing calls, so they are flushed before the pixel is read.
    GdiFlush();
    return GetPixel(DC(), x, y);
  }
};

// The caller owns the returned bitmap and must delete it; the painting test keeps it in a
// unique_ptr even after handing it to a picture.
TBitmap* SolidBitmap(int w, int h, TColor c) {
  auto* b = new TBitmap;
  b->SetPixelFormat(pf32bit);
  b->SetSize(w, h);
  b->Canvas()->Brush.Color = c;
  b->Canvas()->FillRect(Rect(0, 0, w, h));
  return b;
}

}  // namespace

TEST(ControlsTest, OwnershipAndParentsFreeEachControlOnce) {
  // The record is global and may hold addresses from earlier objects.
  gDestroyed.clear();
  auto* form = new TForm(nullptr);
  auto* panel = new TCountedPanel(form);
  panel->SetBounds(10, 10, 100, 80);
  panel->SetParent(form);
  auto* onPanel = new TCountedLabel(form);  // owned by the form, parented to the panel
  onPanel->SetParent(panel);
  auto* button = new TCountedButton(form);
  button->SetParent(form);
  auto* orphan = new TCountedLabel(nullptr);  // freed by its parent alone
  orphan->SetParent(panel);
  auto* timer = new TCountedTimer(form);  // owned, never parented
  // Creates the windows now, so that the deletions below also have to deal with live handles.
  form->HandleNeeded();
  ASSERT_TRUE(button->HandleAllocated());
  HWND panelWnd = panel->WindowHandle();
  ASSERT_TRUE(IsWindow(panelWnd));

  // Freeing one child early takes it out of both its parent and its owner.
  delete button;
  // Only the panel is left: the two labels are children of the panel, and the timer is owned by
  // the form but is not a child control.
  EXPECT_EQ(form->ControlCount(), 1);
  delete form;

  // Holds the button deleted by hand as well as the four objects freed through the form. The
  // orphan has no owner, so it can only get here through its parent, the panel. Each address must
  // appear exactly once.
  std::multiset<const void*> expected{panel, onPanel, button, orphan, timer};
  EXPECT_EQ(gDestroyed, expected);
  EXPECT_FALSE(IsWindow(panelWnd));
}

TEST(ControlsTest, ClassInformationAnswersHandlerAndAncestorQuestions) {
  TForm form(nullptr);
  TImage image(nullptr);
  TListBox list(nullptr);
  TPrintingControl printing(nullptr);
  struct {
    const TObject* obj;
    unsigned msg;
    const char* expected;
  } handlers[] = {
      {&form, WM_NCPAINT, "TWinControl"},     {&form, WM_PRINT, nullptr},
      {&form, WM_CLOSE, "TCustomForm"},       {&form, WM_ERASEBKGND, "TWinControl"},
      {&form, WM_LBUTTONDOWN, "TControl"},    {&image, WM_PAINT, nullptr},
      {&list, CN_DRAWITEM, "TListBox"},       {&printing, WM_PRINT, "TPrintingControl"},
      {&printing, WM_PAINT, "TCustomControl"}, {&printing, WM_NCPAINT, "TWinControl"},
  };
  for (auto& h : handlers) {
    const char* got = HandlerClass(*h.obj, h.msg);
    if (h.expected)
      EXPECT_STREQ(got, h.expected) << h.obj->ClassName() << " msg " << h.msg;
    else
      EXPECT_EQ(got, nullptr) << h.obj->ClassName() << " msg " << h.msg;
    // HandlesMessage has to agree with the walk: true for an inherited handler too, false only
    // where no ancestor declares one.
    EXPECT_EQ(h.obj->ClassInfo()->HandlesMessage(h.msg), h.expected != nullptr);
  }
  // The lower-case spelling checks that class names are compared without regard to case.
  EXPECT_TRUE(form.ClassInfo()->InheritsFromName("twincontrol"));
  EXPECT_TRUE(form.ClassInfo()->InheritsFromName("TScrollingWinControl"));
  EXPECT_TRUE(image.ClassInfo()->InheritsFromName("TGraphicControl"));
  EXPECT_FALSE(image.ClassInfo()->InheritsFromName("TWinControl"));
  EXPECT_TRUE(printing.InheritsFrom(TCustomControl::StaticClassInfo()));
}

TEST(ControlsTest, WindowClassNameIsTheClassName) {
  TForm form(nullptr);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  TPrintingControl* custom = new TPrintingControl(&form);
  custom->SetParent(&form);
  char name[64];
  struct {
    HWND wnd;
    const char* expected;
  } cases[] = {{form.Handle(), "TForm"}, {button->Handle(), "TButton"}, {custom->Handle(), "TPrintingControl"}};
  for (auto& c : cases) {
    GetClassNameA(c.wnd, name, sizeof name);
    EXPECT_STREQ(name, c.expected);
    // Leads from the window handle back to the object, whose class name must match the window
    // class registered with Windows.
    EXPECT_EQ(TWinControl::FindControl(c.wnd)->ClassName(), std::string(c.expected));
  }
  // Built on the native button: it answers the button's own messages.
  EXPECT_EQ(SendMessageA(button->Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  // A window that belongs to no control gives null rather than an error.
  EXPECT_EQ(TWinControl::FindControl(GetDesktopWindow()), nullptr);
}

// The renderer paints a form into its bitmap by sending WM_ERASEBKGND and
// WM_PAINT with its DC, with the DC's window origin at the area it wants.
TEST(ControlsTest, PaintWithForeignDCDrawsImageChildAtItsOffset) {
  TForm form(nullptr);
  form.BorderStyle = bsNone;
  form.SetColor(clBlue);
  form.SetBounds(0, 0, 200, 150);
  auto* image = new TImage(&form);
  image->SetBounds(30, 20, 40, 30);
  std::unique_ptr<TBitmap> red(SolidBitmap(40, 30, clRed));
  image->Picture()->SetGraphic(red.get());
  image->SetParent(&form);
  // Has a picture and a place like the other image, so only its visibility can keep it from being
  // drawn.
  auto* hidden = new TImage(&form);  // invisible children are not painted
  hidden->SetBounds(100, 100, 20, 20);
  std::unique_ptr<TBitmap> green(SolidBitmap(20, 20, clLime));
  hidden->Picture()->SetGraphic(green.get());
  hidden->SetVisible(false);
  hidden->SetParent(&form);
  HWND wnd = form.Handle();

  struct {
    int orgX, orgY;  // the DC's window origin
  } cases[] = {{0, 0}, {10, 5}, {-7, 12}};
  for (auto& c : cases) {
    Surface s(200, 150, clWhite);
    // The window origin is the logical point that lands on pixel (0, 0). With origin (10, 5) the
    // image corner (30, 20) is drawn at pixel (20, 15), so painting has to add to the origin it
    // finds, not replace it.
    SetWindowOrgEx(s.DC(), c.orgX, c.orgY, nullptr);
    // The background goes first, because erasing after the paint would cover the image.
    SendMessageA(wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(s.DC()), 0);
    SendMessageA(wnd, WM_PAINT, reinterpret_cast<WPARAM>(s.DC()), 0);
    // GetPixel also works in logical coordinates. The origin is put back to zero because the
    // lambda below does the subtraction itself.
    SetWindowOrgEx(s.DC(), 0, 0, nullptr);
    auto at = [&](int x, int y) { return s.At(x - c.orgX, y - c.orgY); };
    SCOPED_TRACE(testing::Message() << "origin " << c.orgX << "," << c.orgY);
    EXPECT_EQ(at(30, 20), RGB(255, 0, 0));
    // The image starts at (30, 20) and is 40 by 30, so (69, 49) is its last pixel; the points just
    // outside it must show the form's blue.
    EXPECT_EQ(at(69, 49), RGB(255, 0, 0));
    EXPECT_EQ(at(29, 20), RGB(0, 0, 255));
    EXPECT_EQ(at(70, 49), RGB(0, 0, 255));
    EXPECT_EQ(at(30, 50), RGB(0, 0, 255));
    // Lies inside the hidden image's area, from 100 to 119 both ways, and must still be
    // background.
    EXPECT_EQ(at(110, 110), RGB(0, 0, 255));
  }

  // PaintTo puts the same picture at a given place, paint-copy state only
  // for the time of the call.
  Surface s(220, 170, clWhite);
  form.PaintTo(s.DC(), 20, 20);
  // The offset adds to the child's place: 20 + 30 and 20 + 20 give (50, 40). Pixel (19, 19) lies
  // just before the form's corner and stays white.
  EXPECT_EQ(s.At(50, 40), RGB(255, 0, 0));
  EXPECT_EQ(s.At(20, 20), RGB(0, 0, 255));
  EXPECT_EQ(s.At(19, 19), RGB(255, 255, 255));
  EXPECT_EQ(form.ControlState & csPaintCopy, 0u);
}

TEST(ControlsTest, MouseMessagesGoToTheGraphicChildUnderThePointer) {
  TForm form(nullptr);
  form.BorderStyle = bsNone;
  form.SetBounds(0, 0, 200, 150);
  auto* image = new TImage(&form);
  image->SetBounds(30, 20, 40, 30);
  image->SetParent(&form);
  std::vector<std::string> log;
  form.OnMouseMove = [&](TObject*, TShiftState, int x, int y) { log.push_back("form " + IntToStr(x) + "," + IntToStr(y)); };
  image->OnMouseMove = [&](TObject*, TShiftState, int x, int y) { log.push_back("image " + IntToStr(x) + "," + IntToStr(y)); };
  image->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
    log.push_back("down " + IntToStr(b) + " " + IntToStr(x) + "," + IntToStr(y));
  };
  HWND wnd = form.Handle();
  // The message carries form coordinates, but the handler gets them relative to the image: 35 - 30
  // and 25 - 20 give 5,5.
  SendMessageA(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(35, 25));
  SendMessageA(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
  // The last pixel inside the image: 69 - 30 and 49 - 20 give 39,29.
  SendMessageA(wnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(69, 49));
  SendMessageA(wnd, WM_RBUTTONUP, 0, MAKELPARAM(69, 49));
  // The exact list also shows that the form's own handler stays silent while the pointer is over
  // the image. The 1 after "down" is the value of the right button.
  EXPECT_EQ(log, (std::vector<std::string>{"image 5,5", "form 5,6", "down 1 39,29"}));
}

TEST(ControlsTest, PerObjectHandlersTakeCustomMessages) {
  TForm form(nullptr);
  const unsigned WM_SHOWNEXT = WM_APP + 3;
  int posted = 0;
  form.SetMessageHandler(WM_SHOWNEXT, [&](TMessage& m) {
    ++posted;
    // The result must travel back through SendMessage, which is why 2 and 3 are expected to give 5
    // below.
    m.Result = static_cast<intptr_t>(m.WParam + m.LParam);
  });
  // A handler replaces the class's handling; Dispatch still reaches it.
  bool erased = false;
  form.SetMessageHandler(WM_ERASEBKGND, [&](TMessage& m) {
    erased = true;
    m.Result = 1;
  });
  HWND wnd = form.Handle();
  EXPECT_EQ(SendMessageA(wnd, WM_SHOWNEXT, 2, 3), 5);
  PostMessageA(wnd, WM_SHOWNEXT, 0, 0);
  PostMessageA(wnd, WM_USER + 1, 0, 0);  // nobody's: default handling, no harm
  // The sent message has already counted once; the posted one is handled only when messages are
  // pumped.
  EXPECT_TRUE(PumpUntil([&] { return posted == 2; }));
  Surface s(10, 10, clWhite);
  SendMessageA(wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(s.DC()), 0);
  EXPECT_TRUE(erased);
  // The handler claimed the erase without drawing, so the surface keeps its white; the class's own
  // fill did not run as well.
  EXPECT_EQ(s.At(5, 5), RGB(255, 255, 255));
  TMessage m{WM_ERASEBKGND, reinterpret_cast<uintptr_t>(s.DC()), 0, 0};
  // A direct Dispatch passes by the handler set on the object, so this time the surface is filled.
  form.Dispatch(m);  // the class's own: fills with the form's colour
  EXPECT_EQ(m.Result, 1);
  EXPECT_EQ(s.At(5, 5), ColorToRGB(clBtnFace));
}

TEST(ControlsTest, ClientAndScreenCoordinates) {
  TForm form(nullptr);
  form.BorderStyle = bsNone;
  form.SetBounds(100, 50, 300, 200);
  auto* image = new TImage(&form);
  image->SetBounds(30, 20, 40, 30);
  image->SetParent(&form);
  form.HandleNeeded();
  // Without a border the client area starts at the form's own corner, so the screen positions can
  // be worked out from the bounds.
  EXPECT_EQ(form.ClientOrigin(), Point(100, 50));
  // The image has no window of its own; its origin is the form's plus its offset: 100 + 30 and 50
  // + 20.
  EXPECT_EQ(image->ClientOrigin(), Point(130, 70));
  EXPECT_EQ(image->ScreenToClient(Point(135, 75)), Point(5, 5));
  EXPECT_EQ(image->ClientToScreen(Point(1, 2)), Point(131, 72));
  EXPECT_EQ(form.ClientRect(), Rect(0, 0, 300, 200));
  // The window already exists here, so the new size has to reach it and come back as the client
  // size.
  form.SetBounds(0, 0, 640, 480);
  EXPECT_EQ(form.Width(), 640);
  EXPECT_EQ(form.ClientWidth(), 640);
}
