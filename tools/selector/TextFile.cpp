/*
 * Wraps one C stdio stream for writing lines and reading raw bytes, cuts application lists into
 * tokens and saves the unit selection. Either open call first closes the stream held before, and
 * reads and writes give 0 or false while none is open. WriteSelUnitFile joins the parts: it turns
 * the tokens into flags, opens the file emptied and writes one formatted line.
 */
#include "TextFile.h"

#include "composition/CmUnitSelection.h"
#include "port/paths.h"

CQvTextFile::~CQvTextFile()
{
    Close();
}

void CQvTextFile::Close()
{
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
}

bool CQvTextFile::OpenWrite(const std::string &path, bool truncate)
{
    Close();
    if (path.empty())
        return false;
    const std::string native = port::nativePath(path);
    // Mode r+b keeps the old bytes but fails when the file is missing, so wb then makes it. A
    // shorter new text leaves the old tail in place.
    if (!truncate)
        file_ = std::fopen(native.c_str(), "r+b");
    if (file_ == nullptr)
        file_ = std::fopen(native.c_str(), "wb");
    return file_ != nullptr;
}

bool CQvTextFile::OpenRead(const std::string &path)
{
    Close();
    if (path.empty())
        return false;
    file_ = std::fopen(port::nativePath(path).c_str(), "rb");
    return file_ != nullptr;
}

bool CQvTextFile::WriteLine(const char *text)
{
    if (file_ == nullptr || text == nullptr)
        return false;
    const std::string line = std::string(text) + "\r\n";
    // The flush puts the line in the file before the call returns, and a failure there also counts
    // as a failed write.
    return std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0;
}

std::size_t CQvTextFile::Read(char *buffer, std::size_t size)
{
    if (file_ == nullptr || buffer == nullptr)
        return 0;
    return std::fread(buffer, 1, size, file_);
}

std::size_t CQvTextFile::GetLength()
{
    if (file_ == nullptr)
        return 0;
    // The position is put back after measuring, so a following Read goes on where it was.
    const long here = std::ftell(file_);
    if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    return end < 0 ? 0 : static_cast<std::size_t>(end);
}

std::vector<std::string> SplitApplicationList(const std::string &list)
{
    std::vector<std::string> tokens;
    std::string rest = list;
    for (;;) {
        const std::size_t space = rest.find(' ');
        if (space == std::string::npos)
            break;
        tokens.push_back(rest.substr(0, space));
        // For "a  b" the cut is at 1 and the next text at 3, leaving "b"; for "a " nothing is
        // left, and an empty last token follows.
        const std::size_t next = rest.find_first_not_of(' ', space);
        rest = next == std::string::npos ? std::string() : rest.substr(next);
    }
    tokens.push_back(rest);
    return tokens;
}

bool WriteSelUnitFile(int ownUnit, const std::string &applicationList, const std::string &programDir)
{
    std::vector<bool> flags;
    for (const std::string &token : SplitApplicationList(applicationList))
        flags.push_back(token != "NONE");
    CQvTextFile file;
    return file.OpenWrite(SelUnitFilePath(programDir), true) &&
           file.WriteLine(FormatSelUnitLine(ownUnit, flags));
}
