#include "Platform/Http/HttpClient.h"
#include <curl/curl.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

namespace VelmoHttp
{
namespace
{
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Exchange
{
    const HttpRequest* request;
    const std::atomic<bool>* cancel;
    HttpClient::BodySink sink;
    HttpClient::HeaderSink headerSink;
    HttpResponse* response;
    bool headersReported = false;
    bool tooLarge = false;
    bool sinkStopped = false;
    bool timedOut = false;
    uint64_t received = 0;
    // The monotonic clock's start and the time of the last byte in or out (millisecond time-outs; the
    // transfer's own low-speed limit counts whole seconds).
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastByte = started;
    curl_off_t lastCount = 0;
    bool answered = false;
};

std::string Trimmed(const char* begin, const char* end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
        --end;
    return std::string(begin, end);
}

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    const size_t length = size * count;
    const char* end = data + length;
    exchange->answered = true;
    exchange->lastByte = std::chrono::steady_clock::now();
    if (length >= 5 && std::strncmp(data, "HTTP/", 5) == 0)
    {
        // A new status line (redirects and interim answers start over): "HTTP/1.1 404 Not Found".
        exchange->response->headers.clear();
        const char* space = static_cast<const char*>(std::memchr(data, ' ', length));
        const char* reason = space != nullptr
                                 ? static_cast<const char*>(std::memchr(space + 1, ' ', end - space - 1))
                                 : nullptr;
        exchange->response->reason = reason != nullptr ? Trimmed(reason + 1, end) : std::string();
        return length;
    }
    const char* colon = static_cast<const char*>(std::memchr(data, ':', length));
    if (colon != nullptr)
        exchange->response->headers.emplace_back(Trimmed(data, colon), Trimmed(colon + 1, end));
    return length;
}

void ReportHeaders(Exchange& exchange, CURL* curl)
{
    if (exchange.headersReported)
        return;
    exchange.headersReported = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &exchange.response->status);
    curl_off_t announced = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK)
        exchange.response->contentLength = announced;
    if (exchange.headerSink)
        exchange.headerSink(exchange.response->status, exchange.response->contentLength);
}

struct BodyContext
{
    Exchange* exchange;
    CURL* curl;
};

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* context = static_cast<BodyContext*>(user);
    Exchange& exchange = *context->exchange;
    const size_t length = size * count;
    ReportHeaders(exchange, context->curl);
    exchange.received += length;
    if (exchange.request->maxBodyBytes != 0 && exchange.received > exchange.request->maxBodyBytes)
    {
        exchange.tooLarge = true;
        return 0;
    }
    if (exchange.sink)
    {
        if (!exchange.sink(data, length))
        {
            exchange.sinkStopped = true;
            return 0;
        }
        return length;
    }
    exchange.response->body.append(data, length);
    return length;
}

int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto* exchange = static_cast<Exchange*>(user);
    if (exchange->cancel != nullptr && exchange->cancel->load(std::memory_order_relaxed))
        return 1;
    const auto now = std::chrono::steady_clock::now();
    if (downloaded + uploaded != exchange->lastCount)
    {
        exchange->lastCount = downloaded + uploaded;
        exchange->lastByte = now;
    }
    const auto since = [now](std::chrono::steady_clock::time_point then)
    { return std::chrono::duration_cast<std::chrono::milliseconds>(now - then).count(); };
    const HttpRequest& request = *exchange->request;
    if ((!exchange->answered && request.firstByteTimeoutMs > 0 &&
         since(exchange->started) >= request.firstByteTimeoutMs) ||
        (exchange->answered && request.stallTimeoutMs > 0 &&
         since(exchange->lastByte) >= request.stallTimeoutMs))
    {
        exchange->timedOut = true;
        return 1;
    }
    return 0;
}

struct CurlDeleter
{
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
} // namespace

HttpResponse HttpClient::Perform(const HttpRequest& request, const std::atomic<bool>* cancel, BodySink sink,
                                 HeaderSink headers)
{
    GlobalInit();
    HttpResponse response;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (curl == nullptr)
    {
        response.failure = HttpFailure::kTransport;
        response.failureText = "the HTTP client could not start";
        return response;
    }
    Exchange exchange{&request, cancel, std::move(sink), std::move(headers), &response};
    BodyContext body{&exchange, curl.get()};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    // Only the web's own schemes: a URL may not reach files, mail or other protocols through here.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 8L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    if (request.stallTimeoutMs > 0)
    {
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>((request.stallTimeoutMs + 999) / 1000));
    }
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    std::unique_ptr<curl_slist, ListDeleter> headerList;
    for (const auto& [name, value] : request.headers)
        headerList.reset(curl_slist_append(headerList.release(), (name + ": " + value).c_str()));
    if (headerList != nullptr)
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
    if (request.method == "POST" || request.method == "PUT")
    {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        if (request.method == "PUT")
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PUT");
    }
    else if (request.method == "HEAD")
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    else if (request.method != "GET")
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());

    const CURLcode code = curl_easy_perform(handle);
    ReportHeaders(exchange, handle);
    switch (code)
    {
    case CURLE_OK:
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        response.failure = HttpFailure::kCannotResolve;
        break;
    case CURLE_COULDNT_CONNECT:
        response.failure = HttpFailure::kCannotConnect;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        response.failure = HttpFailure::kTimeout;
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        response.failure = exchange.timedOut ? HttpFailure::kTimeout : HttpFailure::kAborted;
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        response.failure = HttpFailure::kBadUrl;
        break;
    case CURLE_WRITE_ERROR:
        response.failure = exchange.tooLarge      ? HttpFailure::kTooLarge
                           : exchange.sinkStopped ? HttpFailure::kAborted
                                                  : HttpFailure::kTransport;
        break;
    default:
        response.failure = HttpFailure::kTransport;
        break;
    }
    if (response.failure != HttpFailure::kNone)
        response.failureText = exchange.timedOut
                                   ? (exchange.answered ? "the transfer stalled" : "no answer in time")
                                   : curl_easy_strerror(code);
    return response;
}
} // namespace VelmoHttp
