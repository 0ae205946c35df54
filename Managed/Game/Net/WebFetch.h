#pragma once
// One-shot web operations as routines: each creates a WWW request, waits until it is done and then calls
// exactly one of its two callbacks, releasing the request first whatever the callback does. The routine
// forms are stepped by their caller; the start forms run as engine coroutines of the root behaviour when
// the root has set its coroutine hook, else the game steps them every frame (RunStarted). Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Modules/VelmoWebRequest/Public/VelmoWebRequest.h"

namespace VelmoGame
{
class FetchRoutine
{
  public:
    using Body = std::function<void(std::unique_ptr<VelmoWeb::WwwRequest>)>;
    FetchRoutine(std::string url, std::unique_ptr<VelmoWeb::WwwForm> form, Body finish);
    ~FetchRoutine();
    // First step: send; later steps: wait, then finish. False once finished.
    bool Step();
    // Ends a suspended routine: its request is aborted and released.
    void Dispose();
    bool Finished() const { return m_State < 0; }

  private:
    std::string m_Url;
    std::unique_ptr<VelmoWeb::WwwForm> m_Form;
    Body m_Finish;
    std::unique_ptr<VelmoWeb::WwwRequest> m_Request;
    int m_State = 0; // 0 not started, 1 waiting, -1 finished
};

class WebFetch
{
  public:
    using BytesCallback = std::function<void(const std::string& bytes)>;
    using TextCallback = std::function<void(const std::string& text)>;
    using WwwCallback = std::function<void(VelmoWeb::WwwRequest& request)>;

    static std::unique_ptr<FetchRoutine> Get(const std::string& url, BytesCallback onBytes,
                                             TextCallback onError);
    static std::unique_ptr<FetchRoutine> Post(const std::string& url, const VelmoWeb::WwwForm& form,
                                              BytesCallback onBytes, TextCallback onError);
    static std::unique_ptr<FetchRoutine> GetWww(const std::string& url, WwwCallback onDone,
                                                WwwCallback onError);
    static std::unique_ptr<FetchRoutine> PostWww(const std::string& url, const VelmoWeb::WwwForm& form,
                                                 WwwCallback onDone, WwwCallback onError);

    static void StartGet(const std::string& url, BytesCallback onBytes, TextCallback onError);
    static void StartPost(const std::string& url, const VelmoWeb::WwwForm& form, BytesCallback onBytes,
                          TextCallback onError);
    static void StartGetText(const std::string& url, TextCallback onText, TextCallback onError);
    static void StartPostText(const std::string& url, const VelmoWeb::WwwForm& form, TextCallback onText,
                              TextCallback onError);
    static void StartGetWww(const std::string& url, WwwCallback onDone, WwwCallback onError);
    static void StartPostWww(const std::string& url, const VelmoWeb::WwwForm& form, WwwCallback onDone,
                             WwwCallback onError);
    // One step of every started routine (the game's frame); finished ones are dropped.
    static void RunStarted();
    static size_t StartedCount();
    // Started fetches running as engine coroutines.
    static size_t CoroutineCount();
    // Disposes every started routine (shutdown, tests).
    static void DisposeStarted();
    // Hands the URL to the desktop's opener; false when none could start.
    static bool OpenUrl(const std::string& url);
};
} // namespace VelmoGame
