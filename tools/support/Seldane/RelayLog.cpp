/*
 * Appends time-stamped event lines to a file that stays open between entries and can be written
 * from several threads. One mutex guards the file handle and the remembered peer address, and
 * Write holds it for the whole line so that entries do not mix. Entries are dropped while no file
 * is open. An entry without its own address takes the one last given to SetPeer.
 */
#include "RelayLog.h"

#include "port/paths.h"

#include <ctime>
#include <filesystem>

namespace
{

struct EventText {
    int event;
    const char *text;
};

constexpr EventText kTexts[] = {
    {kEvStarted, "Seldane起動"},
    {kEvEnded, "Seldane終了"},
    {kEvSelectorPressed, "Selectorボタン押下"},
    {kEvShutdownConfirmed, "Shutdownボタン押下"},
    {kEvNiosConnected, "Niosと接続"},
    {kEvNiosClosed, "Niosと切断"},
    {kEvNiosSent, "Niosへデータを送信"},
    {kEvNiosReceived, "Niosからデータを受信"},
    {kEvPingSent, "NiosへPing送信"},
    {kEvPingTimeout, "NiosへのPing送信がタイムアウト"},
    {kEvPingAnswered, "NiosへのPing送信が成功"},
    {kEvMasterCommConnected, "Masterと通信ポートで接続"},
    {kEvMasterCommClosed, "Masterと通信ポートで切断"},
    {kEvMasterControlConnected, "Masterと制御ポートで接続"},
    {kEvMasterControlClosed, "Masterと制御ポートで切断"},
    {kEvMasterSent, "Masterへデータを送信"},
    {kEvMasterReceived, "Masterからデータを受信"},
    {kEvRestartCommand, "MasterからNios再起動コマンドを受信"},
    {kEvLinkQuery, "MasterからNios起動確認コマンドを受信"},
    {kEvInvalidRequest, "Masterから不正なコマンドを受信"},
    {kEvResponseSent, "Masterへレスポンスを送信"},
    {kEvMasterRefused, "許可されていないMasterとの接続を切断"},
};

} // namespace

const char *RelayEventText(int event)
{
    for (const EventText &t : kTexts)
        if (t.event == event)
            return t.text;
    // An unknown number gives an empty text, so its entry still appears with the time and address.
    return "";
}

RelayLog::~RelayLog()
{
    Close();
}

std::string RelayLog::DefaultPath()
{
    return port::documentsPath("Velmora/Orvelin/Seldane.log");
}

bool RelayLog::Open(const std::string &path)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A folder that cannot be made is not reported here; it shows when the file fails to open.
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    std::FILE *f = std::fopen(path.c_str(), "ab");
    if (f == nullptr)
        return false;
    // The new file is opened before the old one is closed, so a failed Open leaves the current log
    // in use.
    std::lock_guard<std::mutex> g(m_lock);
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = f;
    return true;
}

void RelayLog::Close()
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_file != nullptr)
        std::fclose(m_file);
    // The null handle makes a second Close do nothing and tells Write to skip.
    m_file = nullptr;
}

bool RelayLog::IsOpen() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_file != nullptr;
}

void RelayLog::SetPeer(const std::string &peer)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_peer = peer;
}

void RelayLog::Write(int event, const std::string &peer)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_file == nullptr)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp takes 20 characters, including the blank that parts it from the address, so it
    // fits with its terminator.
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
    const std::string line =
        std::string(stamp) + (peer.empty() ? m_peer : peer) + ":" + RelayEventText(event) + "\n";
    std::fwrite(line.data(), 1, line.size(), m_file);
    // Flushed for each entry, so that lines already written are not lost in the buffer if the
    // process ends abruptly.
    std::fflush(m_file);
}
