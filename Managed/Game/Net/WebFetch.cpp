#include "Managed/Game/Net/WebFetch.h"
#include <stdexcept>
#include <utility>
#include "Classes/Commands/GameShellCommands.h"

namespace VelmoGame
{
namespace
{
std::vector<std::unique_ptr<FetchRoutine>>& Started()
{
    static std::vector<std::unique_ptr<FetchRoutine>> routines;
    return routines;
}

void Start(std::unique_ptr<FetchRoutine> routine)
{
    Started().push_back(std::move(routine));
}

std::unique_ptr<VelmoWeb::WwwForm> CopyForm(const VelmoWeb::WwwForm* form)
{
    return form != nullptr ? std::make_unique<VelmoWeb::WwwForm>(*form) : nullptr;
}

std::unique_ptr<FetchRoutine> BytesRoutine(const std::string& url, const VelmoWeb::WwwForm* form,
                                           WebFetch::BytesCallback onBytes, WebFetch::TextCallback onError)
{
    return std::make_unique<FetchRoutine>(
        url, CopyForm(form),
        [onBytes = std::move(onBytes),
         onError = std::move(onError)](std::unique_ptr<VelmoWeb::WwwRequest> request)
        {
            const std::optional<std::string> error = request->Error();
            const std::string bytes = error.has_value() ? std::string() : request->Bytes();
            request.reset(); // released before the callback, whatever it does
            if (!onBytes || !onError)
                throw std::invalid_argument("a web fetch needs both callbacks");
            if (error.has_value())
                onError(*error);
            else
                onBytes(bytes);
        });
}

std::unique_ptr<FetchRoutine> WwwRoutine(const std::string& url, const VelmoWeb::WwwForm* form,
                                         WebFetch::WwwCallback onDone, WebFetch::WwwCallback onError)
{
    return std::make_unique<FetchRoutine>(
        url, CopyForm(form),
        [onDone = std::move(onDone),
         onError = std::move(onError)](std::unique_ptr<VelmoWeb::WwwRequest> request)
        {
            // The request lives for the callback and is released when it returns or throws.
            if (!onDone || !onError)
                throw std::invalid_argument("a web fetch needs both callbacks");
            if (request->Error().has_value())
                onError(*request);
            else
                onDone(*request);
        });
}
} // namespace

FetchRoutine::FetchRoutine(std::string url, std::unique_ptr<VelmoWeb::WwwForm> form, Body finish)
    : m_Url(std::move(url)), m_Form(std::move(form)), m_Finish(std::move(finish))
{
}

FetchRoutine::~FetchRoutine()
{
    Dispose();
}

bool FetchRoutine::Step()
{
    if (m_State < 0)
        return false;
    if (m_State == 0)
    {
        m_Request = m_Form != nullptr ? std::make_unique<VelmoWeb::WwwRequest>(m_Url, *m_Form)
                                      : std::make_unique<VelmoWeb::WwwRequest>(m_Url);
        m_State = 1;
        return true;
    }
    if (!m_Request->IsDone())
        return true;
    m_State = -1;
    m_Finish(std::move(m_Request));
    return false;
}

void FetchRoutine::Dispose()
{
    m_Request.reset();
    m_State = -1;
}

std::unique_ptr<FetchRoutine> WebFetch::Get(const std::string& url, BytesCallback onBytes,
                                            TextCallback onError)
{
    return BytesRoutine(url, nullptr, std::move(onBytes), std::move(onError));
}

std::unique_ptr<FetchRoutine> WebFetch::Post(const std::string& url, const VelmoWeb::WwwForm& form,
                                             BytesCallback onBytes, TextCallback onError)
{
    return BytesRoutine(url, &form, std::move(onBytes), std::move(onError));
}

std::unique_ptr<FetchRoutine> WebFetch::GetWww(const std::string& url, WwwCallback onDone,
                                               WwwCallback onError)
{
    return WwwRoutine(url, nullptr, std::move(onDone), std::move(onError));
}

std::unique_ptr<FetchRoutine> WebFetch::PostWww(const std::string& url, const VelmoWeb::WwwForm& form,
                                                WwwCallback onDone, WwwCallback onError)
{
    return WwwRoutine(url, &form, std::move(onDone), std::move(onError));
}

void WebFetch::StartGet(const std::string& url, BytesCallback onBytes, TextCallback onError)
{
    Start(Get(url, std::move(onBytes), std::move(onError)));
}

void WebFetch::StartPost(const std::string& url, const VelmoWeb::WwwForm& form, BytesCallback onBytes,
                         TextCallback onError)
{
    Start(Post(url, form, std::move(onBytes), std::move(onError)));
}

void WebFetch::StartGetText(const std::string& url, TextCallback onText, TextCallback onError)
{
    StartGet(
        url, [onText = std::move(onText)](const std::string& bytes) { onText(bytes); }, std::move(onError));
}

void WebFetch::StartPostText(const std::string& url, const VelmoWeb::WwwForm& form, TextCallback onText,
                             TextCallback onError)
{
    StartPost(
        url, form, [onText = std::move(onText)](const std::string& bytes) { onText(bytes); },
        std::move(onError));
}

void WebFetch::StartGetWww(const std::string& url, WwwCallback onDone, WwwCallback onError)
{
    Start(GetWww(url, std::move(onDone), std::move(onError)));
}

void WebFetch::StartPostWww(const std::string& url, const VelmoWeb::WwwForm& form, WwwCallback onDone,
                            WwwCallback onError)
{
    Start(PostWww(url, form, std::move(onDone), std::move(onError)));
}

void WebFetch::RunStarted()
{
    // Routines started by a callback during this pass run from the next frame on.
    std::vector<std::unique_ptr<FetchRoutine>> running;
    running.swap(Started());
    std::vector<std::unique_ptr<FetchRoutine>> kept;
    for (size_t i = 0; i < running.size(); ++i)
    {
        try
        {
            if (running[i]->Step())
                kept.push_back(std::move(running[i]));
        }
        catch (...)
        {
            // The failing routine is finished; the others keep their places and the error goes on.
            for (size_t j = i + 1; j < running.size(); ++j)
                kept.push_back(std::move(running[j]));
            for (auto& added : Started())
                kept.push_back(std::move(added));
            Started().swap(kept);
            throw;
        }
    }
    for (auto& added : Started())
        kept.push_back(std::move(added));
    Started().swap(kept);
}

size_t WebFetch::StartedCount()
{
    return Started().size();
}

void WebFetch::DisposeStarted()
{
    Started().clear();
}

bool WebFetch::OpenUrl(const std::string& url)
{
    return VelmoShell::OpenUrl(url);
}
} // namespace VelmoGame
