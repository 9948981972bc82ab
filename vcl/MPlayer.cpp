/*
 * Drives one MCI device, sending each operation as an MCI command to the FDeviceID that Open
 * obtains. Flags turns the one-shot Notify and Wait settings into command flags, and Check turns
 * an MCI error code into an exception. Completion notices arrive as messages at a hidden window
 * owned by the player, which records the outcome in NotifyValue and then calls OnNotify. Play,
 * Pause, Resume and Stop need an open device and raise an error without one.
 */
#include "MPlayer.h"

#include <mmsystem.h>
#include <digitalv.h>

namespace vcl {

VCL_IMPLEMENT_CLASS(TMediaPlayer, TComponent)

TMediaPlayer::TMediaPlayer(TComponent* AOwner) : TComponent(AOwner) {
  // The handler captures this, so the window must not outlive the player; the destructor removes
  // it.
  FNotifyWnd = AllocateHWnd([this](TMessage& m) {
    if (m.Msg != MM_MCINOTIFY) {
      DefaultWndHandler(FNotifyWnd, m);
      return;
    }
    switch (m.WParam) {
      case MCI_NOTIFY_SUPERSEDED: NotifyValue = nvSuperseded; break;
      case MCI_NOTIFY_ABORTED: NotifyValue = nvAborted; break;
      case MCI_NOTIFY_FAILURE: NotifyValue = nvFailure; break;
      default: NotifyValue = nvSuccessful; break;
    }
    if (OnNotify) OnNotify(this);
  });
}

TMediaPlayer::~TMediaPlayer() {
  // The result is ignored because a destructor must not throw. The device goes first, while the
  // window it notifies still exists.
  if (FDeviceID) mciSendCommandA(FDeviceID, MCI_CLOSE, MCI_WAIT, 0);
  DeallocateHWnd(FNotifyWnd);
}

// Each setting is spent by one call. After SetWait(true), Play sends notify and wait, and the
// following Play sends notify alone.
unsigned TMediaPlayer::Flags(bool defaultNotify) {
  bool notify = FUseNotify ? FNotify : defaultNotify;
  bool wait = FUseWait && FWait;
  FUseNotify = FUseWait = false;
  return (notify ? MCI_NOTIFY : 0) | (wait ? MCI_WAIT : 0);
}

void TMediaPlayer::Check(unsigned long error) {
  if (!error) return;
  char text[256] = "";
  if (!mciGetErrorStringA(error, text, sizeof text)) lstrcpyA(text, "Unknown MCI error");
  throw EMCIDeviceError(text);
}

void TMediaPlayer::Open() {
  if (FDeviceID) Close();
  MCI_OPEN_PARMSA op{};
  op.dwCallback = reinterpret_cast<DWORD_PTR>(FNotifyWnd);
  op.lpstrElementName = FileName.c_str();
  unsigned flags = Flags(false) | MCI_OPEN_ELEMENT | MCI_OPEN_SHAREABLE;
  // For dtAutoSelect no type is given, and MCI picks the device from the file name's extension.
  if (DeviceType == dtAVIVideo) {
    op.lpstrDeviceType = "avivideo";
    flags |= MCI_OPEN_TYPE;
  }
  Check(mciSendCommandA(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&op)));
  // Stored before the window is attached, so Close or the destructor can still release the device
  // if MCI_WINDOW fails.
  FDeviceID = op.wDeviceID;
  if (Display) {
    MCI_DGV_WINDOW_PARMSA wp{};
    wp.hWnd = Display->Handle();
    Check(mciSendCommandA(FDeviceID, MCI_WINDOW, MCI_WAIT | MCI_DGV_WINDOW_HWND, reinterpret_cast<DWORD_PTR>(&wp)));
  }
}

