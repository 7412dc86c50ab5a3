/* Front-panel key receivers. */
#ifndef ORVELIN_QVFRONTPANEL_H
#define ORVELIN_QVFRONTPANEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Called with the key and the receiver's user value; non-zero when it
 * consumed the key. */
typedef int (*QVFRONTPANELEVENTPROC)(int32_t nKey, void *lpUserValue);

#ifdef __cplusplus
}
#endif

#endif
