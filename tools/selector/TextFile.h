// A small text file for writing lines and reading a file whole, the
// application list (16 tokens in unit-id order) and the unit selection
// file SysFile\SelUnit.txt that the launcher and the main program read.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class CQvTextFile
{
  public:
    CQvTextFile() = default;
    virtual ~CQvTextFile();
    CQvTextFile(const CQvTextFile &) = delete;
    CQvTextFile &operator=(const CQvTextFile &) = delete;

    // Opens for writing, making the file when missing; `truncate` empties an
    // existing file, else its content stays and writing starts at its head.
    // System paths ("SysFile\SelUnit.txt") lie in the program folder.
    bool OpenWrite(const std::string &path, bool truncate);
    bool OpenRead(const std::string &path);
    // The text's bytes and CR LF; false when no file is open, no text is
    // given or the write fails.
    bool WriteLine(const char *text);
    bool WriteLine(const std::string &text) { return WriteLine(text.c_str()); }
    // Reads at most `size` bytes from the current position.
    std::size_t Read(char *buffer, std::size_t size);
    // The open file's length in bytes; 0 when none is open.
    std::size_t GetLength();
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

  private:
    std::FILE *file_ = nullptr;
};

// The tokens of an application list: the part before each space is a token
// and the rest, its leading spaces removed, is cut further; the remainder is
// the last token ("a  b" gives "a", "b"; " a" gives "", "a").
std::vector<std::string> SplitApplicationList(const std::string &list);

// Writes SysFile\SelUnit.txt below `programDir` (empty: the program folder)
// whole: the own unit id, then per token of `applicationList` 1 unless the
// token is exactly "NONE", commas between, CR LF. False when the file cannot
// be made (no SysFile folder) or written.
bool WriteSelUnitFile(int ownUnit, const std::string &applicationList, const std::string &programDir = {});
