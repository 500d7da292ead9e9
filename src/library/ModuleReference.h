#pragma once

// Every registered object holds one reference on the module that contains this code, so the
// library stays mapped while any object, and so any of its threads, is alive.
bool HoldThisModule();
void ReleaseThisModule();
