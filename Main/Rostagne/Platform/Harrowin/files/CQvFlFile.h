// The manager's one file object: a plain binary file opened with exclusive
// access (no other opener, in this process or another, may read or write it
// while it is open). Every failure becomes one of the manager's file codes;
// failed reads and writes show a message box unless the unit is under
// remote control or the panel is locked.
#pragma once

#include "QvFileCodes.h"

#include <cstdint>
#include <string>

class IQvFlFileHost;

#pragma pack(push, 1)
// Handed to plug-ins by pointer (AmIfGetFileStatus): packed, 280 bytes.
typedef struct QVFILESTATUS {
    uint32_t dwCreationTime;   // seconds since 1970-01-01 00:00 UTC
    uint32_t dwLastWriteTime;  // same unit
    uint32_t dwLastAccessTime; // same unit
    int32_t lSize;             // bytes
    uint8_t byAttribute;       // read-only 0x01, hidden 0x02, system 0x04, directory 0x10, archive 0x20
    char szFullName[260];      // zero-terminated when it fits
    uint8_t reserved[3];       // always zero
} QVFILESTATUS;
#pragma pack(pop)
static_assert(sizeof(QVFILESTATUS) == 280, "QVFILESTATUS is handed out packed");

class CQvFlFile
{
  public:
    CQvFlFile();
    virtual ~CQvFlFile(); // closes the file when it is still open
    CQvFlFile(const CQvFlFile &) = delete;
    CQvFlFile &operator=(const CQvFlFile &) = delete;

    // Creates or empties the file for writing only. 3 for a null path, else
    // 0 or the failure's code.
    int32_t OpenForWrite(const char *path);
    // Opens an existing file for reading only. 3 for a null path, 203 when it
    // does not exist, 212 while another opener holds it, else 0 or the code.
    int32_t OpenForRead(const char *path);
    // 0 when nothing is open; else closes and gives 0 or the failure's code.
    int32_t Close();
    // 3 for a null buffer; else 0 or the failure's code (with its box).
    int32_t Write(const void *buffer, unsigned length);
    // 3 for a null buffer; 215 when fewer bytes than asked arrived (no box);
    // else 0 or the failure's code (with its box).
    int32_t Read(void *buffer, unsigned length);
    // The status record refreshed from the open file; all zero when it
    // cannot be read.
    QVFILESTATUS *GetFileStatus();

    // Cause 0 gives 0, causes 1..14 give 201 + cause, others 2.
    static int32_t ErrorCodeFromException(int cause);

    // The process-wide host of the boxes and of their remote and panel-lock
    // conditions (the file sub-manager's host); without one no box is shown.
    static void SetHost(IQvFlFileHost *host);
    static IQvFlFileHost *GetHost();

    bool IsOpen() const { return fd_ >= 0; }
    const std::string &GetPath() const { return path_; }

  private:
    int32_t Open(const char *path, bool forWrite);
    int fd_ = -1;
    std::string path_; // native path of the open file
    QVFILESTATUS status_;
};
