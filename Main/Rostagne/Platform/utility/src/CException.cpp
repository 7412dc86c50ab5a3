/*
 * Answers a request for an exception's text with an empty string, help context 0 and result 0.
 */
#include "CException.h"

int CException::GetErrorMessage(char *error, unsigned maxError, unsigned *helpContext) const
{
    if (helpContext != nullptr)
        *helpContext = 0;
    if (error != nullptr && maxError > 0)
        error[0] = '\0';
    return 0;
}
