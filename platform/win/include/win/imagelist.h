#pragma once
// Image lists: headless, they only count their images.
#include "win/wnd.h"

#define ILC_MASK 0x0001
#define ILC_COLOR8 0x0008
#define ILC_COLOR24 0x0018
#define ILC_COLOR32 0x0020
#define MAKEINTRESOURCEW(id) ((const wchar_t*)(uintptr_t)(WORD)(id))
#define MAKEINTRESOURCE MAKEINTRESOURCEW

// An icon of a module's resources (the id stands for the icon).
HICON LoadIconW(HINSTANCE module, const wchar_t* name);

class CImageList : public CObject {
 public:
  CImageList() = default;
  ~CImageList() override = default;
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // From a bitmap resource holding images of `cx` pixels side by side.
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
  int Add(HICON icon);
  int GetImageCount() const { return count_; }
  COLORREF SetBkColor(COLORREF color);
  BOOL DeleteImageList();
  bool IsCreated() const { return created_; }

 private:
  bool created_ = false;
  int count_ = 0;
  int cx_ = 0, cy_ = 0;
  COLORREF background_ = 0;
};
