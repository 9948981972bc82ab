// Objects with class identity, ownership, lists, string lists and streams.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SysUtils.h"

// The Win32 window handle as windows.h declares it, so headers can name it
// without pulling windows.h in.
typedef struct HWND__* HWND;

namespace vcl {

class TObject;
using HANDLE_T = void*;  // a Win32 HANDLE, without pulling windows.h into every header

// Per-class information: name, parent class and the window messages the class
// declares handlers for (so renderers can ask "does this class or an ancestor
// handle WM_PRINT?").
struct TClassInfo {
  const char* Name;
  const TClassInfo* Parent;
  std::vector<unsigned> Messages;

  bool InheritsFrom(const TClassInfo* other) const;
  bool InheritsFromName(const char* name) const;  // case-insensitive
  // True when this class or an ancestor declares a handler for msg.
  bool HandlesMessage(unsigned msg) const;
};

// Declares the class-information accessors inside a class body; pair with
// VCL_IMPLEMENT_CLASS in the .cpp.
#define VCL_DECLARE_CLASS(Cls)                                                   \
 public:                                                                         \
  static const ::vcl::TClassInfo* StaticClassInfo();                             \
  const ::vcl::TClassInfo* ClassInfo() const override { return StaticClassInfo(); }

// VCL_IMPLEMENT_CLASS(TForm, TCustomForm, WM_PAINT, WM_ERASEBKGND)
#define VCL_IMPLEMENT_CLASS(Cls, ParentCls, ...)                                 \
  const ::vcl::TClassInfo* Cls::StaticClassInfo() {                              \
    static const ::vcl::TClassInfo info{#Cls, ParentCls::StaticClassInfo(), {__VA_ARGS__}}; \
    return &info;                                                                \
  }

class TObject {
 public:
  virtual ~TObject() = default;
  static const TClassInfo* StaticClassInfo();
  virtual const TClassInfo* ClassInfo() const { return StaticClassInfo(); }
  const char* ClassName() const { return ClassInfo()->Name; }
  bool InheritsFrom(const TClassInfo* c) const { return ClassInfo()->InheritsFrom(c); }
};

// Events are method pointers: a callable bound to an object.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TPersistent : public TObject {
  VCL_DECLARE_CLASS(TPersistent)
 public:
  // Copies Source into this object; a source this class does not know raises
  // EConvertError.
  virtual void Assign(const TPersistent* Source);

 protected:
  virtual void AssignTo(TPersistent* Dest) const;
};

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
  VCL_DECLARE_CLASS(TComponent)
 public:
  explicit TComponent(TComponent* AOwner = nullptr);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int i) const { return FComponents.at(static_cast<size_t>(i)); }
  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);
  // Frees every owned component.
  void DestroyComponents();

  std::string Name;
  intptr_t Tag = 0;

 protected:
  // Told when an owned component is inserted or removed.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 private:
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  bool FDestroying = false;
};

// Untyped pointer list.
class TList : public TObject {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  void* Items(int i) const { return FItems.at(static_cast<size_t>(i)); }
  void SetItem(int i, void* p) { FItems.at(static_cast<size_t>(i)) = p; }
  int Add(void* p) {
    FItems.push_back(p);
    return Count() - 1;
  }
  void Insert(int i, void* p) { FItems.insert(FItems.begin() + i, p); }
  void Delete(int i) { FItems.erase(FItems.begin() + i); }
  int IndexOf(void* p) const;
  int Remove(void* p);
  void Clear() { FItems.clear(); }
  void Exchange(int a, int b) { std::swap(FItems.at(static_cast<size_t>(a)), FItems.at(static_cast<size_t>(b))); }
  void Move(int from, int to);

 private:
  std::vector<void*> FItems;
};

class TStream;

// Strings with an optional object each.
class TStringList : public TPersistent {
  VCL_DECLARE_CLASS(TStringList)
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& Strings(int i) const { return FItems.at(static_cast<size_t>(i)).S; }
  void SetString(int i, const std::string& s) { FItems.at(static_cast<size_t>(i)).S = s; }
  TObject* Objects(int i) const { return FItems.at(static_cast<size_t>(i)).O; }
  void SetObject(int i, TObject* o) { FItems.at(static_cast<size_t>(i)).O = o; }
  int Add(const std::string& s) { return AddObject(s, nullptr); }
  int AddObject(const std::string& s, TObject* o);
  void Insert(int i, const std::string& s);
  void Delete(int i);
  void Clear() { FItems.clear(); }
  int IndexOf(const std::string& s) const;  // case-insensitive
  void Exchange(int a, int b);
  // Lines joined by CR LF, each line ended.
  std::string Text() const;
  // Splits at CR LF, LF or CR.
  void SetText(const std::string& text);
  void Assign(const TPersistent* Source) override;
  void LoadFromFile(const std::string& name);
  void SaveToFile(const std::string& name) const;

