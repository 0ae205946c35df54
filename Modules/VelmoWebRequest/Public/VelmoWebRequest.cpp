#include "Modules/VelmoWebRequest/Public/VelmoWebRequest.h"
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include "Platform/Http/HttpClient.h"

namespace VelmoWeb
{
namespace
{
struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};

WebRequestError FromHttp(VelmoHttp::HttpFailure failure)
{
    switch (failure)
    {
    case VelmoHttp::HttpFailure::kNone:
        return WebRequestError::kNone;
    case VelmoHttp::HttpFailure::kCannotResolve:
        return WebRequestError::kCannotResolve;
    case VelmoHttp::HttpFailure::kCannotConnect:
        return WebRequestError::kCannotConnect;
    case VelmoHttp::HttpFailure::kTimeout:
        return WebRequestError::kTimeout;
    case VelmoHttp::HttpFailure::kAborted:
        return WebRequestError::kAborted;
    case VelmoHttp::HttpFailure::kTooLarge:
        return WebRequestError::kTooLarge;
    case VelmoHttp::HttpFailure::kBadUrl:
        return WebRequestError::kBadUrl;
    default:
        return WebRequestError::kTransport;
    }
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "file:///a/b%20c" -> "/a/b c"; nullopt for a malformed escape or a host other than empty or localhost.
std::optional<std::string> FilePath(const std::string& url)
{
    std::string rest = url.substr(7);
    if (rest.compare(0, 9, "localhost") == 0)
        rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/')
        return std::nullopt;
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i)
    {
        if (rest[i] != '%')
        {
            path += rest[i];
            continue;
        }
        if (i + 2 >= rest.size() || HexValue(rest[i + 1]) < 0 || HexValue(rest[i + 2]) < 0)
            return std::nullopt;
        const char decoded = static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
        if (decoded == '\0')
            return std::nullopt;
        path += decoded;
        i += 2;
    }
    return path;
}
} // namespace

const char* WebRequestErrorText(WebRequestError error)
{
    switch (error)
    {
    case WebRequestError::kNone:
        return "";
    case WebRequestError::kCannotResolve:
        return "Cannot resolve destination host";
    case WebRequestError::kCannotConnect:
        return "Cannot connect to destination host";
    case WebRequestError::kTimeout:
        return "Request timeout";
    case WebRequestError::kAborted:
        return "Request aborted";
    case WebRequestError::kBadUrl:
        return "Malformed URL";
    case WebRequestError::kUnsupportedScheme:
        return "Unsupported protocol";
    case WebRequestError::kFileNotFound:
        return "Cannot open the file";
    case WebRequestError::kFileRead:
        return "Cannot read the file";
    case WebRequestError::kTooLarge:
        return "The answer is larger than allowed";
    case WebRequestError::kTransport:
        return "Transport error";
    default:
        return "Unknown error";
    }
}

std::shared_ptr<VelmoWebRequest> VelmoWebRequest::Get(std::string url)
{
    std::shared_ptr<VelmoWebRequest> request(new VelmoWebRequest());
    request->m_Url = std::move(url);
    return request;
}

std::shared_ptr<VelmoWebRequest> VelmoWebRequest::Post(std::string url, std::string body,
                                                       std::string contentType)
{
    std::shared_ptr<VelmoWebRequest> request = Get(std::move(url));
    request->m_Method = "POST";
    request->m_Body = std::move(body);
    request->m_ContentType = std::move(contentType);
    return request;
}

VelmoWebRequest::~VelmoWebRequest() = default;

void VelmoWebRequest::Send()
{
    if (m_Sent.exchange(true))
        return;
    // The worker holds the request until it is done, whoever lets go of it meanwhile.
    std::thread([self = shared_from_this()] { self->Run(); }).detach();
}

void VelmoWebRequest::WaitForCompletion() const
{
    std::unique_lock<std::mutex> lock(m_DoneLock);
    m_DoneSignal.wait(lock, [this] { return IsDone(); });
}

void VelmoWebRequest::Abort()
{
    m_Cancel.store(true, std::memory_order_relaxed);
}

void VelmoWebRequest::Run()
{
    if (m_Url.compare(0, 7, "file://") == 0)
        RunFile();
    else if (m_Url.compare(0, 7, "http://") == 0 || m_Url.compare(0, 8, "https://") == 0)
        RunHttp();
    else
        m_Error = WebRequestError::kUnsupportedScheme;
    if (m_Error == WebRequestError::kNone && m_Cancel.load(std::memory_order_relaxed))
        m_Error = WebRequestError::kAborted;
    if (m_Error != WebRequestError::kNone)
    {
        if (m_ErrorText.empty())
            m_ErrorText = WebRequestErrorText(m_Error);
        m_Download.MutableData().clear();
    }
    Finish();
}

