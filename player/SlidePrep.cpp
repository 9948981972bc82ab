#include "SlidePrep.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "player/App_Common.h"
#include "player/LoadPictureUnit.h"
#include "player/QVLB_Common.h"
#include "player/SlideRender.h"
#include "player/Sound.h"
#include "player/TransitionUnit.h"
#include "vcl/BitmapReuse.h"
#include "vcl/System.h"
#include "vcl/TimeStamps.h"
#include "zip/ZipMaster.h"

using namespace vcl;

// Lasts for the whole process: once an answer is accepted, VerifyScreenSaverPassword returns at
// once. A rejected answer leaves it false, so the next key or mouse move asks again.
bool PasswordVerified = false;

namespace {

// Lends a transition the next slide's region for one run; the transition
// forgets it on every way out.
class TRegionLent {
 public:
  TRegionLent(TTransition* Transition, HRGN Region) : FTransition(Transition) { FTransition->Region = Region; }
  ~TRegionLent() { FTransition->Region = nullptr; }
  TRegionLent(const TRegionLent&) = delete;
  TRegionLent& operator=(const TRegionLent&) = delete;

 private:
  TTransition* FTransition;
};

}  // namespace

// The playback window ---------------------------------------------------------------

VCL_IMPLEMENT_CLASS(TSlidePrepForm, TForm, WM_SHOWNEXTSLIDE, WM_ERASEBKGND)

TSlidePrepForm::TSlidePrepForm(TComponent* AOwner, int StartIndex, TPoint ShowScreenSize, TSlideShow* Show,
                               bool Windowed, bool ScreenSaver, TZipMaster* ZipMaster)
    : TForm(AOwner),
      FStartIndex(StartIndex),
      FShow(Show),
      FShowScreenSize(ShowScreenSize),
      FWindowed(Windowed),
      FScreenSaver(ScreenSaver),
      FZipMaster(ZipMaster) {
  Name = "SlidePrepForm";
  BorderStyle = bsNone;
  SetColor(clWhite);
  KeyPreview = true;
  HelpContext = 2009;
  OnActivate = [this](TObject* s) { FormActivate(s); };
  OnCanResize = [this](TObject* s, int& w, int& h, bool& r) { FormCanResize(s, w, h, r); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { FormKeyDown(s, k, sh); };
  OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    SlideCanvasMouseDown(s, b, sh, x, y);
  };
  OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { SlideCanvasMouseMove(s, sh, x, y); };
  OnPaint = [this](TObject* s) { FormPaint(s); };
  OnResize = [this](TObject* s) { FormResize(s); };
  OnShow = [this](TObject* s) { FormShow(s); };

  SlideCanvas = new TImage(this);
  SlideCanvas->Name = "SlideCanvas";
  SlideCanvas->SetParent(this);
  // The canvas shares the form's handlers, so a click on the picture and one on the black border
  // around it do the same.
  SlideCanvas->OnMouseDown = OnMouseDown;
  SlideCanvas->OnMouseMove = OnMouseMove;

  btnResume = new TButton(this);
  btnResume->Name = "btnResume";
  btnResume->SetBounds(0, 0, 113, 25);
  btnResume->SetVisible(false);
  btnResume->SetParent(this);
  btnResume->OnClick = [this](TObject* s) { btnResumeClick(s); };

  btnAbort = new TButton(this);
  btnAbort->Name = "btnAbort";
  btnAbort->SetBounds(0, 25, 113, 25);
  btnAbort->SetCaption("Click here to abort.");
  btnAbort->SetVisible(false);
  btnAbort->SetParent(this);
  btnAbort->OnClick = [this](TObject* s) { btnAbortClick(s); };

  Animate1 = new TMediaPlayer(this);
  Animate1->Name = "Animate1";
  Animate1->AutoRewind = false;
  Animate1->Visible = false;
  Animate1->OnNotify = [this](TObject* s) { Animate1Stop(s); };

  SlideTimer = new TTimer(this);
  SlideTimer->SetEnabled(false);
  SlideTimer->OnTimer = [this](TObject* s) { SlideTimerTimer(s); };

  ScreenSaverTimer = new TTimer(this);
  ScreenSaverTimer->SetEnabled(false);
  // Every two seconds while enabled; FormShow enables it for ordinary shows only.
  ScreenSaverTimer->SetInterval(2000);
  ScreenSaverTimer->OnTimer = [this](TObject* s) { ScreenSaverTimerTimer(s); };

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->AutoPopup = false;
  auto item = [this](const char* name, const char* caption, std::function<void(TObject*)> click) {
    auto* m = new TMenuItem(PopupMenu1);
    m->Name = name;
    m->Caption = caption;
    m->OnClick = std::move(click);
    PopupMenu1->Items()->Add(m);
    return m;
  };
  Back1 = item("Back1", "Back", [this](TObject* s) { Back1Click(s); });
  Back1->Default = true;
  Forward1 = item("Forward1", "Forward", [this](TObject* s) { Forward1Click(s); });
  GoToSlide1 = item("GoToSlide1", "Go To Slide...", [this](TObject* s) { GoToSlide1Click(s); });
  // A caption of a single dash makes the menu draw a separator line.
  N1 = item("N1", "-", nullptr);
  Pause1 = item("Pause1", "Pause", [this](TObject* s) { Pause1Click(s); });
  Stop1 = item("Stop1", "Stop", [this](TObject* s) { Stop1Click(s); });

  // Fires OnCreate and so FormCreate; it stands last so that the handlers and child controls exist
  // by then.
  DoCreate();
}

