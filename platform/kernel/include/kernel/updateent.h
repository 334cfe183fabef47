#pragma once
// Refreshing the building entities of the working drawing after a change
// of the kernel's drawing switches.
class AcDbDatabase;

// Opens every building entity of the drawing's model space for write and
// closes it again, so that it is drawn anew; the number refreshed.
int UpdateTDbEntity(AcDbDatabase* database = nullptr);
