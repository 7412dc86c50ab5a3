/* The results of a remote command, as the plug-ins' ApIfRemoteControl and
   ApIfReqExeDem and the manager's AmIfReqExeDem and AmIfRemoteCommand answer
   them: 0 or a negative SCPI error number. The comment is the number's text
   in the error queue. */
#ifndef ORVELIN_HARROWIN_QVREMOTECODES_H
#define ORVELIN_HARROWIN_QVREMOTECODES_H

#define QV_SCPI_NO_ERROR 0                   /* "No error" */
#define QV_SCPI_INVALID_CHARACTER (-101)     /* "Invalid character" */
#define QV_SCPI_SYNTAX_ERROR (-102)          /* "Syntax error" */
#define QV_SCPI_DATA_TYPE_ERROR (-104)       /* "Data type error" */
#define QV_SCPI_PARAMETER_NOT_ALLOWED (-108) /* "Parameter not allowed" */
#define QV_SCPI_COMMAND_HEADER_ERROR (-110)  /* "Command header error" */
#define QV_SCPI_MNEMONIC_TOO_LONG (-112)     /* "Program nemonic too long" */
#define QV_SCPI_UNDEFINED_HEADER (-113)      /* "Undefined header" */
#define QV_SCPI_PARAMETER_ERROR (-220)       /* "Parameter error" */
#define QV_SCPI_SETTINGS_CONFLICT (-221)     /* "Setting conflict" */
#define QV_SCPI_SYSTEM_ERROR (-310)          /* "System error" */

#endif
