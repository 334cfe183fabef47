#pragma once
// The PKPM exchange commands, as the module's table registers them.

void pkpm2qz();
void qz2pkpm();
