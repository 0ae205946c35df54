#include "Managed/Game/Web/WebRequestObjects.h"
#include <cstring>
#include <memory>
#include <optional>
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/String.h"
#include "Runtime/Mono/ScriptingApi.h"

namespace
{
using RequestHandle = std::shared_ptr<VelmoWeb::VelmoWebRequest>;

std::string Utf8(Korlex::String* text)
{
    return text != nullptr ? Korlex::ToUtf8(text) : std::string();
}

Korlex::Array* ByteArray(const std::string& bytes)
{
    Korlex::Array* array = Korlex::NewArray(&Korlex::gByteClass, static_cast<int64_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(array->Data<uint8_t>(), bytes.data(), bytes.size());
    return array;
}

void RequireUrl(Korlex::String* url)
{
    if (url == nullptr)
        Korlex::RaiseException(&Korlex::gArgumentNullExceptionClass, "url");
}

RequestHandle* HandleOf(void* pointer)
{
    return static_cast<RequestHandle*>(pointer);
}
} // namespace

namespace VelmoGame
{
VelmoWeb::WwwForm WebRequestObjects::FormOf(VelmoEngine::WwwForm* form)
{
    VelmoWeb::WwwForm native;
    const int32_t count = form != nullptr && form->m_Fields != nullptr ? form->m_Fields->GetLength() : 0;
    for (int32_t i = 0; i + 1 < count; i += 2)
        native.AddField(Utf8(Korlex::At<Korlex::String*>(form->m_Fields, i)),
                        Utf8(Korlex::At<Korlex::String*>(form->m_Fields, i + 1)));
    return native;
}

VelmoWeb::WwwRequest* WebRequestObjects::NativeOf(VelmoEngine::WwwRequest* request)
{
    return request != nullptr ? static_cast<VelmoWeb::WwwRequest*>(request->m_Ptr) : nullptr;
}

VelmoWeb::VelmoWebRequest* WebRequestObjects::NativeOf(VelmoEngine::Networking::VelmoWebRequest* request)
{
    RequestHandle* handle = request != nullptr ? HandleOf(request->m_Ptr) : nullptr;
    return handle != nullptr ? handle->get() : nullptr;
}

void WebRequestObjects::WaitForCompletion(VelmoEngine::WwwRequest* request)
{
    if (VelmoWeb::WwwRequest* native = NativeOf(request))
        native->WaitForCompletion();
}

void WebRequestObjects::WaitForCompletion(VelmoEngine::Networking::VelmoWebRequest* request)
{
    if (VelmoWeb::VelmoWebRequest* native = NativeOf(request); native != nullptr && request->m_Sent)
        native->WaitForCompletion();
}
} // namespace VelmoGame

namespace VelmoEngine
{
void WwwForm::AddField(Korlex::String* fieldName, Korlex::String* value)
{
    const int32_t count = m_Fields != nullptr ? m_Fields->GetLength() : 0;
    Korlex::Array* fields = Korlex::NewArray(&Korlex::gStringClass, count + 2);
    for (int32_t i = 0; i < count; ++i)
        Korlex::At<Korlex::String*>(fields, i) = Korlex::At<Korlex::String*>(m_Fields, i);
    Korlex::At<Korlex::String*>(fields, count) =
        fieldName != nullptr ? fieldName : Korlex::NewStringFromUtf8("");
    Korlex::At<Korlex::String*>(fields, count + 1) = value != nullptr ? value : Korlex::NewStringFromUtf8("");
    m_Fields = fields;
}

Korlex::String* WwwForm::get_data()
{
    return Korlex::NewStringFromUtf8(VelmoGame::WebRequestObjects::FormOf(this).Data());
}

WwwRequest* WwwRequest::Get(Korlex::String* url)
{
    RequireUrl(url);
    auto* request = static_cast<WwwRequest*>(ScriptingObjectNew(StaticClass()));
    request->m_Ptr = new VelmoWeb::WwwRequest(Utf8(url));
    return request;
}

WwwRequest* WwwRequest::Post(Korlex::String* url, WwwForm* form)
{
    RequireUrl(url);
    auto* request = static_cast<WwwRequest*>(ScriptingObjectNew(StaticClass()));
    request->m_Ptr = new VelmoWeb::WwwRequest(Utf8(url), VelmoGame::WebRequestObjects::FormOf(form));
    return request;
}

bool WwwRequest::get_isDone()
{
    VelmoWeb::WwwRequest* native = VelmoGame::WebRequestObjects::NativeOf(this);
    return native != nullptr && native->IsDone();
}

Korlex::Array* WwwRequest::get_bytes()
{
    VelmoWeb::WwwRequest* native = VelmoGame::WebRequestObjects::NativeOf(this);
    return ByteArray(native != nullptr ? native->Bytes() : std::string());
}

Korlex::String* WwwRequest::get_text()
{
    VelmoWeb::WwwRequest* native = VelmoGame::WebRequestObjects::NativeOf(this);
    return Korlex::NewStringFromUtf8(native != nullptr ? native->Text() : std::string());
}

Korlex::String* WwwRequest::get_error()
{
    VelmoWeb::WwwRequest* native = VelmoGame::WebRequestObjects::NativeOf(this);
    const std::optional<std::string> error = native != nullptr ? native->Error() : std::nullopt;
    return error.has_value() ? Korlex::NewStringFromUtf8(*error) : nullptr;
}

Korlex::Object* WwwRequest::get_texture()
{
    return nullptr;
}

void WwwRequest::Dispose()
{
    auto* native = static_cast<VelmoWeb::WwwRequest*>(m_Ptr);
    m_Ptr = nullptr;
    delete native; // aborts a running request
}

void WwwRequest::Finalize()
{
    Dispose();
}
} // namespace VelmoEngine

namespace VelmoEngine::Networking
{
VelmoWebRequest* VelmoWebRequest::Get(Korlex::String* url)
{
    RequireUrl(url);
    auto* request = static_cast<VelmoWebRequest*>(ScriptingObjectNew(StaticClass()));
    request->m_Ptr = new RequestHandle(VelmoWeb::VelmoWebRequest::Get(Utf8(url)));
    return request;
}

VelmoWebRequest* VelmoWebRequest::Post(Korlex::String* url, Korlex::String* body, Korlex::String* contentType)
{
    RequireUrl(url);
    auto* request = static_cast<VelmoWebRequest*>(ScriptingObjectNew(StaticClass()));
    request->m_Ptr =
        new RequestHandle(VelmoWeb::VelmoWebRequest::Post(Utf8(url), Utf8(body), Utf8(contentType)));
    return request;
}

void VelmoWebRequest::SendWebRequest()
{
    if (VelmoWeb::VelmoWebRequest* native = VelmoGame::WebRequestObjects::NativeOf(this))
    {
        native->Send();
        m_Sent = true;
    }
}

void VelmoWebRequest::Abort()
{
    if (VelmoWeb::VelmoWebRequest* native = VelmoGame::WebRequestObjects::NativeOf(this))
        native->Abort();
}

void VelmoWebRequest::Dispose()
{
    RequestHandle* handle = HandleOf(m_Ptr);
    m_Ptr = nullptr;
    if (handle == nullptr)
        return;
    (*handle)->Abort();
    delete handle;
}

void VelmoWebRequest::Finalize()
{
    Dispose();
}

Korlex::String* VelmoWebRequest::get_url()
{
    VelmoWeb::VelmoWebRequest* native = VelmoGame::WebRequestObjects::NativeOf(this);
    return native != nullptr ? Korlex::NewStringFromUtf8(native->Url()) : nullptr;
}

bool VelmoWebRequest::get_isDone()
{
    VelmoWeb::VelmoWebRequest* native = VelmoGame::WebRequestObjects::NativeOf(this);
    return native != nullptr && native->IsDone();
}

bool VelmoWebRequest::get_isNetworkError()
{
    return get_isDone() && VelmoGame::WebRequestObjects::NativeOf(this)->IsNetworkError();
}

bool VelmoWebRequest::get_isHttpError()
{
    return get_isDone() && VelmoGame::WebRequestObjects::NativeOf(this)->IsHttpError();
}

int64_t VelmoWebRequest::get_responseCode()
{
    return get_isDone() ? VelmoGame::WebRequestObjects::NativeOf(this)->ResponseCode() : 0;
}

Korlex::String* VelmoWebRequest::get_error()
{
    if (!get_isDone())
        return nullptr;
    VelmoWeb::VelmoWebRequest* native = VelmoGame::WebRequestObjects::NativeOf(this);
    if (native->IsNetworkError())
        return Korlex::NewStringFromUtf8(native->ErrorText());
    if (native->IsHttpError())
        return Korlex::NewStringFromUtf8(std::to_string(native->ResponseCode()) + " " +
                                         native->ReasonPhrase());
    return nullptr;
}

Korlex::String* VelmoWebRequest::get_downloadedText()
{
    return Korlex::NewStringFromUtf8(
        get_isDone() ? VelmoGame::WebRequestObjects::NativeOf(this)->DownloadHandler().Data()
                     : std::string());
}

Korlex::Array* VelmoWebRequest::get_downloadedBytes()
{
    return ByteArray(get_isDone() ? VelmoGame::WebRequestObjects::NativeOf(this)->DownloadHandler().Data()
                                  : std::string());
}
} // namespace VelmoEngine::Networking
