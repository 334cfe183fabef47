#pragma once
// The building-services library's hold on a drawing.
class AcDbDatabase;
class TPipeToolKit;

// Installs the building-services association reactor on the database
// unless it has it; false without a database.
bool MakeSureDbHasAssocReactor(AcDbDatabase* database, TPipeToolKit* toolKit);
bool DbHasAssocReactor(const AcDbDatabase* database);
