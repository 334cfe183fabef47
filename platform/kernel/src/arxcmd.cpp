/*
 * Makes a module's commands known to the host, both for the running session and, through the
 * registry, for loading on demand. QrnAddCommand fills the host's command stack from a table.
 * InitDLRegistry writes the key of a command group with the module's path, and UpdateDLRegistry
 * writes the Commands and Groups subkeys below the same key. The registry functions return
 * silently when a key cannot be created.
 */
#include "kernel/arxcmd.h"

#include <cwchar>
#include <string>

#include "host/aced.h"
#include "kernel/settings.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/wstr.h"

void QrnAddCommand(const wchar_t* group, const STArxCommandTable* table, int count, int) {
  AcEdCommandStack* stack = acedRegCmds;
  if (!stack || !table) return;
  for (int i = 0; i < count; ++i)
    stack->addCommand(group, table[i].name, table[i].name, table[i].flags, table[i].handler);
}

int GetCustomFlag() { return _wtoi(kernel::Setting(L"Kernel", L"CustomFlag", L"0").c_str()); }

namespace {
void SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
  // The size is in bytes and includes the terminating null: three characters take (3 + 1) * 2 = 8
  // bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}
void SetDword(HKEY key, const wchar_t* name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}
std::wstring GroupKey(const wchar_t* group) { return std::wstring(QRN_DL_REGISTRY_ROOT) + L"\\" + group; }
}  // namespace

void InitDLRegistry(HINSTANCE module, const wchar_t* group) {
  if (!group) return;
  wchar_t path[4096];
  GetModuleFileNameW(module, path, 4096);
  HKEY key;
  // RegCreateKeyExW opens a key that already exists, so a repeated call overwrites the values.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, GroupKey(group).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  SetString(key, L"DESCRIPTION", group);
  SetString(key, L"LOADER", path);
  SetDword(key, L"LOADCTRLS", 0x0C);  // load on command invocation
  RegCloseKey(key);
}

void UpdateDLRegistry(const wchar_t* group, const STArxCommandTable* table, int count) {
  if (!group || !table) return;
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, (GroupKey(group) + L"\\Commands").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  for (int i = 0; i < count; ++i) SetString(key, table[i].name, table[i].name);
  RegCloseKey(key);
  // The same handle variable is filled again, so the Commands key must be closed before this.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, (GroupKey(group) + L"\\Groups").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  SetString(key, group, group);
  RegCloseKey(key);
}
