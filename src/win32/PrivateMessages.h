#pragma once
#include <windows.h>

// Every message the library posts to its own hidden windows. Ids repeat across windows of
// different classes: each window procedure knows only its own.

// To the helper window; wParam is the object's face pointer.
constexpr UINT WM_RELEASE_SERVER_OBJECT = WM_USER + 1;
constexpr UINT WM_RELEASE_CLIENT_OBJECT = WM_USER + 2;

// To a server window; wParam is the CPipeServer.
constexpr UINT WM_PIPE_CONNECT_DONE = WM_USER + 1;

// To a delivery window; wParam is the CPipeGameReceive, lParam a PipeDelivery record or 0.
constexpr UINT WM_PIPE_DATA = WM_USER + 102;
constexpr UINT WM_PIPE_BROKEN = WM_USER + 103;