TSlidePrepForm::~TSlidePrepForm() {
  SetDecodeStopQuery(nullptr);
  // A window freed without being closed still must not leave the worker
  // running on the stream.
  FreePreparation();
}

void TSlidePrepForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SHOWNEXTSLIDE: WMShowNextSlide(); return;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); return;
    default: TForm::Dispatch(Message);
  }
}

bool TSlidePrepForm::HaveSlides() const { return FShow && FShow->SlideCount() > 0; }

// Null for an index outside 0 to count - 1. That includes the index past the last slide which
// marks the end of a show that does not loop, so callers test the pointer instead of the range.
TSlide* TSlidePrepForm::ShowSlide(int Index) const {
  if (!FShow || Index < 0 || Index >= FShow->SlideCount()) return nullptr;
  return FShow->Slides(Index);
}

// Cursor, creation and layout --------------------------------------------------------

void TSlidePrepForm::SetCursorVisible(bool Show) {
  // With FHideCursor off, a request to hide shows the cursor instead. Windows keeps a count for
  // ShowCursor, up one for TRUE and down one for FALSE, and shows the pointer while it is at least
  // 0, so the result also depends on earlier calls.
  if (Show || !FHideCursor) {
    Screen->SetCursor(crDefault);
    ShowCursor(TRUE);
  } else {
    Screen->SetCursor(crNone);
    ShowCursor(FALSE);
  }
}

void TSlidePrepForm::FormCreate(TObject*) {
  FNextBitmap = std::make_unique<TBitmap>();
  FStopping = false;
  FPaused = false;
}

void TSlidePrepForm::FormShow(TObject*) {
  if (FWindowed) {
    SetWindowState(wsNormal);
    SetCaption("Quorvelanthimbra - Slide Show");
  } else {
    SetWindowState(wsMaximized);
    SetBounds(0, 0, Screen->Width(), Screen->Height());
    SetCursorVisible(false);
  }
  if (!FScreenSaver) ScreenSaverTimer->SetEnabled(true);
  // A picture of tens of megapixels takes seconds to decode; input that
  // ends the show breaks it off.
  if (FScreenSaver)
    SetDecodeStopQuery([this] { return HandleAllocated() && EndingInputWaiting(WindowHandle(), FLastMouseX >= 0); });
  StartShow();
}