  bool Sorted = false;  // kept only as data; the show code never sorts

 private:
  struct Item {
    std::string S;
    TObject* O;
  };
  std::vector<Item> FItems;
};

// Streams ---------------------------------------------------------------

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream : public TObject {
 public:
  // Reads up to count bytes; answers how many were read.
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t p) { Seek(p, soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t newSize);
  // Raise EReadError / EWriteError when not all bytes move.
  void ReadBuffer(void* buffer, int32_t count);
  void WriteBuffer(const void* buffer, int32_t count);
  // Copies count bytes from source (count 0: the whole source from its start)
  // through a buffer of up to bufferSize bytes.
  int64_t CopyFrom(TStream& source, int64_t count, int32_t bufferSize = 0xF000);
};

class THandleStream : public TStream {
 public:
  explicit THandleStream(HANDLE_T h) : FHandle(h) {}
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  HANDLE_T Handle() const { return FHandle; }

 protected:
  HANDLE_T FHandle;
};

// Open modes and share modes combine as in the platform: fmOpenRead | fmShareDenyWrite.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFFFF,
};

class TFileStream : public THandleStream {
 public:
  // Raises EFOpenError / EFCreateError with the platform's message.
  TFileStream(const std::string& fileName, uint16_t mode);
  ~TFileStream() override;
  const std::string& FileName() const { return FFileName; }

 private:
  std::string FFileName;
};

class TMemoryStream : public TStream {
 public:
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t newSize) override;
  void Clear();
  void LoadFromStream(TStream& s);
  void LoadFromFile(const std::string& name);
  void SaveToStream(TStream& s);
  void SaveToFile(const std::string& name);
  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }

 private:
  std::vector<uint8_t> FData;
  int64_t FPos = 0;
};

// Window messages and message-receiving objects --------------------------

// One window message as a window procedure sees it; Result is what the
// procedure answers.
struct TMessage {
  unsigned Msg;
  uintptr_t WParam;
  intptr_t LParam;
  intptr_t Result;
};
using TWndMethod = std::function<void(TMessage& Message)>;

// A hidden window whose messages go to Method, for objects that are not
// controls (timers, threads, media players, sounds). Messages the method
// leaves alone should get DefWindowProc: call DefaultWndHandler.
HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(HWND Wnd);
void DefaultWndHandler(HWND Wnd, TMessage& Message);

// Reports an exception caught in a window procedure or an event; the
// application installs its handler. Called inside a catch block. A plain
// pointer, so it is set before any static constructor runs.
extern void (*ApplicationHandleException)(TObject* Sender);

// Threads -----------------------------------------------------------------

// The thread that started the program; the GUI thread.
extern const uint32_t MainThreadID;

// A worker thread. The OS thread is made suspended; because C++ builds the
// derived part after this constructor, a thread that is to run at once calls
// Start (or Resume) at the end of its own constructor. Free a thread only
// after it has finished (WaitFor), unless FreeOnTerminate frees it itself.
class TThread : public TObject {
 public:
  TThread();
  ~TThread() override;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();
  void Resume() { Start(); }
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  bool Finished() const { return FFinished; }
  bool Suspended() const { return FSuspended; }
  // Waits for the end of Execute and answers ReturnValue. On the GUI thread
  // it keeps serving Synchronize calls and sent messages meanwhile, so a
  // thread with an OnTerminate handler cannot deadlock it.
  uint32_t WaitFor();
  HANDLE_T Handle() const { return FHandle; }
  uint32_t ThreadID() const { return FThreadID; }

  bool FreeOnTerminate = false;
  // Runs on the GUI thread once Execute has returned.
  TNotifyEvent OnTerminate;

 protected:
  virtual void Execute() = 0;
  // Runs Method on the GUI thread and waits for it; an exception it raises
  // is raised again here.
  void Synchronize(const std::function<void()>& Method);
  virtual void DoTerminate();
  int32_t ReturnValue = 0;

 private:
  static unsigned __stdcall ThreadProc(void* self);
  HANDLE_T FHandle = nullptr;
  uint32_t FThreadID = 0;
  uint16_t FControlWord;
  volatile bool FTerminated = false;
  volatile bool FFinished = false;
  bool FSuspended = true;
};

// Runs the Synchronize calls that wait for the GUI thread; answers whether
// there were any. The message loop calls it.
bool CheckSynchronize();

}  // namespace vcl
