// Comma-separated text files: reports, measurement logs, the version file,
// capture and stream exports. Text goes to disk as it is held (UTF-8).
//
// Fields are separated by ","; lines end with CR LF. A field holding ",",
// the quote character, CR or LF is written enclosed in the quote character,
// each quote character inside doubled; the reader takes such a field back
// as it was written, line ends included.
#pragma once

#include "framework/Stream.h"
#include "framework/TextFileReader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace framework
{

class TCsvReader
{
  public:
    TCsvReader() = default;
    // Opens the file (a system path; other readers and writers are not
    // denied); EFOpenError when it cannot be opened.
    explicit TCsvReader(const std::string &fileName);
    // Reads a caller's stream, which stays the caller's; on line 1.
    explicit TCsvReader(TStream &stream);
    virtual ~TCsvReader() = default;

    void Open(const std::string &fileName);
    void Close();

    // The next field of the current line; "" past its last field (the reader
    // stays on the line until NextLine). Outside quotes a CommentChar ends
    // the field and the rest of the line.
    std::string GetField();
    // The next field as a decimal integer, `def` when it is not one.
    std::int64_t GetInt(std::int64_t def);
    // The next field as text and, when it is a number in the process's
    // number format, as a value.
    bool GetValue(std::string &text, double &value);
    void SkipFields(int count);
    // False at the end of the line.
    bool HasField();
    // Starts the next line, `lines` times (not beyond the end of the file).
    void NextLine(int lines = 1);
    bool IsEof() const;
    int LineNo() const { return FLineNo; }

    std::int64_t Tell();
    void Rewind(std::int64_t pos, int lineNo);

    char QuoteChar = '"';
    std::optional<char> CommentChar;

  private:
    std::unique_ptr<TTextFileReader> FReader;
    bool FOpened = false;
    int FLineNo = 0;
};

class TCsvWriter
{
  public:
    TCsvWriter() = default;
    // Opens the file (below); EFCreateError when it cannot be created.
    TCsvWriter(const std::string &fileName, int shareMode);
    // Writes a caller's stream, which stays the caller's.
    explicit TCsvWriter(TStream &stream);
    virtual ~TCsvWriter() = default;
    TCsvWriter(const TCsvWriter &) = delete;
    TCsvWriter &operator=(const TCsvWriter &) = delete;

    // Closes first. Share mode 0: the file is created (emptied) and written;
    // otherwise it is created empty, closed and opened again for writing,
    // while others may read it. The file never locks out other readers.
    void Open(const std::string &fileName, int shareMode);
    void Close();

    void WriteField(const std::string &field);
    // CR LF; the next field starts a line.
    void NextLine();
    int LineNo() const { return FLineNo; }
    bool IsOpened() const { return FOpened; }

    char QuoteChar = '"';

  protected:
    // Writes the text's bytes; EWriteError when the stream takes fewer.
    virtual void WriteString(const std::string &text);

  private:
    std::unique_ptr<TStream> FOwned;
    TStream *FStream = nullptr;
    bool FOpened = false;
    int FLineNo = 0;
    bool FEol = true;
};

} // namespace framework
