#include "QvInstallInfo.h"

#include "CQvVerDB.h"
#include "QvText.h"

#include "port/file.h"
#include "port/paths.h"

#include <fstream>
#include <mutex>
#include <optional>

namespace
{

constexpr const char *kSerialFile = "C:\\Serial.dat";

std::string ReadSerialNumber(const std::string &path)
{
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const std::string text = qvtext::Trim(line);
        if (!text.empty() && text[0] != ';')
            return text;
    }
    return {};
}

bool SameState(const std::optional<port::FileStamp> &a, const std::optional<port::FileStamp> &b)
{
    return a.has_value() == b.has_value() && (!a || a->sameState(*b));
}

// What the last read found, with the stamps it was read under: the drive
// root (its names, for the file's case-blind lookup and for a file that is
// missing) and the file found.
struct SerialRead {
    std::string root; // the drive root at that time
    std::optional<port::FileStamp> rootStamp, fileStamp;
    std::string path; // the file as found; empty when there was none
    std::string serial;
    bool reusable = false; // every stamp settled
};

} // namespace

std::string QvInstallerVersion()
{
    const char *version = CQvVerDB::GetInstance().GetVerText("Orvelin", "ALLVERSION", 2);
    return version != nullptr && *version != '\0' ? version : kQvNoInstallerVersion;
}

// Every *IDN? asks for the serial number: the file is read again only when
// it, or the drive root's names, changed since the last read (a stamp that
// cannot tell a change apart is never relied on).
std::string QvSerialNumber()
{
    static std::mutex mutex;
    static SerialRead last;
    std::lock_guard<std::mutex> lock(mutex);
    const std::string root = port::driveRoot('C');
    const std::optional<port::FileStamp> rootStamp = port::fileStamp(root);
    if (last.reusable && last.root == root && SameState(rootStamp, last.rootStamp) &&
        (last.path.empty() || SameState(port::fileStamp(last.path), last.fileStamp)))
        return last.serial;

    // The stamps before the read: a change during it shows at the next call.
    const std::optional<std::string> found = port::findExisting(port::toNative(kSerialFile));
    SerialRead now;
    now.root = root;
    now.rootStamp = rootStamp;
    if (found) {
        now.path = *found;
        now.fileStamp = port::fileStamp(*found);
        now.serial = ReadSerialNumber(*found);
    }
    now.reusable = rootStamp && rootStamp->settled && (!found || (now.fileStamp && now.fileStamp->settled));
    last = now;
    return last.serial;
}
