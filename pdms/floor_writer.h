#pragma once
// One floor of the PDMS macro: its level structure with the columns,
// walls and their openings collected in the record tables.
#include "pdms/macro_writer.h"

void WritePdmsFloor(TPdmsExportContext& context, CStdioFile* file);
