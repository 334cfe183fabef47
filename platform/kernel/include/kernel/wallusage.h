#pragma once
// The names of the kernel's wall usage codes (TWallData::GetUsageFlag).

// The usage name of a code; empty for a code without one.
const wchar_t* WallUsageText(int usage);
