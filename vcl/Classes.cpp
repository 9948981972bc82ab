/*
 * Implements the base of the class library: class information, components that own others, lists,
 * streams, message windows and threads. Class queries walk the Parent chain up to TObject, and a
 * component deletes what it owns before it leaves its own owner. Streams build their checked calls
 * and copies on Read, Write and Seek, which file and memory streams supply. A worker thread passes
 * a method to the main thread through one locked queue and blocks until CheckSynchronize has run
 * it; a hidden window made by AllocateHWnd, or WaitFor, sees to that call.
 */
#include "Classes.h"

#include <windows.h>

#include <process.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>

#include "System.h"

namespace vcl {

// Compares addresses, so it relies on one TClassInfo per class. The walk begins at the class
// itself, which therefore counts as its own descendant; a null other gives false.
bool TClassInfo::InheritsFrom(const TClassInfo* other) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (c == other) return true;
  return false;
}

bool TClassInfo::InheritsFromName(const char* name) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (SameText(c->Name, name)) return true;
  return false;
}

// A message listed by an ancestor counts for its descendants too.
bool TClassInfo::HandlesMessage(unsigned msg) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (std::find(c->Messages.begin(), c->Messages.end(), msg) != c->Messages.end()) return true;
  return false;
}

const TClassInfo* TObject::StaticClassInfo() {
  static const TClassInfo info{"TObject", nullptr, {}};
  return &info;
}

VCL_IMPLEMENT_CLASS(TPersistent, TObject)
VCL_IMPLEMENT_CLASS(TComponent, TPersistent)
VCL_IMPLEMENT_CLASS(TStringList, TPersistent)

void TPersistent::Assign(const TPersistent* Source) {
  // The source does the copying, through its AssignTo. The base AssignTo throws, so a pair of
  // classes that neither side knows ends in EConvertError.
  if (Source) {
    Source->AssignTo(this);
    return;
  }
  throw EConvertError(std::string("Cannot assign a nil to a ") + ClassName());
}

void TPersistent::AssignTo(TPersistent* Dest) const {
  throw EConvertError(std::string("Cannot assign a ") + ClassName() + " to a " + Dest->ClassName());
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* c) {
  // Leaves the old owner first, so that two owners never both delete it.
  if (c->FOwner) c->FOwner->RemoveComponent(c);
  c->FOwner = this;
  FComponents.push_back(c);
  Notification(c, opInsert);
}

void TComponent::RemoveComponent(TComponent* c) {
  auto it = std::find(FComponents.begin(), FComponents.end(), c);
  if (it == FComponents.end()) return;
  FComponents.erase(it);
  c->FOwner = nullptr;
  Notification(c, opRemove);
}

void TComponent::DestroyComponents() {
  // Last first, so later components (which may use earlier ones) go first.
  while (!FComponents.empty()) {
    // The list is read afresh each round, because a destructor may take other components out of
    // it. With FOwner cleared, the deleted component does not call RemoveComponent here, and
    // opRemove goes out while it still exists.
    TComponent* c = FComponents.back();
    FComponents.pop_back();
    c->FOwner = nullptr;
    Notification(c, opRemove);
    delete c;
  }
}

void TComponent::Notification(TComponent*, TOperation) {}

int TList::IndexOf(void* p) const {
  auto it = std::find(FItems.begin(), FItems.end(), p);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

int TList::Remove(void* p) {
  int i = IndexOf(p);
  if (i >= 0) Delete(i);
  return i;
}

// The target index counts after the removal: Move(0, 2) on A B C D first leaves B C D, then gives
// B C A D.
void TList::Move(int from, int to) {
  if (from == to) return;
  void* p = Items(from);
  Delete(from);
  Insert(to, p);
}

int TStringList::AddObject(const std::string& s, TObject* o) {
  FItems.push_back({s, o});
  return Count() - 1;
}

void TStringList::Insert(int i, const std::string& s) {
  // An index equal to Count() is allowed and appends.
  if (i < 0 || i > Count()) throw EListError("List index out of bounds (" + IntToStr(i) + ")");
  FItems.insert(FItems.begin() + i, Item{s, nullptr});
}

void TStringList::Delete(int i) {
  if (i < 0 || i >= Count()) throw EListError("List index out of bounds (" + IntToStr(i) + ")");
  FItems.erase(FItems.begin() + i);
}

int TStringList::IndexOf(const std::string& s) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i].S, s)) return static_cast<int>(i);
  return -1;
}

// A bad index raises std::out_of_range from at(), not EListError as in Insert and Delete.
void TStringList::Exchange(int a, int b) { std::swap(FItems.at(static_cast<size_t>(a)), FItems.at(static_cast<size_t>(b))); }

