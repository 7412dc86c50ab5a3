/* Native handle types of the platform layer, usable from C. */
#ifndef ORVELIN_PORT_HANDLES_H
#define ORVELIN_PORT_HANDLES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A window (or hidden message window) of the port message layer. */
typedef struct PortWindow *HWND;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uint32_t UINT;
typedef int32_t BOOL;
typedef uint32_t DWORD;

#ifdef __cplusplus
}
#endif

#endif
