#pragma once
// The import's command, as the module's table registers it.

// Model import
void TImportXml();