void VelmoWebRequest::RunFile()
{
    const std::optional<std::string> path = FilePath(m_Url);
    if (!path.has_value())
    {
        m_Error = WebRequestError::kBadUrl;
        return;
    }
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path->c_str(), "rb"));
    struct stat status
    {
    };
    if (file == nullptr || ::fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode))
    {
        m_Error = WebRequestError::kFileNotFound;
        return;
    }
    if (static_cast<uint64_t>(status.st_size) > m_MaxBody)
    {
        m_Error = WebRequestError::kTooLarge;
        return;
    }
    std::string& data = m_Download.MutableData();
    data.resize(static_cast<size_t>(status.st_size));
    if (!data.empty() && std::fread(data.data(), 1, data.size(), file.get()) != data.size())
    {
        m_Error = WebRequestError::kFileRead;
        return;
    }
    m_Status = 200;
    m_Reason = "OK";
}

void VelmoWebRequest::RunHttp()
{
    VelmoHttp::HttpRequest request;
    request.method = m_Method;
    request.url = m_Url;
    request.body = m_Body;
    request.maxBodyBytes = m_MaxBody;
    if (!m_ContentType.empty())
        request.headers.emplace_back("Content-Type", m_ContentType);
    VelmoHttp::HttpClient::BodySink sink;
    VelmoHttp::HttpClient::HeaderSink headers;
    if (m_ScriptHandler != nullptr)
    {
        DownloadHandlerScript* handler = m_ScriptHandler.get();
        sink = [handler](const char* bytes, size_t length) { return handler->Deliver(bytes, length); };
        headers = [handler](long, int64_t contentLength) { handler->ReceiveContentLength(contentLength); };
    }
    VelmoHttp::HttpResponse response = VelmoHttp::HttpClient::Perform(request, &m_Cancel, sink, headers);
    if (m_ScriptHandler != nullptr && response.failure == VelmoHttp::HttpFailure::kNone)
        m_ScriptHandler->CompleteContent();
    m_Error = FromHttp(response.failure);
    // Known failures read as the table's texts; another transport failure keeps the client's own text.
    if (m_Error == WebRequestError::kTransport)
        m_ErrorText = response.failureText;
    m_Status = response.status;
    m_Reason = std::move(response.reason);
    m_Download.MutableData() = std::move(response.body);
}

bool DownloadHandlerScript::Deliver(const char* bytes, size_t length)
{
    if (m_Buffer == nullptr || m_Buffer->empty())
        return ReceiveData(reinterpret_cast<const uint8_t*>(bytes), length);
    while (length > 0)
    {
        const size_t piece = std::min(length, m_Buffer->size());
        std::memcpy(m_Buffer->data(), bytes, piece);
        if (!ReceiveData(m_Buffer->data(), piece))
            return false;
        bytes += piece;
        length -= piece;
    }
    return true;
}

void VelmoWebRequest::Finish()
{
    {
        std::lock_guard<std::mutex> lock(m_DoneLock);
        m_Done.store(true, std::memory_order_release);
    }
    m_DoneSignal.notify_all();
}

std::string WwwForm::Escape(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~')
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

void WwwForm::AddField(const std::string& name, const std::string& value)
{
    if (!m_Data.empty())
        m_Data += '&';
    m_Data += Escape(name) + "=" + Escape(value);
}

WwwRequest::WwwRequest(const std::string& url) : m_Request(VelmoWebRequest::Get(url))
{
    m_Request->Send();
}

WwwRequest::WwwRequest(const std::string& url, const WwwForm& form)
    : m_Request(VelmoWebRequest::Post(url, form.Data(), "application/x-www-form-urlencoded"))
{
    m_Request->Send();
}

WwwRequest::~WwwRequest()
{
    Dispose();
}

void WwwRequest::WaitForCompletion() const
{
    if (m_Request != nullptr)
        m_Request->WaitForCompletion();
}

bool WwwRequest::IsDone() const
{
    return m_Request != nullptr && m_Request->IsDone();
}

std::string WwwRequest::Bytes() const
{
    if (!IsDone() || Error().has_value())
        return std::string();
    return m_Request->DownloadHandler().Data();
}

std::optional<std::string> WwwRequest::Error() const
{
    if (!IsDone())
        return std::nullopt;
    if (m_Request->IsNetworkError())
        return m_Request->ErrorText();
    if (m_Request->ResponseCode() >= 400)
        return std::to_string(m_Request->ResponseCode()) + " " + m_Request->ReasonPhrase();
    return std::nullopt;
}

void WwwRequest::Dispose()
{
    if (m_Request == nullptr)
        return;
    m_Request->Abort();
    m_Request.reset();
}
} // namespace VelmoWeb
