// CQvFlFiler: the drives, folders and files that the file dialogs and the
// file manager list, and the attributes of a path. Stateless and Qt-free.
//
// Drives are the letters whose stand-in folder exists (port/paths.h: "C:\" is
// the drive root, other letters <program>/Drive_X). Names beginning with a
// dot count as hidden and are never listed. Lists are sorted by name without
// regard to case (the file system returns them in no fixed order here), so a
// list shows the same way every time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QvFlDriveEntry {
    std::string path; // "C:\"
    std::string name; // what the drive list shows: "C:"
};

struct QvFlFolderEntry {
    std::string name;
    std::string path; // the folder path, "\" and the name
};

struct QvFlFileEntry {
    std::string name;
    std::string extension; // after the last ".", empty without one
    std::string path;      // the folder path, "\" and the name
};

class CQvFlFiler
{
  public:
    // The file system's attribute bits.
    enum : uint32_t {
        ATTRIBUTE_READONLY = 0x01,  // the owner may not write
        ATTRIBUTE_HIDDEN = 0x02,    // a name beginning with "."
        ATTRIBUTE_DIRECTORY = 0x10, //
        ATTRIBUTE_NORMAL = 0x80,    // a file with none of the others
    };

    // One entry per drive letter A..Z whose stand-in folder exists, in
    // letter order.
    static std::vector<QvFlDriveEntry> GetDrives();
    // The visible subfolders of a folder (a system path, with or without a
    // trailing "\"); nothing when it cannot be read.
    static std::vector<QvFlFolderEntry> GetFolders(const std::string &folder);
    // The visible files of a folder that pass the filter list: an entry "*"
    // passes every file, any other entry a file whose extension ends with it
    // (ignoring case). An empty list passes nothing.
    static std::vector<QvFlFileEntry> GetFiles(const std::string &folder,
                                               const std::vector<std::string> &filters);
    // The attribute bits of the path; 0 when there is nothing there.
    static uint32_t GetFileAttributes(const std::string &path);
    // True when something that is not a folder is at the path.
    static bool IsFile(const std::string &path);
};
