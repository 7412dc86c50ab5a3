// The process-wide text log.
//
// One instance per process (CQvLog::GetInstance()). Lines are
// "%06ld %s[%s] %s\n": the line number within the current file (1 to the
// line limit), the category ("Operation", "Exception", "Debug    "), the
// local time as "%Y/%c" and the message. The categories are switched by the
// output-type bits 1 (operation), 2 (exception) and 4 (debug). After
// "limit" lines the log goes on in a new file "Log<hex>.tmp" of the output
// folder; of the folder's "Log*.tmp" files only the newest few are kept
// (SetLogFiles), the older ones are removed when a new file is made. Every
// file access and the line counter are serialised by one lock.
#pragma once

#include <atomic>
#include <cstdio>
#include <ctime>
#include <exception>
#include <mutex>
#include <string>

#include "CException.h"
#include "QvResource.h"

class CQvLog
{
  public:
    virtual ~CQvLog();

    static CQvLog *GetInstance();

    // 1 when a file was opened now; 0 when one was already open or none
    // could be made.
    int Open();
    // 1 when a file was open.
    int Close();

    // 0 for a null text; 1 when operation lines are off; else the write result.
    int OperationLog(const char *text, const char *sourceFile = nullptr, unsigned long line = 0);
    int OperationLog(int stringId, HINSTANCE module, const char *sourceFile, unsigned long line);
    int DebugLog(const char *text, const char *sourceFile = nullptr, unsigned long line = 0);
    int DebugLog(int stringId, HINSTANCE module, const char *sourceFile, unsigned long line);
    int ExceptionLog(const CException &e, const char *sourceFile = nullptr, unsigned long line = 0);
    // The same line for a C++ exception: its what() text, help context 0.
    int ExceptionLog(const std::exception &e, const char *sourceFile = nullptr, unsigned long line = 0);

    void SetLogLimit(unsigned long lines);
    // The log files kept in the output folder, the one being written among
    // them (at least 1; default 10): older ones go when a new file is made.
    void SetLogFiles(unsigned long files);
    void SetOutputType(unsigned long bits);
    unsigned long GetOutputType();
    // The folder of the next new file, ended with a separator by the caller.
    void SetOutputDir(const char *folder);

    static CQvLog m_mylnstance;

    enum : unsigned long { OUTPUT_OPERATION = 1, OUTPUT_EXCEPTION = 2, OUTPUT_DEBUG = 4 };

  protected:
    CQvLog();
    CQvLog(const CQvLog &) = delete;
    CQvLog &operator=(const CQvLog &) = delete;

    // The source of the local time of the stamps; tests set a fixed one.
    using Clock = std::tm (*)();
    void SetClock(Clock clock) { m_clock = clock; }
    // Path of the file being written, empty while closed.
    std::string CurrentFilePath();

  private:
    int WriteLog(unsigned long number, const char *category, const std::string &stamp,
                 const std::string &message);
    int WriteLine(const char *category, const std::string &message);
    std::string MakeDateTime();
    static std::string MakeMessage(const char *text, const char *sourceFile, unsigned long line);
    int IsOpen();
    int ReOpen();
    void RemoveOldFiles(const std::string &folder);
    static std::string LoadStringForInstance(HINSTANCE module, int stringId);
    int TextLog(unsigned long bit, const char *category, const char *text, const char *sourceFile,
                unsigned long line);

    std::FILE *m_file = nullptr;
    std::string m_filePath;
    std::string m_outputDir = ".\\";
    const std::string m_prefix = "Log";
    std::atomic<unsigned long> m_outputType{0};
    unsigned long m_lineCounter = 1;
    std::atomic<unsigned long> m_lineLimit{1000};
    std::atomic<unsigned long> m_keptFiles{10};
    std::recursive_mutex m_lock;
    Clock m_clock;
};
