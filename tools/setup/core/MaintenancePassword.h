// The maintenance password, kept only as a salted hash in the utility's
// settings: SysFile\Delvoran.ini [Maintenance] PasswordHash =
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" (PBKDF2-HMAC-SHA256, a
// random 16-byte salt, a 32-byte hash). With no hash set every entry is
// refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace delvoran
{

inline constexpr const char *kSetupSettingsFile = "SysFile\\Delvoran.ini";
inline constexpr const char *kNoPasswordText =
    "No maintenance password is set. Set one with: Delvoran --set-password";
inline constexpr int kPasswordIterations = 100000;

// The stored text of a password with a fresh random salt.
std::string HashPassword(std::string_view password, int iterations = kPasswordIterations);
// True when `password` gives the stored hash (compared in constant time);
// false for a stored text that is not of the form above.
bool VerifyPassword(std::string_view password, std::string_view stored);

// The stored hash of the settings file (path: a system path, relative ones
// in the program folder); nothing when none is set.
std::optional<std::string> StoredPasswordHash(std::string_view settingsFile = kSetupSettingsFile);
bool StorePasswordHash(const std::string &hash, std::string_view settingsFile = kSetupSettingsFile);

enum class PasswordCheck { Right, Wrong, NotSet };
PasswordCheck CheckMaintenancePassword(std::string_view password,
                                       std::string_view settingsFile = kSetupSettingsFile);

// "Delvoran --set-password": asks twice on the terminal without echo and
// stores the hash; the exit code (0 stored, 1 otherwise).
int SetPasswordFromTerminal();

} // namespace delvoran