void TSlidePrepForm::FormResize(TObject*) {
  if (FWindowed) {
    int sw = Screen->Width(), sh = Screen->Height();
    if (sw > 0 && sh > 0) {
      // Keeps a windowed show in the screen's proportions, with the height leading: on a 1920 x
      // 1080 screen a height of 540 gives 540 / 0.5625 = 960. SetWidth brings another resize,
      // which finds the width right and goes on to the layout.
      int w = static_cast<int>(Trunc(Height() / (static_cast<long double>(sh) / sw)));
      if (w != Width()) {
        SetWidth(w);
        return;
      }
    }
  }
  // A negative value means no known position, so the next mouse event is only recorded. Otherwise
  // a canvas moved under a resting mouse would look like a mouse move and end a screen saver.
  FLastMouseX = -1;
  FLastMouseY = -1;
  TRect r = FitToAspect(ClientWidth(), ClientHeight(), FShow ? FShow->FAspectRatio : 0);
  SlideCanvas->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

// The proposed size and the permission to resize stay untouched; the event only serves to stretch
// the two pause buttons across the client area.
void TSlidePrepForm::FormCanResize(TObject*, int&, int&, bool&) {
  btnResume->SetWidth(ClientWidth());
  btnAbort->SetWidth(ClientWidth());
}

void TSlidePrepForm::FormPaint(TObject*) {
  TCanvas* c = Canvas();
  c->Brush.Color = clBlack;
  c->Brush.Style = bsSolid;
  c->FillRect(Rect(0, 0, Width() + 1, Height() + 1));
}

// A result of 1 tells Windows the background is done. The default erase would first paint the
// form's white, visible as a flash before FormPaint fills it with black.
void TSlidePrepForm::WMEraseBkgnd(TMessage& Message) { Message.Result = 1; }

void TSlidePrepForm::FormActivate(TObject*) {
  if (FScreenSaver) return;
  std::string help = ExtractFilePath(ParamStr(0)) + "Quorvelanthimbra.HLP";
  Application->HelpFile = FileExists(help) ? help : "";
}

// Start and the slide timer ------------------------------------------------------------

// While the show plays, up to three freed bitmaps of the canvas's size are
// kept for reuse: a slide change takes three (the old picture, the new one,
// a work bitmap), the next slide one and its background one. A photo is
// not kept for the next: beside the slide change's bitmaps and the screen
// grab it would raise the peak by its size; and what is kept goes back to
// the system before a photo is decoded (BitmapReuse.h).
constexpr int KeptForReuse = 3;

void TSlidePrepForm::StartShow() {
  SetBitmapReuse(KeptForReuse, SlideCanvas->Width(), SlideCanvas->Height());
  FNextBitmap->SetSize(Screen->Width(), Screen->Height());
  if (!FScreenSaver) {
    FNextBitmap->Canvas()->Brush.Color = clBlack;
    FNextBitmap->Canvas()->Brush.Style = bsSolid;
    FNextBitmap->Canvas()->FillRect(Rect(0, 0, ClientWidth(), ClientHeight()));
    SlideCanvas->Canvas()->Draw(0, 0, FNextBitmap.get());
  }
  Sleep(250);
  FNextIndex = FStartIndex;
  // An empty show stays black until input ends it; nothing is loaded.
  if (HaveSlides()) {
    if (FNextIndex < 0 || FNextIndex >= FShow->SlideCount()) FNextIndex = 0;
    StartImageLoad();
    PrepareNextSlide();
    SyncSoundsToSlide(FNextIndex);
  }
  PostMessageA(Handle(), WM_SHOWNEXTSLIDE, 0, 0);
}

void TSlidePrepForm::CloseVideo() {
  if (!Animate1->IsOpen()) return;
  // Notification goes off first, because a report caused by closing would be taken for the end of
  // the video and start the slide timer.
  Animate1->SetNotify(false);
  Animate1->SetWait(true);
  try {
    Animate1->Close();
  } catch (const EMCIDeviceError&) {
  }
}

void TSlidePrepForm::SlideTimerTimer(TObject*) {
  ++FTimerSteps;
  SlideTimer->SetEnabled(false);
  if (!FPaused) CloseVideo();
  if (FStopping && !FPaused) {
    PostMessageA(Handle(), WM_CLOSE, 0, 0);
    return;
  }
  TSlideTimerTick t = SlideTimerTick(FRemaining, SlideTimer->Interval());
  FRemaining = t.Remaining;
  if (t.ChangeSlide) {
    TimeStamp("timer");
    WMShowNextSlide();
  } else {
    SlideTimer->SetInterval(t.NextInterval);
    SlideTimer->SetEnabled(true);
  }
}

// Forces a timer step with no time left. It shows whatever FNextSlide holds, so StepBack and the
// menu's jump use it too; with FPaused or FStopping set, the same step leads to the pause screen
// or the close.
void TSlidePrepForm::SkipToNextSlide() {
  SlideTimer->SetEnabled(false);
  FRemaining = 0;
  SlideTimerTimer(this);
}

void TSlidePrepForm::ScreenSaverTimerTimer(TObject*) {
  DWORD pid = 0;
  GetWindowThreadProcessId(GetForegroundWindow(), &pid);
  // The key press below goes to whichever window has the focus, so it is sent only while that
  // window belongs to this process.
  if (pid != GetCurrentProcessId()) return;
  // While the development environment runs, its own window keeps the
  // machine awake.
  if (FindWindowA("TAppBuilder", nullptr)) return;
  BYTE scan = static_cast<BYTE>(MapVirtualKeyA(0x61, 0));
  // Simulated input counts as user activity and so holds off the system's screen saver.
  // FormKeyDown drops this key code in an ordinary show, so the press does not steer the slides.
  keybd_event(0x61, scan, 0, 0);
  keybd_event(0x61, scan, KEYEVENTF_KEYUP, 0);
}

// Keyboard and mouse ---------------------------------------------------------------------

void TSlidePrepForm::StepBack() {
  SlideTimer->SetEnabled(false);
  int count = FShow ? FShow->SlideCount() : 0;
  // Wraps at the start: in a show of five slides, index 3 goes to 2 and index 0 goes to 4. An
  // empty show gives -1, and the count tests below then skip the loading.
  FNextIndex = FCurrentIndex <= 0 ? count - 1 : FCurrentIndex - 1;
  if (count > 0) {
    // FNextSlide already holds the following slide, so the earlier one has to be loaded and
    // rendered in its place before the step.
    StartImageLoad();
    PrepareNextSlide();
  }
  FStopping = false;
  if (count > 0) SyncSoundsToSlide(FNextIndex);
  SkipToNextSlide();
}

void TSlidePrepForm::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (!FScreenSaver && Key == 0x61) return;
  if (FScreenSaver) {
    if (!VerifyScreenSaverPassword()) {
      Key = 0;
      return;
    }
    Key = VK_ESCAPE;
  }
  switch (Key) {
    case VK_SPACE:
    case VK_PAUSE:
    case 'P': FPaused = true; break;
    case VK_ESCAPE: FStopping = true; break;
    case VK_F1: Application->HelpContext(HelpContext); break;
  }
  if (FPaused || FStopping) Key = VK_RETURN;
  switch (Key) {
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_RIGHT: SkipToNextSlide(); break;
    case VK_BACK:
    case VK_LEFT: StepBack(); break;
  }
}

