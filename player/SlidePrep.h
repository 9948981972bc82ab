// The playback window: plays a show full screen, slide after slide, keeps
// the next slide prepared one step ahead (its files extracted and read on a
// worker thread, SlidePrepLoadThread.h; its picture decoded and drawn here)
// and turns input into commands. The decisions it takes stand as small
// functions at the top (SlidePrepRules.cpp) so they can be checked without a
// show; the sound scheduling is SlidePrepSound.cpp.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/TransEffTypes.h"
#include "player/SlidePrepLoadThread.h"
#include "player/SlideShow.h"
#include "vcl/Classes.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/GdiObject.h"
#include "vcl/MPlayer.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace vcl {
class TZipMaster;
}
struct TSoundScheduleHost;

// Posted by the window to itself (both parameters 0): present the prepared
// next slide.
constexpr unsigned WM_SHOWNEXTSLIDE = WM_APP + 3;

// The slide timer never waits longer than this at a time; longer waits run
// as a countdown.
constexpr int MaxSlideTimerInterval = 60000;

// Decisions of the window ------------------------------------------------------

// A wait in milliseconds as the slide timer can arm it: 1..60000.
unsigned ClampSlideInterval(int64_t Ms);

// One tick of the slide timer's countdown: the armed interval is taken off
// the remaining wait (not the time that really passed). Either the slide
// ends now, or the timer is armed again with NextInterval.
struct TSlideTimerTick {
  int32_t Remaining;
  bool ChangeSlide;
  unsigned NextInterval;  // when not ChangeSlide
};
TSlideTimerTick SlideTimerTick(int32_t Remaining, unsigned ArmedInterval);

// The index after Index: the next slide whose schedule allows it now, or,
// past the last slide, 0 when looping (taken without asking its schedule)
// and Count otherwise.
int FindNextSlideIndex(int Index, int Count, bool Loop, const std::function<bool(int)>& ActiveNow);

// Whether the slide timer runs for a presented slide under its rule: the
// sound rules wait for the channel's end or sync point when it holds a
// sound; a video slide waits for the video's end.
bool SlideTimerRunsFor(TSlideDurationType Rule, bool Video, bool HaveForeSound, bool HaveBackSound);

// The time the slide still has once it is on screen, by its rule: the rule's
// time less what the slide change took for the time rule, 1500 ms for a
// sync rule on an empty channel, else 0.
int32_t RemainingAfterPresent(TSlideDurationType Rule, int32_t AdditionalTime, uint32_t ElapsedMs, bool HaveForeSound,
                              bool HaveBackSound);

// A keyboard message ($100..$108) for Wnd waits in the queue. The message is
// left where it is.
bool KeyboardMessageWaiting(HWND Wnd);
// The windowed mode's abort rule: a waiting key-down of one of the command
// keys, or else a waiting left or right button press.
bool WindowedAbortWaiting(HWND Wnd);
// Input that ends a screen-saver show waits for the thread: a keyboard
// message for Wnd, a left button press, or a mouse move once the window has
// its reference position. Left where it is.
bool EndingInputWaiting(HWND Wnd, bool HaveMouseReference);

// The canvas rectangle at the show's aspect ratio (height / width), centred
// in the client area.
vcl::TRect FitToAspect(int ClientWidth, int ClientHeight, float AspectRatio);

// Name as a plain file name inside the temporary folder, or "" when it
// could reach anything else (folders, drives, wildcards, "." and "..").
std::string PlainFileName(const std::string& Name);

// The system's screen-saver password check, without the window's
// bookkeeping: no key or a value of 0 passes, as does a missing PASSWORD.CPL
// (looked for in SystemFolder) or one without VerifyScreenSavePwd.
bool SystemPasswordCheck(HWND Wnd, const std::string& SystemFolder);
// Whether that check would ask anything: a password is set and the system
// has the checker.
bool PasswordCheckApplies(const std::string& SystemFolder);

// The go-to-slide command's choice: shows the dialog with Index preselected
// and answers True with the chosen index in Index, or False when cancelled.
bool ChooseSlideToGoTo(TSlideShow* Show, int& Index);

// The playback window -------------------------------------------------------------

class TSlidePrepForm : public vcl::TForm {
  VCL_DECLARE_CLASS(TSlidePrepForm)
 public:
  // Built with the application as owner.
  TSlidePrepForm(vcl::TComponent* AOwner, int StartIndex, vcl::TPoint ShowScreenSize, TSlideShow* Show, bool Windowed,
                 bool ScreenSaver, vcl::TZipMaster* ZipMaster);
  ~TSlidePrepForm() override;

  vcl::TImage* SlideCanvas;
  vcl::TButton* btnResume;
  vcl::TButton* btnAbort;
  vcl::TMediaPlayer* Animate1;
  vcl::TTimer* SlideTimer;
  vcl::TTimer* ScreenSaverTimer;
  vcl::TPopupMenu* PopupMenu1;
  vcl::TMenuItem* Back1;
  vcl::TMenuItem* Forward1;
  vcl::TMenuItem* GoToSlide1;
  vcl::TMenuItem* N1;
  vcl::TMenuItem* Pause1;
  vcl::TMenuItem* Stop1;

