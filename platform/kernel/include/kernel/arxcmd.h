#pragma once
// Command tables and their registration with the host, and the host's
// demand-load entries.
#include <cstdint>

#include "win/types.h"

struct STArxCommandTable {
  const wchar_t* name;
  void (*handler)();
  int32_t flags;
};

// Registers `count` commands of `table` under `group`.
void QrnAddCommand(const wchar_t* group, const STArxCommandTable* table, int count, int reserved);
// Customisation flags of the installation (bit value 8: no demand-load entries).
int GetCustomFlag();
// Demand-load entries: the loader of a command group, then its commands.
void InitDLRegistry(HINSTANCE module, const wchar_t* group);
void UpdateDLRegistry(const wchar_t* group, const STArxCommandTable* table, int count);

// Registry key (under HKEY_CURRENT_USER) that holds the demand-load entries.
#define QRN_DL_REGISTRY_ROOT L"Software\\CadHost\\Applications"
