/*
 * Reads text one character at a time through a buffer and splits it into lines at CR or CR LF. At
 * a line end GetChar keeps returning 0 until SkipToNL opens the next line. Tell and Rewind let a
 * caller return to an earlier place.
 */
#include "framework/TextFileReader.h"

namespace framework
{

namespace
{
constexpr std::uint8_t CR = 0x0D;
constexpr std::uint8_t LF = 0x0A;
} // namespace

TTextFileReader::TTextFileReader(TStream &stream) : FStream(&stream) {}

TTextFileReader::TTextFileReader(const std::string &fileName)
    : FOwned(std::make_unique<TFileStream>(fileName, TFileStream::TMode::fmOpenRead)), FStream(FOwned.get())
{
}

bool TTextFileReader::Fill()
{
    if (FCurPos < FBufLen)
        return true;
    // Once a read returns nothing, the end is remembered and the stream is not asked again until
    // Rewind.
    if (FEof)
        return false;
    FCurPos = 0;
    FBufLen = FStream->Read(FBuffer, sizeof FBuffer);
    if (FBufLen == 0) {
        FEof = true;
        return false;
    }
    return true;
}

bool TTextFileReader::Peek(std::uint8_t &byte)
{
    if (!Fill())
        return false;
    byte = FBuffer[FCurPos];
    return true;
}

// At a CR: takes it and a LF right after it.
void TTextFileReader::TakeLineEnd()
{
    ++FCurPos;
    FEol = true;
    std::uint8_t next = 0;
    // Peek refills the buffer if needed, so a CR LF pair split across two reads still counts as
    // one line end.
    if (Peek(next) && next == LF)
        ++FCurPos;
}

// A 0 can also be a NUL byte in the text; IsEol tells the two apart. A LF without a CR before it
// is returned as an ordinary character.
char TTextFileReader::GetChar()
{
    if (FEol)
        return 0;
    std::uint8_t byte = 0;
    if (!Peek(byte)) {
        FEol = true;
        return 0;
    }
    if (byte == CR) {
        TakeLineEnd();
        return 0;
    }
    ++FCurPos;
    return static_cast<char>(byte);
}

bool TTextFileReader::IsEol()
{
    if (FEol)
        return true;
    std::uint8_t byte = 0;
    if (!Peek(byte)) {
        FEol = true;
        return true;
    }
    if (byte == CR)
        TakeLineEnd();
    return FEol;
}

void TTextFileReader::SkipToNL()
{
    while (GetChar() != 0 || !FEol) {
    }
    // (A NUL byte reads as 0 without ending the line: the loop goes on to
    // the line end itself.)
    if (!FEof)
        FEol = false;
}

std::int64_t TTextFileReader::Tell()
{
    // The stream is ahead by the unread bytes: at position 4096 with 96 unread, this gives 4000.
    return FStream->Position() - static_cast<std::int64_t>(FBufLen - FCurPos);
}

void TTextFileReader::Rewind(std::int64_t pos)
{
    FStream->SetPosition(pos);
    // The buffered bytes belong to the old position and must be dropped.
    FBufLen = 0;
    FCurPos = 0;
    FEof = false;
    FEol = false;
}

} // namespace framework
