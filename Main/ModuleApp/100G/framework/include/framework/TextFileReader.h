// A character reader over a stream, with the line ends of the CSV files.
//
// A CR ends a line; a LF right after it belongs to that line end. A lone CR
// is a line end by itself. A LF without a CR before it is an ordinary
// character of the line. Bytes are read 256 at a time.
#pragma once

#include "framework/Stream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace framework
{

class TTextFileReader
{
  public:
    // Reads a caller's stream, which stays the caller's.
    explicit TTextFileReader(TStream &stream);
    // Opens the file (a system path) for reading, without denying other
    // readers or writers; EFOpenError when it cannot be opened.
    explicit TTextFileReader(const std::string &fileName);
    TTextFileReader(const TTextFileReader &) = delete;
    TTextFileReader &operator=(const TTextFileReader &) = delete;

    // The next byte of the line; 0 at the end of the file or of the line.
    char GetChar();
    // True at the end of the file or when the current line has ended. Looks
    // one byte ahead without taking it (a CR found there is taken as the line
    // end).
    bool IsEol();
    // Reads to the end of the current line and starts the next one.
    void SkipToNL();
    bool IsEof() const { return FEof; }
    // Stream position of the next character.
    std::int64_t Tell();
    // Back (or on) to a position from Tell, at the start of a line.
    void Rewind(std::int64_t pos);

  private:
    bool Fill();
    // The next byte without taking it; false at the end of the file.
    bool Peek(std::uint8_t &byte);
    void TakeLineEnd();

    std::unique_ptr<TStream> FOwned;
    TStream *FStream;
    std::uint8_t FBuffer[256] = {};
    std::size_t FBufLen = 0;
    std::size_t FCurPos = 0;
    bool FEof = false;
    bool FEol = false;
};

} // namespace framework
