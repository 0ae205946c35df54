#pragma once
// Every audio kit call's result is tested; a failure is logged as an error with the caller's source path,
// line, the call's text and the kit's text for the result, and the caller goes on.
#include "Platform/Kits/Audio/AudioKit.h"

// True when the call succeeded.
bool CheckAudioKitResult(AudioKit::Result result, const char* sourcePath, int line, const char* callText);

#define VELMO_AUDIO_KIT_CALL(path, call) CheckAudioKitResult((call), (path), __LINE__, #call)
