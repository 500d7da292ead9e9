#pragma once

// Every diagnostic text of the library leaves through here.
void DebugText(const char* text);
