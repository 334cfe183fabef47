#pragma once
// The kernel's registry classes. A TRegObject is a key below a root hive; a
// TRegProperty is a named property (subkey) of it holding text values.
#include "kernel/twcstring.h"
#include "win/registry.h"

// The package's own registry key, below HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE.
CString GetRegLocation();

class TRegObject {
 public:
  explicit TRegObject(const wchar_t* key = L"") : key_(key ? key : L"") {}
  virtual ~TRegObject() = default;
  void SetTopRootKey(HKEY root) { root_ = root; }
  HKEY GetTopRootKey() const { return root_; }
  const CString& GetKey() const { return key_; }

 protected:
  CString key_;
  HKEY root_ = HKEY_CURRENT_USER;
};

class TRegProperty : public TRegObject {
 public:
  TRegProperty(const wchar_t* key, const wchar_t* property) : TRegObject(key), property_(property ? property : L"") {}
  // False when the value is missing or no text.
  bool GetValue(const wchar_t* name, CString& value) const;
  // Writes a text value (expandable text when `expand`); false on failure.
  bool SetValue(const wchar_t* name, const wchar_t* value, bool expand = false);

 private:
  CString Path() const;
  CString property_;
};
