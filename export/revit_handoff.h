#pragma once
// The export's hand-off of its file to Revit.
#include "win/cstring.h"

// Registers the Revit add-in; false when Revit 2013 is not installed.
bool WriteRevitAddinManifest();
// Copies the file for Revit and opens the project's Revit model.
void HandOffToRevit(const CString& path);
