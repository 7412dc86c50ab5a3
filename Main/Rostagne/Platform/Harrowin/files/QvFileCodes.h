// The manager's file result codes, shared by the file object, the file
// channel, the all-settings file, the backups, the screen copy and the
// Save and Open commands.
#pragma once

#include <cstdint>

enum : int32_t {
    QVFL_OK = 0,
    QVFL_FAILED = 2,        // a failure of a kind not listed below
    QVFL_NULL_ARGUMENT = 3, // a required argument is null
    QVFL_UNKNOWN_HANDLE = 4,
    QVFL_NOT_DONE = 5,       // screen copy failed, no module information, no composition
    QVFL_NO_MEMORY = 6,      // screen copy: no memory for the encoder list
    QVFL_NO_ENTRY_POINT = 8, // the plug-in lacks ApIfFileSave or ApIfFileOpen
    QVFL_GENERIC = 202,
    QVFL_NOT_FOUND = 203,
    QVFL_BAD_PATH = 204,
    QVFL_TOO_MANY_OPEN = 205,
    QVFL_ACCESS_DENIED = 206,
    QVFL_INVALID_FILE = 207,
    QVFL_REMOVE_CURRENT_DIR = 208,
    QVFL_DIRECTORY_FULL = 209,
    QVFL_BAD_SEEK = 210,
    QVFL_HARDWARE_IO = 211,
    QVFL_SHARING_VIOLATION = 212,
    QVFL_LOCK_VIOLATION = 213,
    QVFL_DISK_FULL = 214,
    QVFL_END_OF_FILE = 215,
    QVFL_NOT_ALL_SETTINGS = 216, // not a valid all-settings file, or not of this composition
};

// File data types.
enum : uint32_t {
    QVFL_TYPE_ALL_SETTINGS = 40001,
    QVFL_TYPE_MODULE_SETTINGS = 40002,
    QVFL_TYPE_RESULT = 40003,
};
