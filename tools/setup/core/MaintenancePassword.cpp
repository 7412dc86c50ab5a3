/*
 * Derives a salted PBKDF2 hash from a password, packs it with its parameters into one text split
 * by '$', and checks later entries against that text. Scheme, count and salt travel inside the
 * text, so a check repeats the derivation with the stored values, and hashes made with another
 * count keep working. Setting runs from the terminal through hashing to the settings file;
 * checking reads the same section and key and tells a missing hash from a wrong password.
 */
#include "MaintenancePassword.h"

#include "port/console.h"
#include "port/paths.h"
#include "port/profile.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace delvoran
{

namespace
{

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr int kMaxIterations = 10000000; // a stored count beyond this is no hash of ours

QByteArray Derive(std::string_view password, const QByteArray &salt, int iterations)
{
    // The length is passed along because a string_view need not end with a zero byte.
    return QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, QByteArray(password.data(), static_cast<qsizetype>(password.size())),
        salt, iterations, kHashBytes);
}

// The views point into `text` and must not outlive it. Empty fields are kept: "a$$b" gives three.
std::vector<std::string_view> Fields(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t sep = text.find('$', start);
        out.push_back(
            text.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start));
        // Splitting stops at the fifth field: VerifyPassword() accepts exactly four, so a longer
        // text is refused without being read to its end.
        if (sep == std::string_view::npos || out.size() > 4)
            return out;
        start = sep + 1;
    }
}

// An empty text passes, so the caller has to test the length itself.
bool IsHex(std::string_view text)
{
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

} // namespace

std::string HashPassword(std::string_view password, int iterations)
{
    QByteArray salt(kSaltBytes, '\0');
    // fillRange() counts 32-bit words, so 16 bytes are 4 of them. kSaltBytes must stay a multiple
    // of 4, or the last bytes would remain zero.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    const QByteArray hash = Derive(password, salt, iterations);
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + salt.toHex().toStdString() + "$" +
           hash.toHex().toStdString();
}

bool VerifyPassword(std::string_view password, std::string_view stored)
{
    const std::vector<std::string_view> f = Fields(stored);
    // At most eight digits keep the sum below within an int: 99999999 still fits, and
    // kMaxIterations is tested afterwards.
    if (f.size() != 4 || f[0] != kScheme || f[1].empty() || f[1].size() > 8)
        return false;
    int iterations = 0;
    for (char c : f[1]) {
        if (c < '0' || c > '9')
            return false;
        iterations = iterations * 10 + (c - '0');
    }
    if (iterations < 1 || iterations > kMaxIterations)
        return false;
    // Lengths are in hex characters, two for each byte: 32 for the salt and 64 for the hash. The
    // characters are tested before decoding because QByteArray::fromHex() skips invalid ones
    // instead of failing.
    if (f[2].size() != 2 * kSaltBytes || f[3].size() != 2 * kHashBytes || !IsHex(f[2]) || !IsHex(f[3]))
        return false;
    const QByteArray salt = QByteArray::fromHex(QByteArray(f[2].data(), static_cast<qsizetype>(f[2].size())));
    const QByteArray expected =
        QByteArray::fromHex(QByteArray(f[3].data(), static_cast<qsizetype>(f[3].size())));
    const QByteArray got = Derive(password, salt, iterations);
    // Qt gives an empty array for parameters it rejects. The loop below runs over `got`, so
    // without this test an empty result would count as a match.
    if (got.size() != expected.size())
        return false;
    // Every byte is looked at, whatever the first difference.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < got.size(); ++i)
        difference |= static_cast<unsigned char>(got[i] ^ expected[i]);
    return difference == 0;
}

std::optional<std::string> StoredPasswordHash(std::string_view settingsFile)
{
    std::optional<std::string> hash = port::profileValue(settingsFile, "Maintenance", "PasswordHash");
    // An empty entry counts as no hash, so the check answers NotSet and not Wrong.
    if (hash && hash->empty())
        return std::nullopt;
    return hash;
}

bool StorePasswordHash(const std::string &hash, std::string_view settingsFile)
{
    const std::string path = port::nativePath(settingsFile);
    std::error_code ec;
    // Makes the settings folder if it is missing; its error is dropped and the write alone decides
    // the result.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::string file(settingsFile);
    return port::WritePrivateProfileStringA("Maintenance", "PasswordHash", hash.c_str(), file.c_str()) != 0;
}

PasswordCheck CheckMaintenancePassword(std::string_view password, std::string_view settingsFile)
{
    const std::optional<std::string> stored = StoredPasswordHash(settingsFile);
    if (!stored)
        return PasswordCheck::NotSet;
    return VerifyPassword(password, *stored) ? PasswordCheck::Right : PasswordCheck::Wrong;
}

int SetPasswordFromTerminal()
{
    const std::optional<std::string> first = port::readHiddenLine("New maintenance password: ");
    if (!first || first->empty()) {
        std::fprintf(stderr, "No password given; nothing changed.\n");
        return 1;
    }
    const std::optional<std::string> second = port::readHiddenLine("Repeat the password: ");
    if (!second || *second != *first) {
        std::fprintf(stderr, "The two entries differ; nothing changed.\n");
        return 1;
    }
    // Hashing and writing wait until both entries agree, so each earlier exit leaves the stored
    // hash as it was.
    if (!StorePasswordHash(HashPassword(*first))) {
        std::fprintf(stderr, "Cannot write %s; nothing changed.\n", kSetupSettingsFile);
        return 1;
    }
    std::fprintf(stderr, "The maintenance password is set.\n");
    return 0;
}

} // namespace delvoran
