/*
 * Reads the link's byte-order setting from the given ini file, or a default one if the path is
 * empty.
 */
#include "session/CQvCmLinkContext.h"

#include "port/paths.h"
#include "port/profile.h"

CQvEndian LoadLinkEndian(const std::string &iniPath)
{
    const std::string path = iniPath.empty() ? port::programPath("SysFile\\Orvelin.ini") : iniPath;
    return EndianFromSetting(port::profileInt(path, "Communication", "NoEndianConvert", 0));
}
