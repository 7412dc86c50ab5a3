// Base of the manager's own remote-command handlers: takes one message
// unit apart (header, query or setting, SCPI or native form), looks the
// header up in the handler's command and keyword tables and runs the
// derived class's executor, which writes its reply with AppendReply and
// AppendInteger.
#pragma once

#include "port/handles.h"

#include "QvRemoteCodes.h"
#include "QvTypes.h"

#include <cstdint>
#include <string>

// One row of a command table; a table ends with a row whose id is 0.
struct QVREMOTECOMMANDDEF {
    uint32_t id;
    const char *scpiHeader; // short form with a leading colon; "" without an SCPI form
    const char *nativeName; // "" without a native form
    uint8_t scpiForms;      // bit 0 query, bit 1 setting
    uint8_t nativeForms;    // the same bits
};
// {long form, short form}; a table ends with a null long form.
struct QVREMOTEKEYWORD {
    const char *longForm;
    const char *shortForm;
};

enum : uint8_t {
    QVRM_FORM_QUERY = 0x01,
    QVRM_FORM_SETTING = 0x02,
};
enum : uint8_t {
    QVRM_KIND_QUERY = 1,
    QVRM_KIND_SETTING = 2,
};
enum : uint8_t {
    QVRM_HEADER_SCPI = 1,
    QVRM_HEADER_NATIVE = 2,
};

// The handlers' positive internal codes: the SCPI error numbers of the
// contract without their sign, which the entry points put back.
enum : int32_t {
    QVRM_OK = QV_SCPI_NO_ERROR,
    QVRM_BAD_CHARACTER = -QV_SCPI_INVALID_CHARACTER,
    QVRM_SYNTAX = -QV_SCPI_SYNTAX_ERROR,
    QVRM_DATA_TYPE = -QV_SCPI_DATA_TYPE_ERROR,
    QVRM_PARAMETER_NOT_ALLOWED = -QV_SCPI_PARAMETER_NOT_ALLOWED,
    QVRM_HEADER = -QV_SCPI_COMMAND_HEADER_ERROR,
    QVRM_HEADER_TOO_LONG = -QV_SCPI_MNEMONIC_TOO_LONG,
    QVRM_UNDEFINED_HEADER = -QV_SCPI_UNDEFINED_HEADER, // not this handler's command: ask the next
    QVRM_PARAMETER = -QV_SCPI_PARAMETER_ERROR,
    QVRM_SETTINGS_CONFLICT = -QV_SCPI_SETTINGS_CONFLICT,
    QVRM_SYSTEM_ERROR = -QV_SCPI_SYSTEM_ERROR, // also: reply overflow, no target
};

class CQvRemote
{
  public:
    CQvRemote(const QVREMOTECOMMANDDEF *commands, const QVREMOTEKEYWORD *keywords)
        : m_commands(commands), m_keywords(keywords)
    {
    }
    virtual ~CQvRemote() = default;
    CQvRemote(const CQvRemote &) = delete;
    CQvRemote &operator=(const CQvRemote &) = delete;

    // Runs one unit. *length: the reply capacity on entry, the reply length
    // on success. 0 done, 113 not this handler's command, else an error.
    virtual int32_t Execute(HQVCHANNEL channel, const char *unit, char *reply, DWORD *length);

  protected:
    // kindAndForm: the request kind in bits 4-7, the header form in bits 0-3.
    virtual int32_t ExecuteCommand(HQVCHANNEL channel, uint32_t id, const std::string &parameters,
                                   uint32_t kindAndForm) = 0;

    // One reply item; `quoted` writes it as a string (in double quotes,
    // every double quote inside doubled).
    void AppendReply(const std::string &text, bool quoted);
    void AppendInteger(long value);

    uint8_t RequestKind() const { return m_kind; }
    uint8_t HeaderForm() const { return m_form; }
    // The unit's header as received, "?" removed.
    const std::string &Header() const { return m_header; }

  private:
    void Write(const std::string &item);

    const QVREMOTECOMMANDDEF *m_commands;
    const QVREMOTEKEYWORD *m_keywords;
    std::string m_header;
    char *m_reply = nullptr;
    uint32_t m_position = 0; // may pass the capacity: an overflow is found at the end
    uint32_t m_capacity = 0;
    bool m_firstItem = true;
    uint8_t m_kind = 0;
    uint8_t m_form = 0;
};
