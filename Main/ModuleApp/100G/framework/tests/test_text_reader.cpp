/*
 * Tests a text reader that hands out characters one at a time and stops at a line end until it is
 * told to move on. Most cases read from a memory stream made from a string, and a helper collects
 * the lines for comparison. The rest covers positions within the text, a line end split between
 * two buffer reads, and opening files by name.
 */
#include "framework/TextFileReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

using framework::TMemoryStream;
using framework::TTextFileReader;

// Copies by length, so zero bytes inside the text are kept.
TMemoryStream Text(const std::string &text)
{
    return TMemoryStream(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Every line as GetChar hands it out, SkipToNL between lines.
std::vector<std::string> Lines(TTextFileReader &reader)
{
    std::vector<std::string> lines;
    while (!reader.IsEof()) {
        std::string line;
        while (!reader.IsEol())
            line += reader.GetChar();
        // An empty line found only at the end of the file is not a line: "x\r\n" gives just "x".
        if (reader.IsEof() && line.empty())
            break;
        lines.push_back(line);
        reader.SkipToNL();
    }
    return lines;
}

TEST(TextFileReader, LineEnds)
{
    // CR ends a line, with or without LF after it, while a lone LF is an ordinary character: "c\n"
    // stays whole. The case with a zero byte passes its length, 5, because the string would
    // otherwise end at the zero.
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\rc\n", {"a", "b", "c\n"}},
        {"a\n\nb", {"a\n\nb"}},
        {"\r\n\r\n", {"", ""}},
        {"\r\r\n", {"", ""}},
        {"x\r\n", {"x"}},
        {"x", {"x"}},
        {"", {}},
        {std::string("a\0b\rc", 5), {std::string("a\0b", 3), "c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        TMemoryStream stream = Text(c.text);
        TTextFileReader reader(stream);
        EXPECT_EQ(Lines(reader), c.lines);
    }
}

TEST(TextFileReader, GetCharGivesZeroAtTheLineEndUntilSkipToNL)
{
    TMemoryStream stream = Text("ab\r\ncd");
    TTextFileReader reader(stream);
    EXPECT_EQ(reader.GetChar(), 'a');
    reader.SkipToNL(); // the rest of the line, "b" and its end, goes
    EXPECT_FALSE(reader.IsEol());
    EXPECT_EQ(reader.GetChar(), 'c');
    EXPECT_EQ(reader.GetChar(), 'd');
    EXPECT_EQ(reader.GetChar(), 0);
    EXPECT_TRUE(reader.IsEol());
    EXPECT_TRUE(reader.IsEof());
    reader.SkipToNL(); // at the end of the file the line stays ended
    EXPECT_TRUE(reader.IsEol());
    EXPECT_EQ(reader.GetChar(), 0);
}

TEST(TextFileReader, ALineEndSplitAcrossTheBufferIsOneLineEnd)
{
    // CR is the 256th byte, its LF the first of the next read.
    const std::string text = std::string(255, 'x') + "\r\ny";
    TMemoryStream stream = Text(text);
    TTextFileReader reader(stream);
    const std::vector<std::string> lines = Lines(reader);
    // Counting CR and LF separately would put an empty line between the two.
    EXPECT_EQ(lines, (std::vector<std::string>{std::string(255, 'x'), "y"}));
}

TEST(TextFileReader, TellAndRewindReturnToALine)
{
    TMemoryStream stream = Text("first\r\nsecond\r\nthird");
    TTextFileReader reader(stream);
    reader.SkipToNL();
    const std::int64_t second = reader.Tell();
    // "first" has five characters and its line end two, so the second line starts at 7.
    EXPECT_EQ(second, 7);
    reader.SkipToNL();
    EXPECT_EQ(reader.GetChar(), 't');
    reader.Rewind(second);
    std::string line;
    while (!reader.IsEol())
        line += reader.GetChar();
    EXPECT_EQ(line, "second");
    // The position is already past the line end, 7 + 6 + 2 = 15, although SkipToNL has not been
    // called.
    EXPECT_EQ(reader.Tell(), 15);
}

TEST(TextFileReader, OpensAFileByNameAndRefusesAMissingOne)
{
    // The process ID keeps the directories of parallel test runs apart.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orvelin-text-reader-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "t.txt").string();
    std::ofstream(path, std::ios::binary) << "one\r\ntwo";
    {
        // The inner block closes the file before its directory is removed.
        TTextFileReader reader(path);
        EXPECT_EQ(Lines(reader), (std::vector<std::string>{"one", "two"}));
    }
    std::filesystem::remove_all(dir);
    try {
        TTextFileReader missing(path);
        FAIL() << "opened a missing file";
    } catch (const framework::EFOpenError &e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + path + "\"");
    }
}

} // namespace
