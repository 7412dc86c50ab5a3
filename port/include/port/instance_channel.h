// The instance channel: how a second start of a single-instance program
// reaches the first one. The holder of a program's InstanceLock listens on
// a local socket beside its lock file; a later start sends it one request
// line and reads one answer line ("RAISE" / "OK", "RELOAD" / "OK", ...).
//
// The socket lies at <lock file>.raise; a path of 100 characters or more
// (the system's limit is about that) gives way to
// <temp folder>/orvelin-<hash of the lock file>.raise. Only the owner may
// connect. Requests and answers are at most kMaxLine bytes, without the
// line end; a longer request is dropped unanswered.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace port
{

class InstanceChannel
{
  public:
    static constexpr std::size_t kMaxLine = 256;

    // Runs on the channel's own thread, once per request; its result is the
    // answer line. The handler must not wait for the thread that destroys
    // the channel.
    using Handler = std::function<std::string(const std::string &request)>;

    // The socket path of the channel of `name`; empty without a runtime folder.
    static std::string pathFor(std::string_view name);

    // Listens for `name` (the caller holds its InstanceLock, so a socket
    // file found there is stale and replaced). Nothing when the socket
    // cannot be made (reason in `why`).
    static std::unique_ptr<InstanceChannel> listen(std::string_view name, Handler handler,
                                                   std::string *why = nullptr);

    // Sends `request` to the holder of `name` and waits at most timeoutMs
    // for its answer line. Nothing when no holder listens or none answered.
    static std::optional<std::string> request(std::string_view name, std::string_view request,
                                              int timeoutMs = 2000);

    // Stops listening, joins the thread and removes the socket file.
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel &) = delete;
    InstanceChannel &operator=(const InstanceChannel &) = delete;

  private:
    struct State;
    explicit InstanceChannel(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace port
