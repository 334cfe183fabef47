#pragma once
// Shared pieces of the script-answered input: point answers and keywords.
#include <optional>
#include <string>

#include "host/acdb.h"

namespace host {
// "x,y" or "x,y,z" (blanks allowed around the numbers).
std::optional<AcGePoint3d> ParsePointAnswer(const std::wstring& answer);
// The keyword an answer names among an acedInitGet list.
std::optional<std::wstring> MatchInitKeyword(const std::wstring& answer, const std::wstring& list);
// User coordinates to world coordinates (point or displacement) and back.
AcGePoint3d UcsToWorld(const AcGePoint3d& p, bool displacement = false);
AcGePoint3d WorldToUcs(const AcGePoint3d& p, bool displacement = false);
// Runs a host command typed in the script (QSAVE, SAVEAS, PEDIT); false
// when the host has no such command.
bool RunBuiltInCommand(const std::wstring& name);
}  // namespace host