std::string TStringList::Text() const {
  std::string r;
  for (const Item& it : FItems) r += it.S + "\r\n";
  return r;
}

// CR LF, a lone CR and a lone LF each end one line, so "a\r\n\r\nb" gives "a", "" and "b". A break
// at the very end adds no empty line, which lets the output of Text() load back with the same
// count.
void TStringList::SetText(const std::string& text) {
  Clear();
  size_t i = 0, n = text.size();
  while (i < n) {
    size_t j = i;
    while (j < n && text[j] != '\r' && text[j] != '\n') ++j;
    Add(text.substr(i, j - i));
    if (j < n && text[j] == '\r') ++j;
    if (j < n && text[j] == '\n') ++j;
    i = j;
  }
}

void TStringList::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TStringList*>(Source)) {
    if (s != this) FItems = s->FItems;
    return;
  }
  TPersistent::Assign(Source);
}

void TStringList::LoadFromFile(const std::string& name) {
  TMemoryStream m;
  m.LoadFromFile(name);
  SetText(std::string(reinterpret_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size())));
}

void TStringList::SaveToFile(const std::string& name) const {
  TFileStream f(name, fmCreate);
  std::string t = Text();
  f.WriteBuffer(t.data(), static_cast<int32_t>(t.size()));
}

// Streams ---------------------------------------------------------------

int64_t TStream::Size() {
  // Measured by seeking to the end and back, so it needs a stream that can seek.
  int64_t pos = Seek(0, soCurrent);
  int64_t end = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return end;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, int32_t count) {
  // All or an exception: a short read throws, though the bytes it did get are already consumed.
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count, int32_t bufferSize) {
  // A count of 0 means the whole source from its start; another count copies from the source's
  // current position.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  int64_t result = count;
  // No larger than the data: a count of 10 with a bufferSize of 4 copies 4, 4 and 2 bytes.
  std::vector<uint8_t> buf(static_cast<size_t>(std::clamp<int64_t>(count, 0, std::max<int32_t>(bufferSize, 1))));
  while (count > 0) {
    int32_t n = static_cast<int32_t>(std::min<int64_t>(count, static_cast<int64_t>(buf.size())));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    count -= n;
  }
  return result;
}

int32_t THandleStream::Read(void* buffer, int32_t count) {
  DWORD got = 0;
  // A failed read returns 0 just as the end of the file does; ReadBuffer turns either into
  // EReadError.
  if (count <= 0 || !ReadFile(FHandle, buffer, static_cast<DWORD>(count), &got, nullptr)) return 0;
  return static_cast<int32_t>(got);
}

int32_t THandleStream::Write(const void* buffer, int32_t count) {
  DWORD put = 0;
  if (count <= 0 || !WriteFile(FHandle, buffer, static_cast<DWORD>(count), &put, nullptr)) return 0;
  return static_cast<int32_t>(put);
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
  LARGE_INTEGER d, r;
  d.QuadPart = offset;
  // The cast needs TSeekOrigin to number its values like FILE_BEGIN, FILE_CURRENT and FILE_END.
  if (!SetFilePointerEx(FHandle, d, &r, static_cast<DWORD>(origin))) return -1;
  return r.QuadPart;
}

void THandleStream::SetSize(int64_t newSize) {
  // SetEndOfFile cuts or extends at the file pointer, so the position ends up at newSize.
  Seek(newSize, soBeginning);
  if (!SetEndOfFile(FHandle)) throw EStreamError("Stream size cannot be changed");
}

static std::string LastErrorText() {
  char buf[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, buf,
                           sizeof buf, nullptr);
  std::string s(buf, n);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
  return s;
}

