#pragma once
#include "win/types.h"
// Handlers of the module's command table and its drawing-level function.

// Sibling analysis programs
void OpenFesk_();
void OpenNarv_();
// PKPM exchange
void pkpm2qz();
void qz2pkpm();
// PDMS exchange
void pdms2qz();
void qz2pdms();
// Drawing tools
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
// External references
void TFINDREF();
void TBINDREF();
// Model export
void TGetXml();
void TToRevit();
void TFloor();
void TGetPrjXml();
void __DecryptQZL();
void TTonavis();
void Tnvon();
void Tnvoff();
// Model import
void TImportXml();
// Does nothing.
void TQzDownLoad();

// Drawing-level function IExportXml.
int IExportXml();

// PDMS spec catalogue, loaded at initialisation.
void LoadPdmsSpecCatalogue();

// The module instance handle.
HINSTANCE ModuleInstance();

// Prints that a command is not part of this build.
void ReportNotBuilt(const wchar_t* command);
