/*
 * Joins the process id and an atomically incremented serial, starting at 1, into the event's name.
 */
#include "NamedEvent.h"

#include <cstdio>

NamedEvent::NamedEvent() {
    static LONG serial = 0;
    char name[64];
    std::snprintf(name, sizeof name, "Local\\vexlor_reliability_%lu_%ld", GetCurrentProcessId(),
                  InterlockedIncrement(&serial));
    name_ = name;
    event_ = UniqueEvent::Manual(name);
}
