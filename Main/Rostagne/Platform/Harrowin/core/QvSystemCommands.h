// Every command of the manager and its sub-managers, with its owner and the
// plug-in function the module-application manager maps it to. The owners
// take their command records from here.
#pragma once

#include "QvCommand.h"

#include <cstddef>
#include <cstdint>
#include <span>

enum class QvCommandOwner { Manager, FileMng, AppModuleMng, BuzzerMng, ErrorMng, OpelogMng };

struct QvSystemCommand {
    QVCOMMANDDEF def;
    QvCommandOwner owner;
    uint32_t pluginFunction; // 0: none
};

inline constexpr uint32_t EXCMD_EXIT = 20001;
inline constexpr uint32_t EXCMD_INIT_SETTING = 20005;
inline constexpr uint32_t EXCMD_SYSTEM_ALARM = 20007;
inline constexpr uint16_t kExitIconResource = 4006;

// Commands 20001 to 20036 in identifier order.
std::span<const QvSystemCommand> QvSystemCommands();

// The command records of one owner, in identifier order, copied into `out`
// (at most `capacity`); the number of records of that owner.
std::size_t QvCommandRecordsOf(QvCommandOwner owner, QVCOMMANDDEF *out, std::size_t capacity);
