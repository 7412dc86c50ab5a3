/*
 * Reads and writes comma-separated text one field at a time. On the reading side GetField does the
 * parsing, and GetInt, GetValue and SkipFields take their text from it. It stops at a line end
 * without passing it, so a caller moves to the next record with NextLine. The writer puts the
 * comma in front of a field rather than after it, with FEol telling whether the line is still
 * empty.
 */
#include "framework/CsvFile.h"

#include "port/numfmt.h"

#include <charconv>

namespace framework
{

// --- reader ------------------------------------------------------------------

TCsvReader::TCsvReader(const std::string &fileName)
{
    Open(fileName);
}

TCsvReader::TCsvReader(TStream &stream)
    : FReader(std::make_unique<TTextFileReader>(stream)), FOpened(true), FLineNo(1)
{
}

void TCsvReader::Open(const std::string &fileName)
{
    Close();
    FReader = std::make_unique<TTextFileReader>(fileName);
    FOpened = true;
    FLineNo = 1;
}

void TCsvReader::Close()
{
    FReader.reset();
    FOpened = false;
    FLineNo = 0;
}

std::string TCsvReader::GetField()
{
    std::string field;
    if (!FOpened)
        return field;
    TTextFileReader &r = *FReader;
    bool quoted = false;
    bool justClosed = false; // the last character closed a quoted part
    for (;;) {
        if (r.IsEol()) {
            // A line end inside quotes belongs to the field: it goes on on
            // the next line.
            if (!quoted || r.IsEof())
                break;
            r.SkipToNL();
            ++FLineNo;
            // The break is put back as CR LF, whatever form it had in the file.
            field += "\r\n";
            continue;
        }
        const char c = r.GetChar();
        // A comment character outside quotes ends the field and uses up the rest of the line, so
        // HasField is false afterwards. Inside quotes it is plain text.
        if (!quoted && CommentChar && c == *CommentChar) {
            while (!r.IsEol())
                r.GetChar();
            break;
        }
        if (c == QuoteChar) {
            // A doubled quote character inside quotes stands for itself.
            if (justClosed)
                field += QuoteChar;
            // For the input "a""b" the second quote closes the part and sets justClosed, the third
            // adds one quote character and opens the part again, and the result is a"b. Quotes
            // that only open or close a part are not copied.
            justClosed = quoted;
            quoted = !quoted;
            continue;
        }
        justClosed = false;
        if (c == ',' && !quoted)
            break;
        field += c;
    }
    return field;
}

// The whole field must be a number that fits. A leading plus is skipped here because from_chars
// does not accept one: +12 gives 12, while 12x, an empty field or an overflow gives def.
std::int64_t TCsvReader::GetInt(std::int64_t def)
{
    const std::string field = GetField();
    const char *first = field.data();
    const char *last = first + field.size();
    if (first != last && *first == '+')
        ++first;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && first != last ? value : def;
}

// On failure text still holds the field that was read and value keeps what the caller had in it.
bool TCsvReader::GetValue(std::string &text, double &value)
{
    text = GetField();
    const std::optional<double> number = port::parseFloat(text, port::numberFormat().decimal_separator);
    if (!number)
        return false;
    value = *number;
    return true;
}

void TCsvReader::SkipFields(int count)
{
    for (int i = 0; i < count; ++i)
        GetField();
}

bool TCsvReader::HasField()
{
    return FOpened && !FReader->IsEol();
}

void TCsvReader::NextLine(int lines)
{
    for (int i = 0; i < lines && !IsEof(); ++i) {
        FReader->SkipToNL();
        if (!FReader->IsEof())
            ++FLineNo;
    }
}

bool TCsvReader::IsEof() const
{
    return !FOpened || FReader->IsEof();
}

std::int64_t TCsvReader::Tell()
{
    return FOpened ? FReader->Tell() : 0;
}

// The position says nothing about lines, so the caller passes the line number it noted together
// with Tell.
void TCsvReader::Rewind(std::int64_t pos, int lineNo)
{
    if (!FOpened)
        return;
    FReader->Rewind(pos);
    FLineNo = lineNo;
}

// --- writer ------------------------------------------------------------------

TCsvWriter::TCsvWriter(const std::string &fileName, int shareMode)
{
    Open(fileName, shareMode);
}

TCsvWriter::TCsvWriter(TStream &stream) : FStream(&stream), FOpened(true) {}

void TCsvWriter::Open(const std::string &fileName, int shareMode)
{
    Close();
    if (shareMode != 0)
        TFileStream(fileName, TFileStream::TMode::fmCreate); // created empty, closed at once
    FOwned = std::make_unique<TFileStream>(fileName, TFileStream::TMode::fmCreate);
    FStream = FOwned.get();
    FOpened = true;
    FLineNo = 0;
    FEol = true;
}

void TCsvWriter::Close()
{
    // FStream may point into FOwned, so both are dropped together. A stream given by the caller is
    // only forgotten, not freed.
    FOwned.reset();
    FStream = nullptr;
    FOpened = false;
    FLineNo = 0;
    FEol = true;
}

void TCsvWriter::WriteString(const std::string &text)
{
    if (FStream == nullptr)
        throw EWriteError("Stream write error");
    FStream->WriteBuffer(text.data(), text.size());
}

// Quotes are added only where the text needs them: a,b is written as "a,b", and a quote character
// inside is doubled. An empty first field writes nothing but still clears FEol, so the next field
// gets its comma.
void TCsvWriter::WriteField(const std::string &field)
{
    std::string text = FEol ? std::string() : std::string(",");
    if (field.find_first_of(std::string{',', '\r', '\n', QuoteChar}) == std::string::npos) {
        text += field;
    } else {
        text += QuoteChar;
        for (char c : field) {
            text += c;
            if (c == QuoteChar)
                text += QuoteChar;
        }
        text += QuoteChar;
    }
    WriteString(text);
    FEol = false;
}

void TCsvWriter::NextLine()
{
    WriteString("\r\n");
    ++FLineNo;
    FEol = true;
}

} // namespace framework
