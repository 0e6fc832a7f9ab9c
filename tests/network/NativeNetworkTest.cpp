// The native network's worker thread, against a server of the test's own: what came back, as it
// came, between frames; and no answer where nothing listens. Built by the test script with
// ThreadSanitizer too.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/Http.h"

namespace swarm {
namespace {

TEST(NativeNetwork, GivesEachAnswerAsItCameOrWhyNoneCame) {
    httplib::Server server;
    server.Post("/busy", [](const httplib::Request& request, httplib::Response& response) {
        response.status = 503;
        response.set_header("Retry-After", "7");
        response.set_content(request.get_header_value("X-Player-Name") + " " + request.body, "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    const auto http = platform::makeNetworkHttp();
    platform::HttpRequest busy;
    busy.method = platform::HttpRequest::Method::Post;
    busy.url = "http://127.0.0.1:" + std::to_string(port) + "/busy";
    busy.headers = {{"X-Player-Name", "Ada"}};
    busy.body = "bytes";
    busy.contentType = "application/gzip";
    std::vector<platform::HttpAnswer> answers;
    auto await = [&](std::size_t count) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (answers.size() < count && std::chrono::steady_clock::now() < until) {
            for (platform::HttpAnswer& answer : http->take()) answers.push_back(std::move(answer));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    const std::uint64_t first = http->send(busy);
    await(1);
    server.stop();
    serving.join();
    const std::uint64_t second = http->send(busy);  // the server is gone
    await(2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].request, first);
    EXPECT_EQ(answers[0].status, 503);
    EXPECT_EQ(answers[0].retryAfter, 7.0);
    EXPECT_EQ(answers[0].body, "Ada bytes");
    EXPECT_EQ(answers[1].request, second);
    EXPECT_EQ(answers[1].status, 0);
    EXPECT_FALSE(answers[1].problem.empty());
}

}  // namespace
}  // namespace swarm
