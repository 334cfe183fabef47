#pragma once
// What the export hands its file to: the walkthrough viewer (its result
// dialog, or started at once) and Revit; and the cable elements of a
// selection.
#include "win/cstring.h"

class TPickEntSet;

// Shows the result dialog that offers the walkthrough viewer for `path`.
void ShowOpenXmlDialog(const CString& path);
// Starts the walkthrough viewer with `path` (the command-line export).
void OpenInWalkthroughViewer(const CString& path);
// Registers the Revit add-in; false when Revit 2013 is not installed.
bool WriteRevitAddinManifest();
// Copies the file for Revit and opens the project's Revit model.
void HandOffToRevit(const CString& path);
// The QRN_CABLELAY elements of the cables in the selection; empty text
// when there are none.
void GetCableLayXml(CString& text, TPickEntSet& selection);
