// Video playback through MCI.
#pragma once
#include <string>

#include "Controls.h"

namespace vcl {

enum TMPDeviceTypes { dtAutoSelect, dtAVIVideo };
// In the order of MCI's mode numbers (MCI_MODE_NOT_READY onwards).
enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };
enum TMPNotifyValues { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

class EMCIDeviceError : public Exception { using Exception::Exception; };

// An MCI device for one file. It shows no buttons of its own: the video
// plays in Display's window, in DisplayRect. Notify and Wait apply to the
// next command only; by default Play notifies and nothing waits. A failed
// command raises EMCIDeviceError with MCI's text.
class TMediaPlayer : public TComponent {
  VCL_DECLARE_CLASS(TMediaPlayer)
 public:
  explicit TMediaPlayer(TComponent* AOwner);
  ~TMediaPlayer() override;

  std::string FileName;
  TMPDeviceTypes DeviceType = dtAVIVideo;
  TWinControl* Display = nullptr;
  bool AutoRewind = true;
  // Kept as data: there is no button bar to show.
  bool Visible = true;

  void SetNotify(bool v) {
    FNotify = v;
    FUseNotify = true;
  }
  void SetWait(bool v) {
    FWait = v;
    FUseWait = true;
  }
  // Left, top, width, height in the display window's client coordinates.
  void SetDisplayRect(const TRect& r);
  TRect DisplayRect();

  void Open();
  void Play();
  void Pause();
  void Resume();
  void Stop();
  void Close();
  bool IsOpen() const { return FDeviceID != 0; }
  TMPModes Mode();
  unsigned DeviceID() const { return FDeviceID; }

  TMPNotifyValues NotifyValue = nvSuccessful;
  TNotifyEvent OnNotify;

 private:
  unsigned Flags(bool defaultNotify);
  void Command(unsigned cmd);
  void Check(unsigned long error);
  HWND FNotifyWnd;
  unsigned FDeviceID = 0;
  bool FNotify = false, FUseNotify = false;
  bool FWait = false, FUseWait = false;
};

}  // namespace vcl
