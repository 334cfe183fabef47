#pragma once
// COM basics as the class library's compiler support gives them: result
// codes, reference-counted objects and their smart pointer, automation
// strings and variants, and the error object that wrapper methods throw.
#include <atomic>
#include <string>

#include "win/types.h"

typedef LONG HRESULT;
typedef short VARIANT_BOOL;
typedef wchar_t* BSTR;
typedef unsigned short VARTYPE;

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_ACCESSDENIED ((HRESULT)0x80070005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

extern const IID IID_IUnknown;

// Base of every COM object. Objects start with one reference owned by
// whoever made them.
class IUnknown {
 public:
  virtual HRESULT QueryInterface(const IID& iid, void** object);
  DWORD AddRef() { return ++refs_; }
  DWORD Release() {
    DWORD left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  IUnknown() = default;
  IUnknown(const IUnknown&) = delete;
  IUnknown& operator=(const IUnknown&) = delete;
  virtual ~IUnknown() = default;

 private:
  std::atomic<DWORD> refs_{1};
};

HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD model);
void CoUninitialize();
// Makes an object of a registered class (the XML document is the one class
// registered) and queries it for `iid`.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** object);
HRESULT OleRun(IUnknown* object);

// Automation string.
class _bstr_t {
 public:
  _bstr_t() = default;
  _bstr_t(const wchar_t* text) : s_(text ? text : L"") {}
  _bstr_t(const std::wstring& text) : s_(text) {}
  _bstr_t(std::wstring&& text) : s_(std::move(text)) {}
  operator const wchar_t*() const { return s_.c_str(); }
  const std::wstring& str() const { return s_; }
  // Hands the text over, leaving the string empty.
  std::wstring Detach() { return std::move(s_); }
  unsigned int length() const { return static_cast<unsigned int>(s_.size()); }
  _bstr_t& operator+=(const _bstr_t& other) {
    s_ += other.s_;
    return *this;
  }
  friend _bstr_t operator+(const _bstr_t& a, const _bstr_t& b) { return _bstr_t(a.s_ + b.s_); }
  friend bool operator==(const _bstr_t& a, const _bstr_t& b) { return a.s_ == b.s_; }
  friend bool operator!=(const _bstr_t& a, const _bstr_t& b) { return a.s_ != b.s_; }

 private:
  std::wstring s_;
};

enum VARENUM : VARTYPE {
  VT_EMPTY = 0, VT_NULL = 1, VT_I4 = 3, VT_R8 = 5, VT_BSTR = 8, VT_BOOL = 11, VT_UI1 = 17, VT_ARRAY = 0x2000
};

// Automation variant: empty, null, 32-bit integer, double, string, bool or
// an array of bytes (what a document loads from memory).
class _variant_t {
 public:
  _variant_t() = default;
  _variant_t(const wchar_t* text) : vt(VT_BSTR), s_(text ? text : L"") {}
  _variant_t(const _bstr_t& text) : vt(VT_BSTR), s_(text.str()) {}
  _variant_t(const std::wstring& text) : vt(VT_BSTR), s_(text) {}
  _variant_t(LONG value) : vt(VT_I4), l_(value) {}
  _variant_t(double value) : vt(VT_R8), d_(value) {}
  _variant_t(bool value) : vt(VT_BOOL), l_(value ? VARIANT_TRUE : VARIANT_FALSE) {}
  static _variant_t Null() {
    _variant_t v;
    v.vt = VT_NULL;
    return v;
  }
  static _variant_t Bytes(std::string bytes) {
    _variant_t v;
    v.vt = VT_ARRAY | VT_UI1;
    v.bytes_ = std::move(bytes);
    return v;
  }
  // The bytes of a byte array; null for any other kind.
  const std::string* GetBytes() const { return vt == (VT_ARRAY | VT_UI1) ? &bytes_ : nullptr; }
  // Text form, as a string conversion gives it ("" for empty and null).
  _bstr_t ToString() const;
  operator _bstr_t() const { return ToString(); }
  VARTYPE vt = VT_EMPTY;

 private:
  std::wstring s_;
  LONG l_ = 0;
  double d_ = 0.0;
  std::string bytes_;
};

// What a wrapper method throws when the object reports a failure.
class _com_error {
 public:
  explicit _com_error(HRESULT hr, std::wstring description = {}) : hr_(hr), description_(std::move(description)) {}
  HRESULT Error() const { return hr_; }
  _bstr_t Description() const { return _bstr_t(description_); }
  // The description, or the code's standard text.
  const wchar_t* ErrorMessage() const;

 private:
  HRESULT hr_;
  std::wstring description_;
  mutable std::wstring message_;
};

[[noreturn]] void _com_issue_error(HRESULT hr);
[[noreturn]] void _com_issue_errorex(HRESULT hr, const wchar_t* description);

// Smart pointer over a COM interface. Assigning a pointer of another
// interface queries the object for this one (null when it has none).
template <class T>
class _com_ptr_t {
 public:
  _com_ptr_t() = default;
  _com_ptr_t(std::nullptr_t) {}
  // Takes over the reference the caller holds.
  explicit _com_ptr_t(T* p, bool addRef) : p_(p) {
    if (p_ && addRef) p_->AddRef();
  }
  _com_ptr_t(const _com_ptr_t& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  _com_ptr_t(_com_ptr_t&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  template <class U>
  _com_ptr_t(const _com_ptr_t<U>& other) : p_(dynamic_cast<T*>(other.GetInterfacePtr())) {
    if (p_) p_->AddRef();
  }
  ~_com_ptr_t() { Release(); }
  _com_ptr_t& operator=(_com_ptr_t other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  _com_ptr_t& operator=(std::nullptr_t) {
    Release();
    return *this;
  }
  // Makes an object of the class and queries it for T.
  HRESULT CreateInstance(const CLSID& clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) {
    Release();
    IUnknown* unknown = nullptr;
    HRESULT hr = CoCreateInstance(clsid, outer, context, IID_IUnknown, reinterpret_cast<void**>(&unknown));
    if (FAILED(hr)) return hr;
    p_ = dynamic_cast<T*>(unknown);
    if (!p_) {
      unknown->Release();
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  void Release() {
    if (p_) {
      T* p = p_;
      p_ = nullptr;
      p->Release();
    }
  }
  T* Detach() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  void Attach(T* p) {
    Release();
    p_ = p;
  }
  T* operator->() const {
    if (!p_) _com_issue_error(E_POINTER);
    return p_;
  }
  T* GetInterfacePtr() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator!() const { return p_ == nullptr; }
  friend bool operator==(const _com_ptr_t& a, std::nullptr_t) { return a.p_ == nullptr; }
  friend bool operator!=(const _com_ptr_t& a, std::nullptr_t) { return a.p_ != nullptr; }

 private:
  T* p_ = nullptr;
};
