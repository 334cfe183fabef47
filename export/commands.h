#pragma once
// The export's commands and its drawing-level function, as the module's
// tables register them.

// Model export
void TGetXml();
void TToRevit();
void TFloor();
void TGetPrjXml();
void __DecryptQZL();
// Navisworks hand-off
void TTonavis();
void Tnvon();
void Tnvoff();

// Drawing-level function IExportXml.
int IExportXml();
