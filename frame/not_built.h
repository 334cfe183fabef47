#pragma once
// Commands registered by this build whose work it does not hold.

// Prints that a command is not part of this build.
void ReportNotBuilt(const wchar_t* command);