void TSlidePrepForm::SlideCanvasMouseMove(TObject*, TShiftState, int X, int Y) {
  if (FLastMouseX < 0) {
    FLastMouseX = X;
    FLastMouseY = Y;
  }
  // Windows can send a mouse move without a change of position, so only different coordinates
  // count as the user's wish to end the screen saver.
  if (FScreenSaver && (X != FLastMouseX || Y != FLastMouseY)) {
    FLastMouseX = X;
    FLastMouseY = Y;
    uint16_t key = VK_ESCAPE;
    FormKeyDown(this, key, 0);
  }
}

void TSlidePrepForm::SlideCanvasMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) {
  if (Button == mbLeft) {
    uint16_t key = VK_RIGHT;
    FormKeyDown(this, key, 0);
    return;
  }
  SetCursorVisible(true);
  bool timerWasOn = SlideTimer->Enabled();
  // Keeps the slide from changing under the open menu.
  SlideTimer->SetEnabled(false);
  SetCursorPos(SlideCanvas->Left() + SlideCanvas->Width() / 2 - 2, SlideCanvas->Top() + SlideCanvas->Height() / 2 - 2);
  // Taken before the menu opens; a different count afterwards means the choice itself has stepped
  // the show.
  unsigned steps = FTimerSteps;
  FMenuChoice = false;
  PopupMenu1->Popup(SlideCanvas->Width() / 2, SlideCanvas->Height() / 2);
  // The choice may have closed the window, and then there is nothing left to resume.
  if (!HandleAllocated()) return;
  // Dismissed, or a choice that changed nothing (a failed password check):
  // the show goes on as it was. Moves made while choosing do not count as
  // the user's request to end.
  if (FTimerSteps == steps && !FStopping) {
    if (!FMenuChoice) SetCursorVisible(false);
    // Only a timer that was running is restarted: slides that wait for Enter or for a sound have
    // it off, and starting it would cut them short.
    if (timerWasOn && !SlideTimer->Enabled()) SlideTimer->SetEnabled(true);
  }
  FLastMouseX = -1;
  FLastMouseY = -1;
  SetForegroundWindow(Handle());
}

