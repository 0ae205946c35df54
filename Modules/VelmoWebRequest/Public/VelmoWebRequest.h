#pragma once
// Web requests: a request runs on a background worker thread over a transport chosen by its URL (a file
// transport for "file://", the HTTP(S) client for "http://" and "https://"), its body collected by the
// buffer download handler. Main-thread code polls IsDone (or waits) and then reads the answer; Abort
// ends a running request. WwwRequest is the one-call form scripts use: it sends at once and reports an
// error text (the transport's, or "<code> <reason>" for an HTTP status of 400 or more).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace VelmoWeb
{
enum class WebRequestError : int
{
    kNone = 0,
    kUnknown,
    kCannotResolve,
    kCannotConnect,
    kTimeout,
    kAborted,
    kBadUrl,
    kUnsupportedScheme,
    kFileNotFound,
    kFileRead,
    kTooLarge,
    kTransport,
};

// The text of each error, as the request reports it.
const char* WebRequestErrorText(WebRequestError error);

// The body collected in memory.
class DownloadHandlerBuffer
{
  public:
    const std::string& Data() const { return m_Data; }
    std::string& MutableData() { return m_Data; }

  private:
    std::string m_Data;
};

// A download handler whose subclass takes the body as it arrives over HTTP: the bytes are copied through
// a preallocated buffer (one the caller owns and may share between handlers that never run at once) in
// pieces no longer than it, and handed to ReceiveData. Every call comes from the request's worker thread,
// in order, before the request reads as done (so the main thread sees their effects once IsDone is
// true).
class DownloadHandlerScript
{
  public:
    // Without a buffer (or an empty one) the bytes are handed over as they come.
    explicit DownloadHandlerScript(std::vector<uint8_t>* preallocated = nullptr) : m_Buffer(preallocated) {}
    virtual ~DownloadHandlerScript() = default;

    // False stops the transfer (the request then fails as aborted).
    virtual bool ReceiveData(const uint8_t* bytes, size_t length) = 0;
    // The announced length (-1 when none), before any data.
    virtual void ReceiveContentLength(int64_t length) {}
    // After the last byte of a transfer that ended well.
    virtual void CompleteContent() {}
    virtual float GetProgress() const { return 0.0f; }

    // The request's side: one piece of the body through the buffer.
    bool Deliver(const char* bytes, size_t length);

  private:
    std::vector<uint8_t>* m_Buffer;
};

class VelmoWebRequest : public std::enable_shared_from_this<VelmoWebRequest>
{
  public:
    static std::shared_ptr<VelmoWebRequest> Get(std::string url);
    static std::shared_ptr<VelmoWebRequest> Post(std::string url, std::string body, std::string contentType);
    ~VelmoWebRequest();

    // Starts the request on a worker thread; a second call does nothing.
    void Send();
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    // Blocks until the request is done (it must have been sent).
    void WaitForCompletion() const;
    // Ends a running request (it finishes as aborted); nothing once it is done.
    void Abort();
    // Read after IsDone.
    WebRequestError Error() const { return m_Error; }
    const std::string& ErrorText() const { return m_ErrorText; }
    bool IsNetworkError() const { return m_Error != WebRequestError::kNone; }
    bool IsHttpError() const { return m_Error == WebRequestError::kNone && m_Status >= 400; }
    long ResponseCode() const { return m_Status; }
    const std::string& ReasonPhrase() const { return m_Reason; }
    const DownloadHandlerBuffer& DownloadHandler() const { return m_Download; }
    const std::string& Url() const { return m_Url; }
    // Largest body kept (default 256 MB); a longer one fails as too large.
    void SetMaxBodyBytes(uint64_t bytes) { m_MaxBody = bytes; }
    // Before Send: the body goes to the handler instead of the buffer (HTTP only; the handler is kept
    // alive until the request is done).
    void SetScriptHandler(std::shared_ptr<DownloadHandlerScript> handler)
    {
        m_ScriptHandler = std::move(handler);
    }

  private:
    VelmoWebRequest() = default;
    void Run();
    void RunFile();
    void RunHttp();
    void Finish();

    std::string m_Url;
    std::string m_Method = "GET";
    std::string m_Body;
    std::string m_ContentType;
    uint64_t m_MaxBody = 256u << 20;
    std::atomic<bool> m_Sent{false};
    std::atomic<bool> m_Cancel{false};
    std::atomic<bool> m_Done{false};
    mutable std::mutex m_DoneLock;
    mutable std::condition_variable m_DoneSignal;
    WebRequestError m_Error = WebRequestError::kNone;
    std::string m_ErrorText;
    long m_Status = 0;
    std::string m_Reason;
    DownloadHandlerBuffer m_Download;
    std::shared_ptr<DownloadHandlerScript> m_ScriptHandler;
};

// A form posted as application/x-www-form-urlencoded.
class WwwForm
{
  public:
    void AddField(const std::string& name, const std::string& value);
    const std::string& Data() const { return m_Data; }
    static std::string Escape(const std::string& text);

  private:
    std::string m_Data;
};

class WwwRequest
{
  public:
    // GET, sent at once.
    explicit WwwRequest(const std::string& url);
    // POST of the form (not chunked), sent at once.
    WwwRequest(const std::string& url, const WwwForm& form);
    ~WwwRequest();
    WwwRequest(const WwwRequest&) = delete;
    WwwRequest& operator=(const WwwRequest&) = delete;

    bool IsDone() const;
    // Blocks until done (nothing after Dispose).
    void WaitForCompletion() const;
    // Empty until done without error.
    std::string Bytes() const;
    std::string Text() const { return Bytes(); }
    // nullopt while not done and on success; the transport's text on a network error; "<code> <reason>"
    // for an HTTP status of 400 or more.
    std::optional<std::string> Error() const;
    // No image decoding yet: always null.
    void* Texture() const { return nullptr; }
    // Aborts a running request and releases it; later reads answer as not done.
    void Dispose();

  private:
    std::shared_ptr<VelmoWebRequest> m_Request;
};
} // namespace VelmoWeb
