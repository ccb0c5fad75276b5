#pragma once
#include <memory>

#include "desktop/RankingClient.h"

// The desktop's way to the leaderboard service: one worker thread makes the requests (HTTP,
// with connect and read timeouts) one after another; poll() hands their answers to their
// callbacks on the game's thread. The worker outlives this object until its request ends, so
// quitting never waits on the network.
class HttpTransport : public RankingTransport {
public:
    HttpTransport();
    ~HttpTransport() override;
    void send(const std::string& baseUrl, const RankingRequest& request, Done done) override;
    void poll() override;

    struct Shared;

private:
    std::shared_ptr<Shared> shared;
};
