#include "Managed/Game/Net/WebFetch.h"
#include <stdexcept>
#include <utility>
#include <unordered_map>
#include "Classes/Commands/GameShellCommands.h"
#include "Managed/Game/LuaGame.gen.h"
#include "Managed/Game/Startup/AppHooks.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Runtime/Mono/ScriptingApi.h"

namespace VelmoGame
{
namespace
{
std::vector<std::unique_ptr<FetchRoutine>>& Started()
{
    static std::vector<std::unique_ptr<FetchRoutine>> routines;
    return routines;
}

// The fetches run by engine coroutines, by id. A fetch is taken out of the table while it steps, so that
// a callback that disposes every fetch cannot destroy the one running.
struct CoroutineFetches
{
    std::unordered_map<int32_t, std::unique_ptr<FetchRoutine>> routines;
    int32_t lastId = 0;
};

CoroutineFetches& Coroutines()
{
    static CoroutineFetches fetches;
    return fetches;
}

// On the root behaviour's coroutine hook when the root runs one (the engine steps it every frame); else on
// the game's per-frame runner.
void Start(std::unique_ptr<FetchRoutine> routine)
{
    if (AppHooks::StartCoroutineHook)
    {
        CoroutineFetches& fetches = Coroutines();
        const int32_t id = ++fetches.lastId;
        fetches.routines[id] = std::move(routine);
        auto* coroutine = static_cast<FetchCoroutine*>(ScriptingObjectNew(FetchCoroutine::StaticClass()));
        coroutine->routineId = id;
        const Korlex::Object* started = AppHooks::StartCoroutine(coroutine);
        const auto left = fetches.routines.find(id);
        if (started != nullptr || left == fetches.routines.end())
            return;
        // The hook ran nothing and the fetch is not over: the runner takes it.
        routine = std::move(left->second);
        fetches.routines.erase(left);
    }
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

size_t WebFetch::CoroutineCount()
{
    return Coroutines().routines.size();
}

void WebFetch::DisposeStarted()
{
    Started().clear();
    // Their coroutines find no fetch at their next step and end.
    std::unordered_map<int32_t, std::unique_ptr<FetchRoutine>> routines;
    routines.swap(Coroutines().routines);
}

bool FetchCoroutine::MoveNext()
{
    CoroutineFetches& fetches = Coroutines();
    const auto found = fetches.routines.find(routineId);
    if (found == fetches.routines.end())
        return false;
    std::unique_ptr<FetchRoutine> routine = std::move(found->second);
    fetches.routines.erase(found);
    // A callback's exception ends the coroutine (the engine logs it); the fetch is already gone.
    if (!routine->Step())
        return false;
    fetches.routines[routineId] = std::move(routine);
    return true;
}

Korlex::Object* FetchCoroutine::get_Current()
{
    return nullptr;
}

void FetchCoroutine::Reset()
{
    Korlex::RaiseException(&Korlex::gNotSupportedExceptionClass, "a fetch coroutine cannot be reset");
}

bool WebFetch::OpenUrl(const std::string& url)
{
    return VelmoShell::OpenUrl(url);
}
} // namespace VelmoGame
