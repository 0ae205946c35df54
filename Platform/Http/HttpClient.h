#pragma once
// The HTTP(S) client that the web requests and the download manager share: one blocking exchange per
// call on the calling thread (a worker's), with a connect time-out, a stall time-out, the announced
// content length, streamed body delivery and a cancel flag checked while it runs.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace VelmoHttp
{
struct HttpRequest
{
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body; // sent as is for POST and PUT
    int connectTimeoutMs = 15000;
    // The answer's first byte must arrive this long after the start, connecting included (0: no limit).
    int firstByteTimeoutMs = 0;
    // No byte for this long ends the exchange (0: no limit).
    int stallTimeoutMs = 30000;
    // Cut off the body beyond this many bytes (0: no limit).
    uint64_t maxBodyBytes = 0;
};

enum class HttpFailure
{
    kNone = 0,
    kCannotResolve,
    kCannotConnect,
    kTimeout,
    kAborted,
    kTooLarge,
    kBadUrl,
    kTransport, // any other transport failure (its text says which)
};

struct HttpResponse
{
    HttpFailure failure = HttpFailure::kNone;
    std::string failureText;
    long status = 0;
    std::string reason; // the status line's reason phrase
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;           // empty when the caller streamed it
    int64_t contentLength = -1; // as announced, -1 when not
};

class HttpClient
{
  public:
    // Receives body bytes as they arrive; false stops the exchange (it then fails as aborted).
    using BodySink = std::function<bool(const char* bytes, size_t length)>;
    // Called once the headers are in, with the status and the announced length (-1 when none).
    using HeaderSink = std::function<void(long status, int64_t contentLength)>;

    // One exchange; the body goes to `sink` when given, else into the response. `cancel` (may be null)
    // is checked while the exchange runs.
    static HttpResponse Perform(const HttpRequest& request, const std::atomic<bool>* cancel = nullptr,
                                BodySink sink = nullptr, HeaderSink headers = nullptr);
};
} // namespace VelmoHttp
