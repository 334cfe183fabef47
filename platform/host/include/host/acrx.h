/*
 * Declares how the host talks to applications: an entry point of type AcRxEntryPoint receives a
 * message code with an untyped pointer and answers with a return code. Shared services are kept by
 * name in a registry as AcRxObject pointers and narrowed to their class with cast.
 */
#pragma once
// Application messages, the system registry and the dynamic linker.
#include <map>
#include <string>

namespace AcRx {
enum AppMsgCode {
  kNullMsg = 0,
  kInitAppMsg = 1,
  kUnloadAppMsg = 2,
  kLoadDwgMsg = 3,
  kUnloadDwgMsg = 4,
  kInvkSubrMsg = 5,
  kCfgMsg = 6,
  kEndMsg = 7,
  kQuitMsg = 8,
  kSaveMsg = 9,
};
enum AppRetCode { kRetOK = 0, kRetError = 3 };
}  // namespace AcRx

class AcRxObject {
 public:
  virtual ~AcRxObject() = default;
};

class AcRxDictionary : public AcRxObject {
 public:
  AcRxObject* at(const wchar_t* key) const;
  void atPut(const wchar_t* key, AcRxObject* value);

 private:
  // Plain pointers: destroying the dictionary does not delete the values.
  std::map<std::wstring, AcRxObject*> items_;
};

class AcRxDynamicLinker : public AcRxObject {
 public:
  // Gives null for null or for an object of another class.
  static AcRxDynamicLinker* cast(AcRxObject* obj) { return dynamic_cast<AcRxDynamicLinker*>(obj); }
  bool registerAppMDIAware(void* appId);
  bool isAppMDIAware(void* appId) const;
};

#define ACRX_DYNAMIC_LINKER L"DynamicLinker"
#define ACRX_COMMAND_DOCK L"ACAD_REGISTERED_COMMANDS"

AcRxDictionary* acrxSysRegistry();
bool acrxUnlockApplication(void* appId);
bool acrxApplicationIsLocked(void* appId);

typedef AcRx::AppRetCode (*AcRxEntryPoint)(AcRx::AppMsgCode, void*);