// Menu choices take the same route as the keyboard, including the screen saver's password check.
// FMenuChoice tells SlideCanvasMouseDown that the cursor has already been hidden, so it is not
// hidden a second time.
void TSlidePrepForm::MenuKey(uint16_t Key) {
  FMenuChoice = true;
  SetCursorVisible(false);
  FormKeyDown(this, Key, 0);
}

void TSlidePrepForm::Back1Click(TObject*) { MenuKey(VK_BACK); }
void TSlidePrepForm::Forward1Click(TObject*) { MenuKey(VK_RIGHT); }
void TSlidePrepForm::Stop1Click(TObject*) { MenuKey(VK_ESCAPE); }
void TSlidePrepForm::Pause1Click(TObject*) { MenuKey('P'); }

void TSlidePrepForm::GoToSlide1Click(TObject*) {
  FMenuChoice = true;
  SlideTimer->SetEnabled(false);
  bool keepAwake = ScreenSaverTimer->Enabled();
  // The dialog belongs to this process, so the simulated key press would land in it.
  ScreenSaverTimer->SetEnabled(false);
  ClearSoundWatches();
  int chosen = FNextIndex;
  // A cancelled dialog or an index outside the show leaves FNextIndex on the slide that was
  // already due.
  if (ChooseSlideToGoTo(FShow, chosen) && ShowSlide(chosen)) FNextIndex = chosen;
  SetCursorVisible(false);
  ScreenSaverTimer->SetEnabled(keepAwake);
  if (HaveSlides()) {
    if (!ShowSlide(FNextIndex)) FNextIndex = 0;
    StartImageLoad();
    PrepareNextSlide();
    FreeSounds();
    SyncSoundsToSlide(FNextIndex);
  }
  SkipToNextSlide();
}

void TSlidePrepForm::btnResumeClick(TObject*) {
  btnResume->SetVisible(false);
  btnAbort->SetVisible(false);
  FPaused = false;
  SetCursorVisible(false);
  ResumeSounds();
  bool videoPaused = false;
  try {
    videoPaused = Animate1->IsOpen() && Animate1->Mode() == mpPaused;
  } catch (const EMCIDeviceError&) {
  }
  // A paused video continues on its own slide, and its end restarts the slide timer. Otherwise the
  // pause had already used up the slide's time, so the show moves on to the prepared slide.
  if (videoPaused) {
    // ShowPauseScreen switched this off; without it the end of the video would go unnoticed and
    // the show would stay on this slide.
    Animate1->SetNotify(true);
    try {
      Animate1->Resume();
    } catch (const EMCIDeviceError&) {
      VideoEnded();
    }
  } else {
    PostMessageA(Handle(), WM_SHOWNEXTSLIDE, 0, 0);
  }
}

void TSlidePrepForm::btnAbortClick(TObject*) {
  FStopping = true;
  // SlideTimerTimer closes the window only when the show is not paused, so this must be cleared
  // before the step.
  FPaused = false;
  SkipToNextSlide();
}

// Abort query and password -----------------------------------------------------------------

void TSlidePrepForm::TransitionAbortQuery(TObject*, TTransitionEffect*, bool& Abort) {
  // Asked by the running effect, which blocks WMShowNextSlide until it is done; without a window
  // handle Abort keeps the caller's value.
  if (!HandleAllocated()) return;
  Abort = FScreenSaver ? KeyboardMessageWaiting(WindowHandle()) : WindowedAbortWaiting(WindowHandle());
}

bool TSlidePrepForm::VerifyScreenSaverPassword() {
  if (PasswordVerified) return true;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
  RegCloseKey(key);
  bool answer = true;
  SetCursorVisible(true);
  try {
    char folder[MAX_PATH] = "";
    // Returns 0 on failure and the needed size when the buffer is too small, so only a result
    // between 1 and MAX_PATH - 1 means the folder was filled in.
    UINT n = GetSystemDirectoryA(folder, MAX_PATH);
    answer = SystemPasswordCheck(HandleAllocated() ? WindowHandle() : nullptr,
                                 n > 0 && n < MAX_PATH ? std::string(folder) : std::string());
  } catch (...) {
    answer = true;
  }
  SetCursorVisible(false);
  PasswordVerified = answer;
  return answer;
}

// Closing ----------------------------------------------------------------------------------

