// A list of text tokens split from a text at a separator, and joined back.
//
// Splitting: n separators that split give n + 1 tokens ("a,,b" gives "a",
// "" and "b"; "a,b," ends with an empty token; a text without the separator
// is one token). Quote-aware splitting does not split inside "..." or
// '...' (the other quote character is ordinary inside) and keeps the quotes.
#pragma once

#include <string>

#ifndef ORVELIN_POSITION_DEFINED
#define ORVELIN_POSITION_DEFINED
// Position of an element in a list; null means none.
typedef struct QvListNode *POSITION;
#endif

class CQvSeparateString
{
  public:
    CQvSeparateString(const std::string &separator = ",", int quoteAware = 0);
    CQvSeparateString(const std::string &text, const std::string &separator, int quoteAware);
    // NUL-terminated strings one after another in buffer, ended by an empty
    // string or by length; each is split and appended as with +=.
    CQvSeparateString(const char *buffer, unsigned long length, const std::string &separator);
    CQvSeparateString(const CQvSeparateString &other);
    virtual ~CQvSeparateString();

    void Empty();
    void SetSeparetor(const std::string &separator);
    std::string GetSeparetor() const;

    POSITION GetHeadPosition() const;
    POSITION GetTailPosition() const;
    std::string GetNext(POSITION &position) const;
    std::string GetPrev(POSITION &position) const;
    std::string GetHead() const;
    std::string GetTail() const;
    std::string GetAt(POSITION position) const;
    POSITION FindIndex(int index) const;
    POSITION InsertAfter(POSITION position, const std::string &token);
    POSITION InsertBefore(POSITION position, const std::string &token);
    void RemoveAt(POSITION position);
    int GetCount() const;

    CQvSeparateString &operator+=(const std::string &text);
    CQvSeparateString &operator+=(const char *text);
    CQvSeparateString &operator+=(const CQvSeparateString &other);
    CQvSeparateString operator+(const std::string &text) const;
    CQvSeparateString operator+(const char *text) const;
    CQvSeparateString operator+(const CQvSeparateString &other) const;
    CQvSeparateString &operator=(const std::string &text);
    CQvSeparateString &operator=(const char *text);
    CQvSeparateString &operator=(const CQvSeparateString &other);

    // The tokens joined with the separator between them.
    operator std::string();
    // The same, valid until the next cast or change of this object.
    operator const char *();

  protected:
    void MakeString();
    void Append(const std::string &token);
    void Split(const std::string &text);

    std::string m_separator;
    QvListNode *m_head = nullptr;
    QvListNode *m_tail = nullptr;
    int m_count = 0;
    std::string m_joined;
    int m_quoteAware = 0;
};

// The comma-separated parameters of a remote command, converted one by one.
// Every conversion takes a 0-based index (out of range: no such parameter)
// and trims white space around the token first. The data conversions write
// the magnitude of the SCPI error number on failure only.
class CQvRemotemParamSeparator : public CQvSeparateString
{
  public:
    enum : long {
        ERR_INVALID_CHARACTER = 101,
        ERR_DATA_TYPE = 104,
        ERR_PARAMETER_NOT_ALLOWED = 108,
        ERR_MNEMONIC_TOO_LONG = 112,
        ERR_PARAMETER = 220,
    };

    CQvRemotemParamSeparator();
    CQvRemotemParamSeparator(const char *text);
    CQvRemotemParamSeparator(const CQvRemotemParamSeparator &other);
    ~CQvRemotemParamSeparator() override;

    // An empty text gives no tokens at all.
    CQvRemotemParamSeparator &operator=(const std::string &text);
    CQvRemotemParamSeparator &operator=(const char *text);
    CQvRemotemParamSeparator &operator=(const CQvRemotemParamSeparator &other);
    CQvRemotemParamSeparator &operator=(const CQvSeparateString &other);

    int ToString(int index, std::string &out) const;
    int ToInteger(int index, int &out) const;
    int ToDouble(int index, double &out) const;
    int ToBoolean(int index, int &out) const;
    int ToCharacterData(int index, std::string &out, long &error) const;
    int ToDecimalNumericData(int index, long &value, long &error) const;
    int ToBooleanData(int index, int &value, long &error, int numericOnly) const;
    int ToStringData(int index, std::string &out, long &error) const;

    // 0 for a valid mnemonic (a letter, then letters, digits and '_'); 1 otherwise.
    static int IsInvalidCharacterParameter(const char *text);

  private:
    bool Fetch(int index, std::string &token) const;
};