void TMediaPlayer::SetDisplayRect(const TRect& r) {
  if (!FDeviceID) return;
  MCI_DGV_PUT_PARMS pp{};
  // A rectangle of 10, 20, 320, 240 therefore puts a picture 320 wide and 240 high at 10, 20.
  pp.rc = RECT{r.Left, r.Top, r.Right, r.Bottom};  // MCI reads right and bottom as width and height
  Check(mciSendCommandA(FDeviceID, MCI_PUT, MCI_WAIT | MCI_DGV_PUT_DESTINATION | MCI_DGV_RECT,
                        reinterpret_cast<DWORD_PTR>(&pp)));
}

TRect TMediaPlayer::DisplayRect() {
  if (!FDeviceID) return TRect();
  MCI_DGV_RECT_PARMS rp{};
  Check(mciSendCommandA(FDeviceID, MCI_WHERE, MCI_WAIT | MCI_DGV_WHERE_DESTINATION, reinterpret_cast<DWORD_PTR>(&rp)));
  return TRect(rp.rc.left, rp.rc.top, rp.rc.right, rp.rc.bottom);
}

void TMediaPlayer::Play() {
  if (!FDeviceID) throw EMCIDeviceError("Device not open");
  // Only a stopped device is rewound; a paused one goes on from where it is. With a length of 100,
  // position 100 seeks to the start and position 40 plays on from 40.
  if (AutoRewind && Mode() == mpStopped) {
    MCI_STATUS_PARMS sp{};
    sp.dwItem = MCI_STATUS_POSITION;
    mciSendCommandA(FDeviceID, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&sp));
    MCI_STATUS_PARMS len{};
    len.dwItem = MCI_STATUS_LENGTH;
    mciSendCommandA(FDeviceID, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&len));
    if (sp.dwReturn >= len.dwReturn) mciSendCommandA(FDeviceID, MCI_SEEK, MCI_WAIT | MCI_SEEK_TO_START, 0);
  }
  MCI_PLAY_PARMS pp{};
  pp.dwCallback = reinterpret_cast<DWORD_PTR>(FNotifyWnd);
  // The queries above pass MCI_WAIT directly, so the one-shot settings are still there for this
  // command.
  Check(mciSendCommandA(FDeviceID, MCI_PLAY, Flags(true), reinterpret_cast<DWORD_PTR>(&pp)));
}

void TMediaPlayer::Command(unsigned cmd) {
  if (!FDeviceID) throw EMCIDeviceError("Device not open");
  MCI_GENERIC_PARMS gp{reinterpret_cast<DWORD_PTR>(FNotifyWnd)};
  Check(mciSendCommandA(FDeviceID, cmd, Flags(false), reinterpret_cast<DWORD_PTR>(&gp)));
}

void TMediaPlayer::Pause() { Command(MCI_PAUSE); }
void TMediaPlayer::Resume() { Command(MCI_RESUME); }
void TMediaPlayer::Stop() { Command(MCI_STOP); }

void TMediaPlayer::Close() {
  // Taken before the check below, so pending Notify and Wait settings are used up even when
  // nothing is open.
  unsigned flags = Flags(false);
  if (!FDeviceID) return;
  MCI_GENERIC_PARMS gp{reinterpret_cast<DWORD_PTR>(FNotifyWnd)};
  unsigned id = FDeviceID;
  // Cleared before the command is checked, so the player counts as closed even if MCI reports an
  // error, and the destructor does not close the device again.
  FDeviceID = 0;
  Check(mciSendCommandA(id, MCI_CLOSE, flags, reinterpret_cast<DWORD_PTR>(&gp)));
}

TMPModes TMediaPlayer::Mode() {
  if (!FDeviceID) return mpNotReady;
  MCI_STATUS_PARMS sp{};
  sp.dwItem = MCI_STATUS_MODE;
  Check(mciSendCommandA(FDeviceID, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&sp)));
  // MCI_MODE_STOP is one above MCI_MODE_NOT_READY and gives 1, mpStopped. A value below the range
  // wraps to a huge unsigned number, which the next line maps to mpNotReady.
  unsigned long m = sp.dwReturn - MCI_MODE_NOT_READY;
  return m <= mpOpen ? static_cast<TMPModes>(m) : mpNotReady;
}

}  // namespace vcl
