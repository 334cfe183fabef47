/*
 * Supplies the COM basics that callers expect: interface lookup, start-up calls that simply
 * succeed, variant-to-text conversion and errors thrown as _com_error.
 */
#include "win/comutil.h"

#include <cstring>

#include "win/format.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Comparing bytes is enough because the members of a GUID leave no padding between them.
bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// Knows IUnknown alone. A successful call adds a reference that the caller must release; a failed
// one sets the result to null.
HRESULT IUnknown::QueryInterface(const IID& iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown) {
    AddRef();
    *object = this;
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT CoInitialize(void*) { return S_OK; }
HRESULT CoInitializeEx(void*, DWORD) { return S_OK; }
void CoUninitialize() {}
HRESULT OleRun(IUnknown* object) { return object ? S_OK : E_INVALIDARG; }

_bstr_t _variant_t::ToString() const {
  switch (vt) {
    case VT_BSTR:
      return _bstr_t(s_);
    case VT_I4:
      return _bstr_t(win::Format(L"%ld", l_));
    case VT_R8:
      // Fifteen significant digits hide binary rounding: 0.1 gives "0.1" and 2.0 gives "2".
      return _bstr_t(win::Format(L"%.15g", d_));
    case VT_BOOL:
      return _bstr_t(l_ ? L"True" : L"False");
    default:
      return _bstr_t();
  }
}

const wchar_t* _com_error::ErrorMessage() const {
  if (!description_.empty()) return description_.c_str();
  switch (hr_) {
    case E_FAIL: message_ = L"未指定的错误"; break;
    case E_POINTER: message_ = L"无效指针"; break;
    case E_INVALIDARG: message_ = L"参数错误"; break;
    case E_NOINTERFACE: message_ = L"不支持此接口"; break;
    case E_OUTOFMEMORY: message_ = L"内存不足"; break;
    case E_ACCESSDENIED: message_ = L"拒绝访问"; break;
    default: message_ = win::Format(L"未知错误 0x%08lX", static_cast<DWORD>(hr_)); break;
  }
  // The text lives in message_, so the pointer is good while the error object lives and until the
  // next call.
  return message_.c_str();
}

void _com_issue_error(HRESULT hr) { throw _com_error(hr); }
void _com_issue_errorex(HRESULT hr, const wchar_t* description) {
  throw _com_error(hr, description ? description : L"");
}
