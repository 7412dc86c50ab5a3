/*
 * Writes numbered, time-stamped lines to a log file and moves to a new file when the current one
 * is full. The log calls test their output bit, build the message and hand it to WriteLine, which
 * writes through WriteLog and calls ReOpen at the line limit. ReOpen also deletes surplus old
 * files. File handle, path and line counter change together under m_lock, which must be recursive
 * because Open and WriteLine call ReOpen while holding it. While no file is open, an enabled log
 * call returns 0.
 */
#include "CQvLog.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "NativePath.h"
#include "port/crt.h"

CQvLog CQvLog::m_mylnstance;

CQvLog::CQvLog() : m_clock(&port::local_time_now) {}

CQvLog::~CQvLog()
{
    Close();
}

CQvLog *CQvLog::GetInstance()
{
    return &m_mylnstance;
}

int CQvLog::IsOpen()
{
    return m_file != nullptr ? 1 : 0;
}

// Returns 0 also when a file is already open, so 1 means that this call made a new one.
int CQvLog::Open()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (IsOpen())
        return 0;
    return ReOpen();
}

int CQvLog::Close()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!IsOpen())
        return 0;
    std::fclose(m_file);
    m_file = nullptr;
    m_filePath.clear();
    return 1;
}

// Hands out a copy made under the lock, so a change of file on another thread cannot disturb it.
// Empty while the log is closed.
std::string CQvLog::CurrentFilePath()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_filePath;
}

// Makes the next file. The current file is closed only once the new one is
// open, so a folder that has gone away leaves the log writing on into the
// file it has (and trying again at the next line) instead of closing it.
int CQvLog::ReOpen()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const std::string path = port::create_temp_file(qvutility::NativePath(m_outputDir), m_prefix);
    if (path.empty())
        return 0;
    std::FILE *file = std::fopen(path.c_str(), "a");
    if (file == nullptr)
        return 0;
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = file;
    // Must be set before RemoveOldFiles runs, which recognises the file being written by this
    // path.
    m_filePath = path;
    m_lineCounter = 1;
    RemoveOldFiles(qvutility::NativePath(m_outputDir));
    return 1;
}

// Of the folder's log files ("Log*.tmp", this run's and earlier runs') the
// newest m_keptFiles stay, the file being written always among them.
void CQvLog::RemoveOldFiles(const std::string &folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The size test comes first: it keeps name.size() - 4 from wrapping below zero and the
        // prefix from overlapping the ending.
        if (name.size() < m_prefix.size() + 4 || name.compare(0, m_prefix.size(), m_prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0 || !it->is_regular_file(ec))
            continue;
        // The file being written stays out of the list and is counted as the + 1 below, so it is
        // not deleted even if its time is not the newest.
        if (fs::equivalent(it->path(), m_filePath, ec))
            continue;
        // The time is the first member of the pair, so the sort puts the oldest files in front.
        files.emplace_back(it->last_write_time(ec), it->path());
    }
    // A setting of 0 acts as 1, since the file being written stays anyway.
    const unsigned long kept = std::max(1ul, m_keptFiles.load());
    if (files.size() + 1 <= kept)
        return;
    std::sort(files.begin(), files.end());
    // With 5 other files and 3 to keep, 5 + 1 - 3 = 3 are removed, which leaves 2 and the current
    // one.
    const std::size_t remove = files.size() + 1 - kept;
    for (std::size_t i = 0; i < remove; ++i)
        fs::remove(files[i].second, ec);
}

// Takes effect at the next line written. With 0 or 1 each line is followed by a change of file.
void CQvLog::SetLogLimit(unsigned long lines)
{
    m_lineLimit = lines;
}

void CQvLog::SetLogFiles(unsigned long files)
{
    m_keptFiles = files;
}

void CQvLog::SetOutputType(unsigned long bits)
{
    m_outputType = bits;
}

unsigned long CQvLog::GetOutputType()
{
    return m_outputType;
}

// The open file stays where it is; the folder is used when ReOpen makes the next one. Null is
// stored as an empty name.
void CQvLog::SetOutputDir(const char *folder)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_outputDir = folder != nullptr ? folder : "";
}

std::string CQvLog::MakeDateTime()
{
    return port::crt_strftime("%Y/%c", m_clock());
}

// Gives main.cpp-->12 "Start" with a source file and "Start" alone without one. The text must not
// be null, which TextLog checks beforehand.
std::string CQvLog::MakeMessage(const char *text, const char *sourceFile, unsigned long line)
{
    if (sourceFile != nullptr)
        return port::crt_format("%s-->%ld \"%s\"", sourceFile, static_cast<long>(line), text);
    return port::crt_format("\"%s\"", text);
}

