#pragma once
// The PDMS exchange commands, as the module's table registers them.

void pdms2qz();
void qz2pdms();
