// Base of the exceptions that the exception lines of the log describe.
#pragma once

class CException
{
  public:
    virtual ~CException() = default;

    // Copies the error message (at most maxError - 1 characters and a NUL)
    // and, when helpContext is not null, its help-context number (0 when it
    // has none). Returns non-zero when a message was given.
    virtual int GetErrorMessage(char *error, unsigned maxError, unsigned *helpContext = nullptr) const;
};
