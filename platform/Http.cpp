#include "platform/Http.h"

#include <algorithm>
#include <charconv>

namespace platform {

namespace {

class SilentHttp final : public HttpClient {
public:
    bool sends() const override { return false; }
    std::uint64_t send(HttpRequest) override {
        HttpAnswer answer;
        answer.request = ++sent_;
        answer.problem = "nothing is sent from this run";
        answers_.push_back(std::move(answer));
        return sent_;
    }
    std::vector<HttpAnswer> take() override { return std::exchange(answers_, {}); }

private:
    std::uint64_t sent_ = 0;
    std::vector<HttpAnswer> answers_;
};

bool hostCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

}  // namespace

std::unique_ptr<HttpClient> makeSilentHttp() { return std::make_unique<SilentHttp>(); }

std::optional<std::string> serverAddress(std::string_view text) {
    constexpr std::size_t kLongest = 200;
    std::string address(text);
    std::transform(address.begin(), address.end(), address.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    while (!address.empty() && address.back() == '/') address.pop_back();
    if (address.size() > kLongest) return std::nullopt;
    std::string_view rest = address;
    if (rest.starts_with("http://")) rest.remove_prefix(7);
    else if (rest.starts_with("https://")) rest.remove_prefix(8);
    else return std::nullopt;
    const std::size_t colon = rest.find(':');
    const std::string_view host = rest.substr(0, colon);
    if (host.empty() || host.front() == '.' || host.front() == '-' || !std::all_of(host.begin(), host.end(), hostCharacter))
        return std::nullopt;
    if (colon != std::string_view::npos) {
        const std::string_view port = rest.substr(colon + 1);
        int number = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (port.empty() || error != std::errc{} || end != port.data() + port.size() || number < 1 || number > 65535)
            return std::nullopt;
    }
    return address;
}

}  // namespace platform