void TSlidePrepForm::FormCloseQuery(TObject*, bool& CanClose) {
  if (FStopping) {
    CanClose = true;
    return;
  }
  // The user's first attempt to close is refused and handled as Escape. That sets FStopping, after
  // the password check in a screen saver, and leads to a posted WM_CLOSE, which then passes the
  // test above.
  uint16_t key = VK_ESCAPE;
  FormKeyDown(this, key, 0);
  CanClose = false;
}

void TSlidePrepForm::FormClose(TObject*, TCloseAction&) {
  SetBitmapReuse(0, 0, 0);
  SetDecodeStopQuery(nullptr);
  CloseVideo();
  SlideTimer->SetEnabled(false);
  ScreenSaverTimer->SetEnabled(false);
  FreeSounds();
  FreePreparation();
  SetCursorVisible(true);
  SetWindowState(wsNormal);
}

void TSlidePrepForm::StopForTest() {
  FStopping = true;
  ModalResult = mrAbort;
}

// The slide change ---------------------------------------------------------------------------

void TSlidePrepForm::ShowPauseScreen() {
  SetCursorVisible(true);
  PauseSounds();
  try {
    // Only a playing video is paused, with notification off so that the pause is not taken for its
    // end. btnResumeClick recognises the paused state and turns notification on again.
    if (Animate1->IsOpen() && Animate1->Mode() == mpPlaying) {
      Animate1->SetNotify(false);
      Animate1->SetWait(true);
      Animate1->Pause();
    }
  } catch (const EMCIDeviceError&) {
  }
  TSlide* current = ShowSlide(FCurrentIndex);
  // FNextIndex is already one ahead, so the slide on screen is FCurrentIndex; it counts from 0,
  // and index 0 is shown as slide no. 1.
  btnResume->SetCaption("Slide Show paused at Slide no. " + IntToStr(FCurrentIndex + 1) + " " +
                        (current ? current->FileNamePart() : std::string()) + ". Click here to resume.");
  btnResume->SetVisible(true);
  btnAbort->SetVisible(true);
  btnResume->SetFocus();
}

void TSlidePrepForm::WMShowNextSlide() {
  DWORD t0 = GetTickCount();
  if (FPaused) {
    ShowPauseScreen();
    return;
  }
  if (FStopping) {
    FreeSounds();
    SkipToNextSlide();
    return;
  }
  FRemaining = 0;
  // The input that broke the preparation off did not end the show.
  if (FNextBrokenOff) PrepareNextSlide();
  std::unique_ptr<TSlide> s = std::move(FNextSlide);
  // Nothing prepared (an empty show): the screen stays as it is and input
  // ends the show.
  if (!s) return;
  if (FScreenSaver && s->Duration == sdEnterPressed) {
    s->Duration = sdTimeElapsed;
    s->Additional_Time = 5000;
  }
  TimeStamp("change", FNextIndex);
  bool ok = PresentSlide(s.get());
  TimeStamp("presented", FNextIndex);
  ++FSlideChanges;
  FCurrentIndex = FNextIndex;
  FindNextSlide();
  if (FStopping) SlideTimerTimer(this);
  int count = FShow->SlideCount();
  if (FNextIndex >= 0 && FNextIndex < count && !FStopping) StartImageLoad();
  switch (s->Duration) {
    case sdForeSoundEnded: WatchSoundEnd(0); break;
    case sdBackSoundEnded: WatchSoundEnd(1); break;
    case sdForeSoundSync: WatchSoundSync(0, s->Additional_Time); break;
    case sdBackSoundSync: WatchSoundSync(1, s->Additional_Time); break;
    default: break;
  }
  FRemaining = RemainingAfterPresent(s->Duration, s->Additional_Time, GetTickCount() - t0, HasSound(0), HasSound(1));
  SlideTimer->SetInterval(ClampSlideInterval(FRemaining));
  SlideTimer->SetEnabled(ok);
  if (FNextIndex >= count && !FLoop) FStopping = true;
  if (IsVideoSlide(s.get())) {
    if (!FStopping) PrepareNextSlide();
    if (!IsWinNT()) ShutdownSound();
    PlayVideo(s.get());
  }
  if (!FStopping && !FNextSlide) PrepareNextSlide();
  FlushTimeStamps();
}

