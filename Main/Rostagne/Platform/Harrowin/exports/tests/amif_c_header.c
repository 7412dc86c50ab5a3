/* Plug-ins may be written in C: the interface header compiles as C, and the
   entry points bound here keep their C prototypes. */
#include "AmIf.h"

int AmIfHeaderFromC(void)
{
    int32_t (*send)(uint32_t, void *) = AmIfSendEvent;
    int32_t (*led)(uint32_t, int32_t) = AmIfSetLEDStatus;
    int32_t (*filter)(uint32_t, uint8_t *, uint32_t) = AmIfReadFilterBankData;
    int32_t (*dem)(int32_t, const char *, void *, DWORD, BOOL, int32_t *, char *, DWORD *, int32_t *) =
        AmIfReqExeDem;
    int32_t (*command)(const char *, char *, DWORD *, BOOL) = AmIfRemoteCommand;
    int32_t (*common)(DWORD, char *, DWORD *) = AmIfRequestCommonCommand;
    return send != 0 && led != 0 && filter != 0 && dem != 0 && command != 0 && common != 0
               ? AmIfHideCursorKeypadWindow()
               : 0;
}