static HANDLE OpenFileHandle(const std::string& name, uint16_t mode) {
  if (mode == fmCreate)
    return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  static const DWORD access[3] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  static const DWORD share[5] = {FILE_SHARE_READ | FILE_SHARE_WRITE, 0, FILE_SHARE_READ, FILE_SHARE_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE};
  // The low two bits choose the access and bits 4 to 7 the sharing: 0x20 gives a = 0 and s = 2,
  // reading with FILE_SHARE_READ. fmCreate is a value of its own and is tested before this split.
  unsigned a = mode & 3, s = (mode & 0xF0) >> 4;
  if (a > 2 || s > 4) {
    // Gives the TFileStream constructor a reason to report, as CreateFileA was not called.
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileA(name.c_str(), access[a], share[s], nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : THandleStream(OpenFileHandle(fileName, mode)), FFileName(fileName) {
  if (FHandle == INVALID_HANDLE_VALUE) {
    // Fetched before the message is put together, since later calls may change the last error.
    std::string why = LastErrorText();
    if (mode == fmCreate) throw EFCreateError("Cannot create file \"" + fileName + "\". " + why);
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + why);
  }
}

TFileStream::~TFileStream() {
  if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
}

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
  // Seek lets FPos lie past the end; reading there returns 0.
  if (count <= 0 || FPos >= Size()) return 0;
  int64_t n = std::min<int64_t>(count, Size() - FPos);
  std::memcpy(buffer, FData.data() + FPos, static_cast<size_t>(n));
  FPos += n;
  return static_cast<int32_t>(n);
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  // With 4 bytes held and FPos at 10, writing 2 grows the data to 12. A write inside the data
  // overwrites and keeps the size.
  int64_t end = FPos + count;
  if (end > Size()) FData.resize(static_cast<size_t>(end));
  std::memcpy(FData.data() + FPos, buffer, static_cast<size_t>(count));
  FPos = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPos : Size();
  int64_t p = base + offset;
  // Clamped at the start only; a position past the end is kept until a Write or SetSize.
  if (p < 0) p = 0;
  FPos = p;
  return FPos;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) newSize = 0;
  FData.resize(static_cast<size_t>(newSize));
  if (FPos > newSize) FPos = newSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPos = 0;
}

void TMemoryStream::LoadFromStream(TStream& s) {
  s.SetPosition(0);
  // Size() puts the position back at 0, so the read below starts with the first byte.
  int64_t n = s.Size();
  SetSize(n);
  if (n > 0) s.ReadBuffer(FData.data(), static_cast<int32_t>(n));
  FPos = 0;
}

void TMemoryStream::LoadFromFile(const std::string& name) {
  TFileStream f(name, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

void TMemoryStream::SaveToStream(TStream& s) {
  // Writes the whole content whatever FPos is, and leaves FPos alone.
  if (!FData.empty()) s.WriteBuffer(FData.data(), static_cast<int32_t>(FData.size()));
}

void TMemoryStream::SaveToFile(const std::string& name) {
  TFileStream f(name, fmCreate);
  SaveToStream(f);
}

// Message-receiving windows -------------------------------------------

void (*ApplicationHandleException)(TObject* Sender) = nullptr;

static const char kUtilWindowClass[] = "TPUtilWindow";

static LRESULT CALLBACK UtilWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* method = reinterpret_cast<TWndMethod*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
  // No method is stored while CreateWindowExA runs or once DeallocateHWnd has cleared it; the
  // default handling serves those messages.
  if (!method || !*method) return DefWindowProcA(wnd, msg, wp, lp);
  TMessage m{msg, wp, lp, 0};
  // Exceptions must not unwind through the system's window-procedure frames.
  try {
    (*method)(m);
  } catch (...) {
    if (ApplicationHandleException) ApplicationHandleException(nullptr);
  }
  return m.Result;
}

HWND AllocateHWnd(TWndMethod Method) {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  if (!GetClassInfoA(inst, kUtilWindowClass, &wc)) {
    wc.lpfnWndProc = UtilWndProc;
    wc.hInstance = inst;
    wc.lpszClassName = kUtilWindowClass;
    RegisterClassA(&wc);
  }
  HWND wnd = CreateWindowExA(WS_EX_TOOLWINDOW, kUtilWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             inst, nullptr);
  if (!wnd) throw EOutOfResources("Cannot create a message window");
  // The window holds this heap copy until DeallocateHWnd deletes it.
  SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new TWndMethod(std::move(Method))));
  return wnd;
}

void DeallocateHWnd(HWND Wnd) {
  if (!Wnd) return;
  auto* method = reinterpret_cast<TWndMethod*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
  // Cleared before DestroyWindow, whose own messages would otherwise still reach the method.
  SetWindowLongPtrA(Wnd, GWLP_USERDATA, 0);
  DestroyWindow(Wnd);
  delete method;
}

void DefaultWndHandler(HWND Wnd, TMessage& Message) {
  Message.Result = DefWindowProcA(Wnd, Message.Msg, Message.WParam, Message.LParam);
}

// Threads -----------------------------------------------------------------

// Static initialisation runs on the thread that starts the program.
const uint32_t MainThreadID = GetCurrentThreadId();

namespace {

// Lives on the stack of the thread in Synchronize, and is valid only until Done is set.
struct SyncRequest {
  const std::function<void()>* Method;
  HANDLE Done;
  std::exception_ptr Error;
};

std::mutex gSyncLock;
std::deque<SyncRequest*> gSyncQueue;
// Set whenever a request is queued, so a waiting GUI thread wakes up.
HANDLE gSyncEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
HWND gSyncWindow = nullptr;

void EnsureSyncWindow() {
  // Windows delivers a window's messages to the thread that created it, so only the main thread
  // may make this one.
  if (gSyncWindow || GetCurrentThreadId() != MainThreadID) return;
  gSyncWindow = AllocateHWnd([](TMessage& m) {
    if (m.Msg == WM_USER) CheckSynchronize();
    else DefaultWndHandler(gSyncWindow, m);
  });
}

}  // namespace

