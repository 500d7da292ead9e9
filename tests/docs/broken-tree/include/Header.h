// Fine: docs/page.md. Broken: examples/gone.cpp.
#pragma once
