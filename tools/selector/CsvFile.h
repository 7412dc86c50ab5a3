// A reader of comma-separated text files (the version database Ver.txt),
// and a four-byte IPv4 address value.
#pragma once

#include "TextFile.h"

#include <cstdint>
#include <string>
#include <vector>

class CQvCsvFile : public CQvTextFile
{
  public:
    // Reads the file whole and appends its rows: 1 when read, 0 when the
    // path is empty or the file cannot be opened. `maxRows`: the most rows
    // this read adds (0: no limit);
    // `bufferSize` 0: the file's length + 1.
    int ReadAll(const std::string &path, std::size_t maxRows, std::size_t bufferSize);
    std::size_t GetRowCount() const { return rows_.size(); }
    // The field; "" for a row or column the data does not hold.
    std::string GetField(std::size_t row, std::size_t column) const;
    void Clear();

    const std::string &GetPath() const { return path_; }
    const std::string &GetFileName() const { return fileName_; }

    // Splits `data` into rows and fields and appends them. The quote state
    // carries from row to row (a quoted line end neither ends the row nor
    // stays in the field); CR LF, LF CR, CR CR and LF LF are one line end.
    // Stops after `maxRows` rows (0: no limit).
    void Parse(const char *data, std::size_t size, std::size_t maxRows);

  private:
    std::string path_;
    std::string fileName_;
    std::vector<std::vector<std::string>> rows_;
};

class CQvIPAddress
{
  public:
    CQvIPAddress(uint8_t a, uint8_t b, uint8_t c, uint8_t d) : a_(a), b_(b), c_(c), d_(d) {}
    virtual ~CQvIPAddress() = default;
    // "a.b.c.d" in decimal.
    std::string ToString() const;

  private:
    uint8_t a_, b_, c_, d_;
};