bool CheckSynchronize() {
  if (GetCurrentThreadId() != MainThreadID) return false;
  bool any = false;
  for (;;) {
    SyncRequest* r;
    {
      // The lock covers only the queue. It is released before the method runs, so other threads
      // can queue meanwhile.
      std::lock_guard<std::mutex> g(gSyncLock);
      if (gSyncQueue.empty()) return any;
      r = gSyncQueue.front();
      gSyncQueue.pop_front();
    }
    any = true;
    try {
      (*r->Method)();
    } catch (...) {
      r->Error = std::current_exception();
    }
    // The last use of r: once Done is set, the waiting thread may return and the request is gone.
    // Error has to be stored before this.
    SetEvent(r->Done);
  }
}

TThread::TThread() : FControlWord(Get8087CW()) {
  EnsureSyncWindow();
  unsigned id = 0;
  // Starts suspended, so that a derived constructor can finish before Execute runs; Start lets it
  // go.
  FHandle = reinterpret_cast<HANDLE_T>(_beginthreadex(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, &id));
  if (!FHandle) throw EOSError("Thread creation error: " + IntToStr(GetLastError()));
  FThreadID = id;
}

TThread::~TThread() {
  if (FHandle && !FFinished) {
    // A thread that never ran skips Execute and just ends.
    Terminate();
    // A suspended thread must run to end, or WaitFor would never return. The check after it keeps
    // a thread from waiting for itself.
    if (FSuspended) Start();
    if (GetCurrentThreadId() != FThreadID) WaitFor();
  }
  if (FHandle) CloseHandle(static_cast<HANDLE>(FHandle));
}

void TThread::Start() {
  if (!FSuspended) return;
  FSuspended = false;
  ResumeThread(static_cast<HANDLE>(FHandle));
}

unsigned __stdcall TThread::ThreadProc(void* self) {
  auto* t = static_cast<TThread*>(self);
  Set8087CW(t->FControlWord);
  if (!t->FTerminated) {
    try {
      t->Execute();
    } catch (...) {
      // A thread's own failures end the thread quietly, as they do for the
      // platform's threads.
    }
  }
  // Read before DoTerminate, as the OnTerminate handler may delete the object; after it, t is
  // touched only when freeIt is set.
  bool freeIt = t->FreeOnTerminate;
  unsigned result = static_cast<unsigned>(t->ReturnValue);
  // Set before the delete below, so the destructor neither terminates nor waits.
  t->FFinished = true;
  try {
    t->DoTerminate();
  } catch (...) {
  }
  if (freeIt) delete t;
  return result;
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

void TThread::Synchronize(const std::function<void()>& Method) {
  // Queued from the main thread, the method would wait for the very thread that has to run it.
  if (GetCurrentThreadId() == MainThreadID) {
    Method();
    return;
  }
  SyncRequest r{&Method, CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr};
  {
    std::lock_guard<std::mutex> g(gSyncLock);
    gSyncQueue.push_back(&r);
  }
  // The event wakes a main thread blocked in WaitFor, the posted message one in its message loop.
  // Whichever comes second finds the queue empty, which does no harm.
  SetEvent(gSyncEvent);
  if (gSyncWindow) PostMessageA(gSyncWindow, WM_USER, 0, 0);
  WaitForSingleObject(r.Done, INFINITE);
  CloseHandle(r.Done);
  if (r.Error) std::rethrow_exception(r.Error);
}

uint32_t TThread::WaitFor() {
  HANDLE h = static_cast<HANDLE>(FHandle);
  if (GetCurrentThreadId() == MainThreadID) {
    HANDLE both[2] = {h, gSyncEvent};
    for (;;) {
      // Waiting on the handle alone would deadlock with a thread that is itself blocked in
      // Synchronize or in SendMessage to a main-thread window.
      DWORD w = MsgWaitForMultipleObjects(2, both, FALSE, INFINITE, QS_SENDMESSAGE);
      if (w == WAIT_OBJECT_0) break;
      if (w == WAIT_OBJECT_0 + 1) {
        CheckSynchronize();
      } else {
        // Lets messages sent from other threads through without touching
        // the posted ones.
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
      }
    }
  } else {
    WaitForSingleObject(h, INFINITE);
  }
  DWORD code = 0;
  // The exit code is what ThreadProc returned, the thread's ReturnValue.
  GetExitCodeThread(h, &code);
  return code;
}

}  // namespace vcl
