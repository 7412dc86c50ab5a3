#include "QvInstallInfo.h"

#include "CQvVerDB.h"
#include "QvText.h"

#include "port/paths.h"

#include <fstream>

std::string QvInstallerVersion()
{
    const char *version = CQvVerDB::GetInstance().GetVerText("Orvelin", "ALLVERSION", 2);
    return version != nullptr && *version != '\0' ? version : kQvNoInstallerVersion;
}

std::string QvSerialNumber()
{
    std::ifstream in(port::nativePath("C:\\Serial.dat"));
    for (std::string line; std::getline(in, line);) {
        const std::string text = qvtext::Trim(line);
        if (!text.empty() && text[0] != ';')
            return text;
    }
    return {};
}
