/* Native handle types of the platform layer, usable from C. */
#ifndef ORVELIN_PORT_HANDLES_H
#define ORVELIN_PORT_HANDLES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A window (or hidden message window) of the port message layer. */
typedef struct PortWindow *HWND;
/* A picture in memory (a window capture); owned by whoever made it. */
typedef struct PortBitmap *HBITMAP;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uint32_t UINT;
typedef int32_t BOOL;
typedef uint32_t DWORD;
typedef uintptr_t UINT_PTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* A window procedure: runs on the thread that owns the window. */
typedef LRESULT (*WNDPROC)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

/* A timer procedure, called by DispatchMessage for the timer's WM_TIMER
   (hwnd is null for a thread timer; time is the message time in ms). */
typedef void (*TIMERPROC)(HWND hwnd, UINT message, UINT_PTR idEvent, DWORD time);

/* One queued message, as a message loop sees it. Crosses library borders
   (pre-translate calls of the plug-ins and the manager). */
typedef struct tagMSG {
    HWND hwnd; /* null for a thread message or a thread timer */
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time; /* clock of the message layer, ms */
} MSG;

#ifdef __cplusplus
}
#endif

#endif