void TSlidePrepForm::FindNextSlide() {
  int count = FShow ? FShow->SlideCount() : 0;
  // One reading of the clock for the whole search: it may ask every slide.
  const TDateTime now = vcl::Now();
  FNextIndex = FindNextSlideIndex(FNextIndex, count, FLoop,
                                  [this, now](int i) { return FShow->Slides(i)->FSchedule->IsActiveAt(now); });
}

bool TSlidePrepForm::PresentSlide(TSlide* Slide) {
  TTransition* transition = Slide->Style_Sheet_Options.Contains(ssTransition) ? FShow->FStyleSheet->FTransition.get()
                                                                              : Slide->FTransition.get();
  if (Slide->Spacer) {
    FTransitionTime = 0;
  } else {
    FTransitionTime = transition->TransitionType() == ttFlickerFree ? 0 : transition->Milliseconds;
    // The work picture is a copy of the next-slide bitmap at its own size
    // for a pan, stretched to the canvas for the others: where that changes
    // no pixel the bitmap serves itself, and Run may empty it once it is on
    // the canvas (it is made anew for the next slide), so that its memory
    // serves the effect.
    std::unique_ptr<TBitmap> stretched;
    TBitmap* work = FNextBitmap.get();
    if (transition->TransitionType() != ttPan &&
        (FNextBitmap->Width() != SlideCanvas->Width() || FNextBitmap->Height() != SlideCanvas->Height() ||
         FNextBitmap->Transparent())) {
      stretched = std::make_unique<TBitmap>();
      stretched->SetSize(SlideCanvas->Width(), SlideCanvas->Height());
      stretched->Canvas()->StretchDraw(Rect(0, 0, SlideCanvas->Width(), SlideCanvas->Height()), FNextBitmap.get());
      work = stretched.get();
    }
    {
      // The region goes with this run whatever happens (the float effect
      // only copies it), and the transition forgets it before.
      const TGdiObject<HRGN> region = std::move(FDirtyRegion);
      const TRegionLent lent(transition, region.Get());
      transition->Run(
          work, SlideCanvas, Slide,
          [this](TObject* s, TTransitionEffect* t, bool& a) { TransitionAbortQuery(s, t, a); },
          FShow->FStyleSheet->FRandomTransitions, 0, nullptr, nullptr, true);
    }
    // The next slide is rendered before the loop runs again; the screen
    // shows the new picture meanwhile, not what the effect's window left.
    Update();
  }
  if (FStopping) return false;
  bool video = IsVideoSlide(Slide) && !Slide->Spacer;
  if (video && Slide->Duration >= sdForeSoundEnded && Slide->Duration <= sdBackSoundSync) {
    Slide->Duration = sdTimeElapsed;
    Slide->Additional_Time = 3000;
  }
  ManageSound(Slide);
  return SlideTimerRunsFor(Slide->Duration, video, HasSound(0), HasSound(1));
}

// Video slides ---------------------------------------------------------------------------------

std::string TSlidePrepForm::MediaFileName(TSlide* Slide) const {
  // The video plays from the copy the archive put in the temporary folder,
  // where its still frame came from too.
  std::string name = PlainFileName(Slide->FileNamePart());
  if (FZipMaster && !name.empty()) return FZipMaster->ExtrBaseDir + "\\" + name;
  return Slide->FFileName;
}

void TSlidePrepForm::PlayVideo(TSlide* Slide) {
  // The player reads the same stream headers that make the AVI library
  // assert or read past a frame; such a video cannot play.
  if (DamagedVideoStream(MediaFileName(Slide))) {
    VideoEnded();
    return;
  }
  try {
    Animate1->FileName = MediaFileName(Slide);
    Animate1->Display = this;
    Animate1->Open();
    // Where the renderer drew the still frame, in the window's client area.
    int w = Slide->FPicWidth, h = Slide->FPicHeight;
    int x = Slide->FPicLeft, y = Slide->FPicTop;
    if (Slide->Center) {
      x = static_cast<int>(Trunc((SlideCanvas->Width() - w) / 2.0L));
      y = static_cast<int>(Trunc((SlideCanvas->Height() - h) / 2.0L));
    }
    Animate1->SetDisplayRect(Rect(SlideCanvas->Left() + x, SlideCanvas->Top() + y, w, h));
    Animate1->SetNotify(true);
    Animate1->Play();
  } catch (const Exception&) {
    // A video that cannot be opened or played has ended at once.
    VideoEnded();
  }
}

