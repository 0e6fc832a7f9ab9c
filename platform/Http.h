#pragma once
// Requests to a server of the game's (the world board): sent now, answered later. The native back
// end talks on a worker thread of its own, the page's through the browser's fetch; either only
// queues what comes back, which the frame loop takes between frames (take()), so nothing the
// network says reaches the game in the middle of a frame. Runs that must come out the same every
// time (headless, replays, checks) send nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct HttpRequest {
    enum class Method { Get, Post, Delete };
    Method method = Method::Get;
    std::string url;  // "http://host:port/path?query"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType;  // for a body
};

struct HttpAnswer {
    std::uint64_t request = 0;
    // The reply's status; 0 when none came (no network, no server there, nothing sent).
    int status = 0;
    std::string body;
    std::optional<double> retryAfter;  // seconds, as a 429 or 503 says
    std::string problem;               // why no reply came
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Whether requests go anywhere at all.
    virtual bool sends() const = 0;
    // The request's number (from 1); its answer comes through take().
    virtual std::uint64_t send(HttpRequest request) = 0;
    // The answers that have come in since the last call, on the main thread between frames.
    virtual std::vector<HttpAnswer> take() = 0;
};

// Answers every request at once with no reply.
std::unique_ptr<HttpClient> makeSilentHttp();
// The network as the build has it: the native back end, or the page's.
std::unique_ptr<HttpClient> makeNetworkHttp();

// "http://host[:port]" or "https://host[:port]" of letters, digits, '.', '-' (an address of a
// server, no path, no user): the address with any trailing '/' dropped, or nothing.
std::optional<std::string> serverAddress(std::string_view text);

}  // namespace platform
