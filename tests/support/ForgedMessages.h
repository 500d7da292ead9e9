#pragma once

// Posts, from a thread of its own as another process of the desktop could, every private message
// of the library's pipe windows in this process (server windows and delivery windows) with
// parameters that name none of their objects: wParam 0 or a stranger's address, and an lParam
// that points nowhere. Returns how many posts were made.
int PostForgedPipeMessages();
