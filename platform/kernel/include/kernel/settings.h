#pragma once
// Settings of the installation, read from settings.ini in the host's profile.
#include <string>

namespace kernel {
std::wstring Setting(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue = L"");
}  // namespace kernel