std::string CQvLog::LoadStringForInstance(HINSTANCE module, int stringId)
{
    return QvLoadString(module, stringId);
}

// The caller holds m_lock and has checked that the file is open. Number 7 is written as 000007.
int CQvLog::WriteLog(unsigned long number, const char *category, const std::string &stamp,
                     const std::string &message)
{
    const std::string line = port::crt_format("%06ld %s[%s] %s\n", static_cast<long>(number), category,
                                              stamp.c_str(), message.c_str());
    // Flushed line by line, so a line already logged is not lost in the stream buffer if the
    // program dies. The error state is cleared so that the next line starts afresh.
    if (std::fputs(line.c_str(), m_file) < 0 || std::fflush(m_file) != 0) {
        std::clearerr(m_file);
        return 0;
    }
    return 1;
}

int CQvLog::WriteLine(const char *category, const std::string &message)
{
    // Taken before waiting for the lock, so it tells when the call was made rather than when the
    // line was written.
    const std::string stamp = MakeDateTime();
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!IsOpen())
        return 0;
    // A line that failed does not use up its number; the next one gets the same.
    if (WriteLog(m_lineCounter, category, stamp, message) == 0)
        return 0;
    if (m_lineCounter < m_lineLimit) {
        ++m_lineCounter;
        return 1;
    }
    // The file is full: the next line goes into a new one. When none can be
    // made the line just written still counts, and numbering goes on here.
    if (ReOpen() == 0)
        ++m_lineCounter;
    return 1;
}

// Null text is an error even when the output is switched off; a switched-off output counts as
// success.
int CQvLog::TextLog(unsigned long bit, const char *category, const char *text, const char *sourceFile,
                    unsigned long line)
{
    if (text == nullptr)
        return 0;
    if ((m_outputType & bit) == 0)
        return 1;
    return WriteLine(category, MakeMessage(text, sourceFile, line));
}

int CQvLog::OperationLog(const char *text, const char *sourceFile, unsigned long line)
{
    return TextLog(OUTPUT_OPERATION, "Operation", text, sourceFile, line);
}

// The bit is tested before the string is loaded, so a disabled output costs no table lookup. An
// unknown id logs an empty text.
int CQvLog::OperationLog(int stringId, HINSTANCE module, const char *sourceFile, unsigned long line)
{
    if ((m_outputType & OUTPUT_OPERATION) == 0)
        return 1;
    const std::string text = LoadStringForInstance(module, stringId);
    return OperationLog(text.c_str(), sourceFile, line);
}

int CQvLog::DebugLog(const char *text, const char *sourceFile, unsigned long line)
{
    return TextLog(OUTPUT_DEBUG, "Debug    ", text, sourceFile, line);
}

int CQvLog::DebugLog(int stringId, HINSTANCE module, const char *sourceFile, unsigned long line)
{
    if ((m_outputType & OUTPUT_DEBUG) == 0)
        return 1;
    const std::string text = LoadStringForInstance(module, stringId);
    return DebugLog(text.c_str(), sourceFile, line);
}

int CQvLog::ExceptionLog(const CException &e, const char *sourceFile, unsigned long line)
{
    if ((m_outputType & OUTPUT_EXCEPTION) == 0)
        return 1;
    char text[256] = {};
    unsigned helpContext = 0;
    // A derived exception may override this call and fill the whole buffer, hence the terminator
    // set afterwards.
    e.GetErrorMessage(text, sizeof text, &helpContext);
    text[sizeof text - 1] = '\0';
    std::string message;
    if (sourceFile != nullptr)
        message = port::crt_format("%s-->%ld \"%d %s\"", sourceFile, static_cast<long>(line),
                                   static_cast<int>(helpContext), text);
    else
        message = port::crt_format("%d \"%s\"", static_cast<int>(helpContext), text);
    return WriteLine("Exception", message);
}

// Has no help context, so 0 stands in its place and the line keeps the layout of the CException
// form.
int CQvLog::ExceptionLog(const std::exception &e, const char *sourceFile, unsigned long line)
{
    if ((m_outputType & OUTPUT_EXCEPTION) == 0)
        return 1;
    // The same 256-character message buffer as for the other exceptions.
    std::string text(e.what() != nullptr ? e.what() : "");
    if (text.size() > 255)
        text.resize(255);
    std::string message;
    if (sourceFile != nullptr)
        message =
            port::crt_format("%s-->%ld \"%d %s\"", sourceFile, static_cast<long>(line), 0, text.c_str());
    else
        message = port::crt_format("%d \"%s\"", 0, text.c_str());
    return WriteLine("Exception", message);
}
