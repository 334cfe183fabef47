#pragma once
// The frame's own commands, as the module's table registers them.

// Sibling analysis programs
void OpenFesk_();
void OpenNarv_();
// External references
void TFINDREF();
void TBINDREF();
// Does nothing.
void TQzDownLoad();
