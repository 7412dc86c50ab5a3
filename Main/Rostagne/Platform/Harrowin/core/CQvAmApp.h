// The manager library's application object: at load it makes the program's
// and the user's folders and sets up the shared log from the system
// settings file; at unload it closes the log and serves what is left in the
// calling thread's queue.
#pragma once

#include <span>
#include <string>

struct QvAppFolder {
    enum class Base { Program, UserData };
    Base base;
    const char *relative; // system path, ends with "\"
};

class CQvAmApp
{
  public:
    CQvAmApp() = default;
    virtual ~CQvAmApp() = default;
    CQvAmApp(const CQvAmApp &) = delete;
    CQvAmApp &operator=(const CQvAmApp &) = delete;

    // Folders, log set-up, "Log init finish."; TRUE.
    virtual int InitInstance();
    // "Log close.", log closed, then (serveQueue) the calling thread's
    // pending messages served; 0.
    virtual int ExitInstance(bool serveQueue = true);

    // The folders InitInstance makes, in order.
    static std::span<const QvAppFolder> Folders();
    // Native path of a folder of the table ("" when its base is unknown or
    // the path would pass the system's path limit).
    static std::string FolderPath(const QvAppFolder &folder);
};

// The library's one application object.
CQvAmApp &QvTheApp();
