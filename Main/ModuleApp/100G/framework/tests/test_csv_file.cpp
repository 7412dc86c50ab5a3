/*
 * Checks the CSV reader and writer against exact bytes and against each other. Text turns a string
 * into a memory stream, ReadAll drains a reader into rows, and Contents gives back the bytes a
 * writer left. The reader hands out fields one by one and stays on a line until NextLine is
 * called, so every loop over rows has to call it. The fixture at the end works on real files
 * instead, where sharing, truncation and failed creation come in.
 */
#include "framework/CsvFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using framework::TCsvReader;
using framework::TCsvWriter;
using framework::TMemoryStream;

using Rows = std::vector<std::vector<std::string>>;

TMemoryStream Text(const std::string &text)
{
    return TMemoryStream(std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string Contents(const TMemoryStream &stream)
{
    return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

// Every line's fields, as HasField and GetField give them.
Rows ReadAll(TCsvReader &reader)
{
    Rows rows;
    while (!reader.IsEof()) {
        std::vector<std::string> row;
        while (reader.HasField())
            row.push_back(reader.GetField());
        // An end that shows only after asking for a field is not a row. A blank line before the
        // end also has no fields, but IsEof is still false there, so it is kept as an empty row.
        if (reader.IsEof() && row.empty())
            break;
        rows.push_back(row);
        // HasField stays false at the end of a line, so without this call the outer loop would not
        // advance.
        reader.NextLine();
    }
    return rows;
}

TEST(CsvReader, Fields)
{
    // Some rows are less obvious. ",\r\n" gives one empty field, not two, because HasField is
    // false after the last comma. Quotes may open in the middle of a field, so ab"c"d reads as
    // abcd. A lone CR ends a line while a lone LF is data: "a\rb\nc" is the row "a" and then the
    // row "b\nc". An unclosed quote takes everything up to the end of the data, line breaks
    // included.
    struct Case {
        std::string text;
        Rows rows;
    } cases[] = {
        {"plain,\"quoted, with comma\",last\r\n", {{"plain", "quoted, with comma", "last"}}},
        {"a,,c\r\n,\r\n", {{"a", "", "c"}, {""}}},
        {"\"say \"\"hi\"\"\",x\r\n", {{"say \"hi\"", "x"}}},
        {"ab\"c\"d,e\r\n", {{"abcd", "e"}}},
        {"\"\",\"\"\"\"\r\n", {{"", "\""}}},
        {"\"two\r\nlines\",next\r\nsecond\r\n", {{"two\r\nlines", "next"}, {"second"}}},
        {"\"open to the end\r\nof file", {{"open to the end\r\nof file"}}},
        {"a\rb\nc\r\n", {{"a"}, {"b\nc"}}},
        {"x,y", {{"x", "y"}}},
        {"\r\n\r\nz\r\n", {{}, {}, {"z"}}},
    };
    for (const Case &c : cases) {
        // PrintToString escapes the CR and LF, so a failing case can be told from the trace.
        SCOPED_TRACE(testing::PrintToString(c.text));
        TMemoryStream stream = Text(c.text);
        TCsvReader reader(stream);
        EXPECT_EQ(ReadAll(reader), c.rows);
    }
}

TEST(CsvReader, CommentsEndTheLineOutsideQuotesOnly)
{
    // A comment at the very start of a line still leaves one empty field, {""}, whereas a blank
    // line in the Fields test gives none, {}.
    struct Case {
        std::string text;
        Rows rows;
    } cases[] = {
        {"a,b;rest,of,line\r\nc\r\n", {{"a", "b"}, {"c"}}},
        {";whole line\r\nd\r\n", {{""}, {"d"}}},
        {"\"x;y\",z\r\n", {{"x;y", "z"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        TMemoryStream stream = Text(c.text);
        TCsvReader reader(stream);
        reader.CommentChar = ';';
        EXPECT_EQ(ReadAll(reader), c.rows);
    }
    // Without a comment character ';' is an ordinary character.
    TMemoryStream stream = Text("a;b\r\n");
    TCsvReader reader(stream);
    EXPECT_EQ(ReadAll(reader), (Rows{{"a;b"}}));
}

TEST(CsvReader, AnotherQuoteCharacter)
{
    // With ' as the quote character the double quote loses its meaning and stays in the field, so
    // "c" comes back with its quotes.
    TMemoryStream stream = Text("'a,b',\"c\"\r\n");
    TCsvReader reader(stream);
    reader.QuoteChar = '\'';
    EXPECT_EQ(ReadAll(reader), (Rows{{"a,b", "\"c\""}}));
}

TEST(CsvReader, PastTheLastFieldStaysOnTheLine)
{
    TMemoryStream stream = Text("1,2\r\n3\r\n");
    TCsvReader reader(stream);
    EXPECT_EQ(reader.LineNo(), 1);
    // Uses up both fields, 1 and 2. Reads from here on give "" or the caller's default and leave
    // the line number alone.
    reader.SkipFields(2);
    EXPECT_FALSE(reader.HasField());
    EXPECT_EQ(reader.GetField(), "");
    EXPECT_EQ(reader.GetInt(-1), -1);
    EXPECT_EQ(reader.LineNo(), 1);
    reader.NextLine();
    EXPECT_EQ(reader.LineNo(), 2);
    EXPECT_EQ(reader.GetInt(-1), 3);
}

TEST(CsvReader, NumbersAndDefaults)
{
    TMemoryStream stream = Text("42,-7,+5,x1,1x,,9223372036854775808,2.5,-1e3,abc,\r\n");
    TCsvReader reader(stream);
    EXPECT_EQ(reader.GetInt(0), 42);
    EXPECT_EQ(reader.GetInt(0), -7);
    EXPECT_EQ(reader.GetInt(0), 5);
    // The next four fields each give the default: x1, 1x, the empty field, and
    // 9223372036854775808, which is one above the largest signed 64-bit value. A failed conversion
    // still uses up its field, otherwise 2.5 would not be next.
    EXPECT_EQ(reader.GetInt(99), 99);
    EXPECT_EQ(reader.GetInt(99), 99);
    EXPECT_EQ(reader.GetInt(99), 99);
    EXPECT_EQ(reader.GetInt(99), 99);
    std::string text;
    double value = 0;
    EXPECT_TRUE(reader.GetValue(text, value));
    EXPECT_EQ(text, "2.5");
    EXPECT_EQ(value, 2.5);
    EXPECT_TRUE(reader.GetValue(text, value));
    EXPECT_EQ(value, -1000.0);
    // A marker to show that a failed GetValue leaves the number alone, although it does store the
    // text.
    value = 7;
    EXPECT_FALSE(reader.GetValue(text, value));
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(reader.GetValue(text, value));
    EXPECT_EQ(text, "");
}

TEST(CsvReader, NextLineCountsAndStopsAtTheEnd)
{
    TMemoryStream stream = Text("h1\r\nh2\r\nrow,1\r\nrow,2\r\n");
    TCsvReader reader(stream);
    reader.NextLine(2);
    EXPECT_EQ(reader.LineNo(), 3);
    const std::int64_t pos = reader.Tell();
    EXPECT_EQ(reader.GetField(), "row");
    // Only two lines are left, so the count is cut short at the end of the data.
    reader.NextLine(10);
    EXPECT_TRUE(reader.IsEof());
    // A position does not say which line it is on, so the caller passes the line number along with
    // it.
    reader.Rewind(pos, 3);
    EXPECT_EQ(reader.LineNo(), 3);
    EXPECT_EQ(reader.GetField(), "row");
    EXPECT_EQ(reader.GetInt(0), 1);
}

TEST(CsvReader, AClosedReaderIsAtItsEnd)
{
    TCsvReader reader;
    EXPECT_TRUE(reader.IsEof());
    EXPECT_EQ(reader.LineNo(), 0);
    EXPECT_FALSE(reader.HasField());
    EXPECT_EQ(reader.GetField(), "");
    EXPECT_THROW(reader.Open("/nonexistent-orvelin/x.csv"), framework::EFOpenError);
    EXPECT_TRUE(reader.IsEof());
}

TEST(CsvWriter, Fields)
{
    // A field is quoted when it holds a comma, a quote or a line break; a semicolon alone does not
    // cause it. Inner quotes are doubled: a,"b" becomes "a,""b""", whose last three quotes are the
    // doubled one and the closing one.
    struct Case {
        std::vector<std::string> fields;
        std::string line;
    } cases[] = {
        {{"a", "b,c", "d"}, "a,\"b,c\",d\r\n"},
        {{"", "", ""}, ",,\r\n"},
        {{"a,\"b\""}, "\"a,\"\"b\"\"\"\r\n"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
        {{"two\r\nlines", "x"}, "\"two\r\nlines\",x\r\n"},
        {{"lf\nonly"}, "\"lf\nonly\"\r\n"},
        {{"semi;colon"}, "semi;colon\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        TMemoryStream stream;
        TCsvWriter writer(stream);
        for (const std::string &f : c.fields)
            writer.WriteField(f);
        writer.NextLine();
        EXPECT_EQ(Contents(stream), c.line);
        // The writer counts finished lines, so it stands at 1 after one NextLine, while a reader
        // already starts at 1.
        EXPECT_EQ(writer.LineNo(), 1);

        // What the writer writes the reader gives back. (HasField is false
        // before a last empty field: the line has ended after its ",".)
        TCsvReader reader(stream);
        // Writing left the stream at its end, so it must go back before the first read.
        stream.SetPosition(0);
        std::vector<std::string> back;
        // Counts the fields instead of asking HasField, which would stop after two of the three
        // empty ones.
        for (std::size_t i = 0; i < c.fields.size(); ++i)
            back.push_back(reader.GetField());
        EXPECT_EQ(back, c.fields);
        EXPECT_FALSE(reader.HasField());
        reader.NextLine();
        EXPECT_FALSE(reader.HasField());
        EXPECT_TRUE(reader.IsEof());
    }
}

TEST(CsvWriter, LinesAndAnotherQuoteCharacter)
{
    TMemoryStream stream;
    TCsvWriter writer(stream);
    writer.QuoteChar = '\'';
    writer.WriteField("it's");
    writer.WriteField("1,2");
    writer.NextLine();
    writer.WriteField("\"x\"");
    writer.NextLine();
    // A line without fields is written as a bare CR LF and still counts, which makes the total 3.
    writer.NextLine();
    EXPECT_EQ(Contents(stream), "'it''s','1,2'\r\n\"x\"\r\n\r\n");
    EXPECT_EQ(writer.LineNo(), 3);
}

// Gives each test a folder named after it, emptied before use so that leftovers of a broken-off
// run cannot change the result.
class CsvFileOnDisk : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("orvelin-csv-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "t.csv").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string FileText() const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    std::filesystem::path dir;
    std::string path;
};

TEST_F(CsvFileOnDisk, ASharedWriterCanBeReadWhileItWrites)
{
    std::ofstream(path, std::ios::binary) << "old contents that go\r\n";
    TCsvWriter writer(path, 1);
    // The old contents go when the writer opens the file, before anything is written.
    EXPECT_EQ(FileText(), "");
    writer.WriteField("Time");
    writer.WriteField("Count");
    writer.NextLine();
    {
        // Opens the file a second time while the writer still holds it. The finished line must
        // already be there, with no Close in between.
        TCsvReader reader(path);
        EXPECT_EQ(ReadAll(reader), (Rows{{"Time", "Count"}}));
    }
    writer.WriteField("10:00");
    writer.WriteField("5");
    writer.NextLine();
    {
        TCsvReader reader(path);
        EXPECT_EQ(ReadAll(reader), (Rows{{"Time", "Count"}, {"10:00", "5"}}));
    }
    writer.Close();
    EXPECT_FALSE(writer.IsOpened());
    EXPECT_THROW(writer.WriteField("x"), framework::EWriteError);
}

TEST_F(CsvFileOnDisk, ShareModeZeroTruncatesAndACreateFailureIsReported)
{
    std::ofstream(path, std::ios::binary) << "old\r\n";
    {
        // The inner block ends the writer's life, so the file is closed before its text is
        // compared.
        TCsvWriter writer(path, 0);
        writer.WriteField("new");
        writer.NextLine();
    }
    EXPECT_EQ(FileText(), "new\r\n");
    const std::string bad = (dir / "no-such-folder" / "x.csv").string();
    try {
        TCsvWriter writer(bad, 0);
        FAIL() << "created a file in a missing folder";
    } catch (const framework::EFCreateError &e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + bad + "\"");
    }
}

} // namespace