  // Set by the creator before it shows the window.
  bool FLoop = false;
  bool FHideCursor = false;

  // Event handlers.
  void FormActivate(vcl::TObject* Sender);
  void FormCanResize(vcl::TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize);
  void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
  void FormCloseQuery(vcl::TObject* Sender, bool& CanClose);
  void FormCreate(vcl::TObject* Sender);
  void FormKeyDown(vcl::TObject* Sender, uint16_t& Key, vcl::TShiftState Shift);
  void FormPaint(vcl::TObject* Sender);
  void FormResize(vcl::TObject* Sender);
  void FormShow(vcl::TObject* Sender);
  void SlideCanvasMouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
  void SlideCanvasMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
  void btnResumeClick(vcl::TObject* Sender);
  void btnAbortClick(vcl::TObject* Sender);
  void Animate1Stop(vcl::TObject* Sender);
  void SlideTimerTimer(vcl::TObject* Sender);
  void ScreenSaverTimerTimer(vcl::TObject* Sender);
  void Back1Click(vcl::TObject* Sender);
  void Forward1Click(vcl::TObject* Sender);
  void GoToSlide1Click(vcl::TObject* Sender);
  void Pause1Click(vcl::TObject* Sender);
  void Stop1Click(vcl::TObject* Sender);

  // Message handlers.
  void WMShowNextSlide();
  void WMEraseBkgnd(vcl::TMessage& Message);

  void TransitionAbortQuery(vcl::TObject* Sender, TTransitionEffect* Transition, bool& Abort);

  void SetCursorVisible(bool Show);
  void StartShow();
  void SkipToNextSlide();
  bool VerifyScreenSaverPassword();

  // Slide change and preparation.
  bool PresentSlide(TSlide* Slide);
  void FindNextSlide();
  void StartImageLoad();
  void PrepareNextSlide();
  void ComposeSlideBitmap(TSlide* Slide, vcl::TImage* Image, vcl::TBitmap* Bitmap, vcl::TPoint ScreenSize);

  // Sound scheduling (SlidePrepSound.cpp).
  bool ManageSound(TSlide* Slide);
  void SyncSoundsToSlide(int Index);
  void FreeSounds();
  // Whether channel Kind (0 fore, 1 back) holds a sound.
  bool HasSound(int Kind) const;
  // The channel's end ends the slide after the show's Additional_Time.
  void WatchSoundEnd(int Kind);
  // The channel reaching Ms ends the slide; False when it holds no sound.
  bool WatchSoundSync(int Kind, int32_t Ms);
  // The go-to dialog and the pause screen leave the sounds playing but
  // without their notifications, or pause and resume them.
  void ClearSoundWatches();
  void PauseSounds();
  void ResumeSounds();

  // How many slide changes have presented a slide; tests wait on it.
  unsigned SlideChanges() const { return FSlideChanges; }
  int NextIndex() const { return FNextIndex; }
  int CurrentIndex() const { return FCurrentIndex; }

  // Test hooks. StopForTest ends the show from outside: the window stops as
  // after Escape, without the key's slide change or password check, and its
  // modal loop returns. SetNextIndexForTest sets where FindNextSlide searches
  // from.
  void StopForTest();
  void SetNextIndexForTest(int Index) { FNextIndex = Index; }

 protected:
  void Dispatch(vcl::TMessage& Message) override;

 private:
  void MenuKey(uint16_t Key);
  void StepBack();
  void CloseVideo();
  void VideoEnded();
  void PlayVideo(TSlide* Slide);
  void ShowPauseScreen();
  std::string MediaFileName(TSlide* Slide) const;
  void JoinLoadThread();
  void FreePreparation();
  bool HaveSlides() const;
  TSlide* ShowSlide(int Index) const;
  TSoundScheduleHost SoundHost();

  int FNextIndex = 0;
  std::unique_ptr<vcl::TBitmap> FNextBitmap;
  vcl::TGdiObject<HRGN> FDirtyRegion;
  std::unique_ptr<TSlide> FNextSlide;
  int FCurrentIndex = 0;
  bool FStopping = false;
  int32_t FRemaining = 0;
  bool FPaused = false;
  int FLastMouseX = -1;
  int FLastMouseY = -1;
  int32_t FTransitionTime = 0;
  // Declared before its worker: a worker freed with the window (its
  // destructor waits for it) has ended before the stream goes.
  std::unique_ptr<vcl::TMemoryStream> FLoadStream;
  std::unique_ptr<TImageLoadThread> FLoadThread;
  int FStartIndex;
  TSlideShow* FShow;
  vcl::TPoint FShowScreenSize;
  bool FWindowed;
  bool FScreenSaver;
  vcl::TZipMaster* FZipMaster;
  unsigned FSlideChanges = 0;
  unsigned FTimerSteps = 0;
  bool FMenuChoice = false;
  // Input broke the next slide's picture decode off; unless it ended the
  // show, the slide is prepared again before it is presented.
  bool FNextBrokenOff = false;
};

// Set once the password check has passed in this process; never reset.
extern bool PasswordVerified;