void TSlidePrepForm::Animate1Stop(TObject*) {
  // Closing the player while a play is pending can still report it; the
  // slide it belonged to is gone by then.
  if (!Animate1->IsOpen()) return;
  VideoEnded();
}

void TSlidePrepForm::VideoEnded() {
  CloseVideo();
  if (!IsWinNT()) InitSound(800);
  TSlide* own = ShowSlide(FCurrentIndex);
  // The slide's additional time starts only now, after the video; without a current slide the
  // shortest wait is asked for.
  SlideTimer->SetInterval(ClampSlideInterval(own ? own->Additional_Time : 1));
  SlideTimer->SetEnabled(true);
}

// Next-slide preparation -----------------------------------------------------------------------

void TSlidePrepForm::JoinLoadThread() {
  if (!FLoadThread) return;
  FLoadThread->WaitFor();
  FLoadThread.reset();
}

void TSlidePrepForm::FreePreparation() {
  FNextBitmap.reset();
  FNextSlide.reset();
  JoinLoadThread();
  FLoadStream.reset();
  FDirtyRegion.Reset();
}

void TSlidePrepForm::StartImageLoad() {
  JoinLoadThread();
  FLoadStream = std::make_unique<TMemoryStream>();
  TSlide* slide = ShowSlide(FNextIndex);
  if (!slide) return;
  FLoadThread = std::make_unique<TImageLoadThread>(FShow, slide, FLoadStream.get(), nullptr, FZipMaster);
}

void TSlidePrepForm::PrepareNextSlide() {
  TSlide* slide = ShowSlide(FNextIndex);
  if (!slide) return;
  // The earlier copy goes first: a copy that cannot be made leaves none
  // rather than the last slide's.
  FNextSlide.reset();
  std::unique_ptr<TSlide> w = TSlide::CreateWorkCopy();
  w->ApplyStyleSheet(slide, FShow->FStyleSheet.get(), false);
  FNextSlide = std::move(w);
  TimeStamp("prepare", FNextIndex);
  FNextBitmap = std::make_unique<TBitmap>();
  const unsigned stops = DecodeStops();
  ComposeSlideBitmap(FNextSlide.get(), SlideCanvas, FNextBitmap.get(), FShowScreenSize);
  FNextBrokenOff = DecodeStops() != stops;
  TimeStamp("prepared", FNextIndex);
}

void TSlidePrepForm::ComposeSlideBitmap(TSlide* Slide, TImage* Image, TBitmap* Bitmap, TPoint ScreenSize) {
  Bitmap->SetSize(Image->Width(), Image->Height());
  TGraphic* onScreen = Image->Picture()->Graphic();
  if (onScreen && !onScreen->Empty()) {
    Bitmap->Canvas()->CopyMode = SRCCOPY;
    Bitmap->Canvas()->Draw(0, 0, onScreen);
  } else {
    // Nothing shown yet: the screen is black there.
    Bitmap->Canvas()->Brush.Color = clBlack;
    Bitmap->Canvas()->Brush.Style = bsSolid;
    Bitmap->Canvas()->FillRect(Rect(0, 0, Bitmap->Width(), Bitmap->Height()));
  }
  JoinLoadThread();
  TimeStamp("loaded");
  if (!FLoadStream) FLoadStream = std::make_unique<TMemoryStream>();
  FDirtyRegion.Reset(CreateRectRgn(0, 0, 0, 0));
  FLoadStream->SetPosition(0);
  const unsigned stops = DecodeStops();
  try {
    RenderSlide(Slide, ScreenSize, Bitmap, FShow, FLoadStream.get(), FDirtyRegion.Get());
  } catch (const std::exception&) {
    // A slide that cannot be drawn in full still plays with what was drawn:
    // an error here would stop the show or put a box over it.
  }
  // Read or not (a spacer), the file's bytes would sit on top of the next
  // slide change until the next load; but a decode broken off by input that
  // did not end the show is done again from them.
  if (DecodeStops() == stops) FLoadStream->Clear();
  if (!FZipMaster) return;
  TStringList files;
  FindFiles(FZipMaster->ExtrBaseDir + "\\*.*", &files, false, false, false);
  for (int i = 0; i < files.Count(); ++i) {
    uint8_t index = 0xFF;
    if (IsPictureFile(files.Strings(i), index) && index != VideoExtensionIndex) DeleteFileA(files.Strings(i).c_str());
  }
}
