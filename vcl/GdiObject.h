// One owner for a GDI object (a region, bitmap, palette, brush, pen or
// font): it is deleted once, when its owner goes or takes another, on every
// path out, exceptions included.
#pragma once
#include <windows.h>

#include <utility>

namespace vcl {

template <class H>
class TGdiObject {
 public:
  TGdiObject() = default;
  explicit TGdiObject(H Handle) : FHandle(Handle) {}
  ~TGdiObject() { Reset(); }
  TGdiObject(TGdiObject&& Other) noexcept : FHandle(Other.Release()) {}
  TGdiObject& operator=(TGdiObject&& Other) noexcept {
    if (this != &Other) Reset(Other.Release());
    return *this;
  }
  TGdiObject(const TGdiObject&) = delete;
  TGdiObject& operator=(const TGdiObject&) = delete;

  H Get() const { return FHandle; }
  explicit operator bool() const { return FHandle != nullptr; }
  // Hands the object over: the caller deletes it.
  H Release() { return std::exchange(FHandle, nullptr); }
  // Deletes the object held, if any, and holds Handle.
  void Reset(H Handle = nullptr) {
    if (FHandle && FHandle != Handle) DeleteObject(FHandle);
    FHandle = Handle;
  }

 private:
  H FHandle = nullptr;
};

}  // namespace vcl
