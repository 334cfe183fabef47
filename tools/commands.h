#pragma once
// The drawing tools' commands, as the module's table registers them.

void EDITFIELD();
void TLineToPoly();
void TLineBk();
void TMakeLinesMerge();
void TPolyGlobleWidth_OLD();
void TChDash();
void TGroupEdit();
void TTextManager();
void TRealSection();
void TSectionHm();
void TPreSection();
void TSectionHx();
void TSUpdate();
void TSectionAll();
