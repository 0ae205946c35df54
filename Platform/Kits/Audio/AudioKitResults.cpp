// The texts of the kit's result codes.
#include "Platform/Kits/Audio/AudioKit.h"

#include <array>

namespace AudioKit
{
namespace
{
constexpr std::array<const char*, kResultCount> kTexts = {
    "No errors.",                                              // 0
    "The sound is locked by another caller.",                  // 1
    "The call is not valid for this kind of object.",          // 2
    "The disc audio drivers could not be used.",               // 3
    "Disc audio could not be started.",                        // 4
    "The disc device is not valid.",                           // 5
    "The disc holds no audio tracks.",                         // 6
    "No disc audio devices were found.",                       // 7
    "There is no disc in the drive.",                          // 8
    "Reading the disc failed.",                                // 9
    "No free channel could be found to play the sound.",       // 10
    "The channel was taken by a sound of higher priority.",    // 11
    "A system component could not be started.",                // 12
    "Direct memory transfer to the device failed.",            // 13
    "The units cannot be connected that way.",                 // 14
    "The unit's format cannot be used in this graph.",         // 15
    "The unit is not connected there.",                        // 16
    "The unit is running and cannot be changed now.",          // 17
    "The unit has too many connections.",                      // 18
    "The file is damaged or of an unknown kind.",              // 19
    "The file could not be positioned.",                       // 20
    "The medium holding the file was removed.",                // 21
    "The end of the file came before the data ended.",         // 22
    "The file was not found.",                                 // 23
    "The file is not wanted any more.",                        // 24
    "The sound's format is not supported.",                    // 25
    "The HTTP request failed.",                                // 26
    "The HTTP server refused access.",                         // 27
    "The HTTP proxy needs a login.",                           // 28
    "The HTTP server reported an error.",                      // 29
    "The HTTP request timed out.",                             // 30
    "The output could not be started.",                        // 31
    "The system is already started.",                          // 32
    "The kit met an unexpected internal state.",               // 33
    "The kit was built for a different platform.",             // 34
    "The channel group is not valid.",                         // 35
    "The object's handle is not valid.",                       // 36
    "A parameter is out of range or missing.",                 // 37
    "The position is outside the sound.",                      // 38
    "The speaker is not valid for this speaker mode.",         // 39
    "The sync point is not valid.",                            // 40
    "The output speaker configuration is not valid.",          // 41
    "The vector must have unit length.",                       // 42
    "Memory could not be allocated.",                          // 43
    "The memory block cannot hold the requested data.",        // 44
    "Sample memory could not be allocated.",                   // 45
    "The call needs a 3D sound or channel.",                   // 46
    "The call needs hardware mixing.",                         // 47
    "The call needs a sound opened for streaming.",            // 48
    "The call needs software mixing.",                         // 49
    "The network connection could not be made.",               // 50
    "A network operation failed.",                             // 51
    "The network request would block.",                        // 52
    "The operation cannot be done on this sound.",             // 53
    "The sound is not ready yet.",                             // 54
    "The output is already in use.",                           // 55
    "The output could not be created.",                        // 56
    "The output could not set its format.",                    // 57
    "The output has too few channels for the format.",         // 58
    "The output has no drivers.",                              // 59
    "The output plug-in does not provide that format.",        // 60
    "The output plug-in reported an error.",                   // 61
    "The output plug-in's device could not be started.",       // 62
    "The output plug-in was not found.",                       // 63
    "The plug-in does not provide that function.",             // 64
    "The plug-in's version is not supported.",                 // 65
    "The plug-in could not be loaded.",                        // 66
    "The plug-in's instance could not be made.",               // 67
    "The plug-in's resource is missing.",                      // 68
    "The recording device could not be used.",                 // 69
    "The reverb instance is not valid.",                       // 70
    "The reverb properties are out of range.",                 // 71
    "The operation is not valid for a sound with sub-sounds.", // 72
    "The sub-sound is already in use.",                        // 73
    "The system has not been started.",                        // 74
    "The sub-sound list has a cycle.",                         // 75
    "The tag was not found.",                                  // 76
    "The operation is not supported.",                         // 77
    "The requested format is unsupported.",                    // 78
    "The sample format is unsupported.",                       // 79
    "The version of the header does not match the library.",   // 80
    "The event is not valid.",                                 // 81
    "The event failed.",                                       // 82
    "The event could not start.",                              // 83
    "The event's internal state is wrong.",                    // 84
    "The event limit was reached.",                            // 85
    "The event's music is not valid.",                         // 86
    "The event was not found.",                                // 87
    "The event's memory was exhausted.",                       // 88
    "The event's project data is not valid.",                  // 89
    "The routing would make a cycle of groups or units.",      // 90
    "The music entity was not found.",                         // 91
    "The music has no callback.",                              // 92
    "The music could not be loaded.",                          // 93
    "The media device is not valid.",                          // 94
    "The operation was cancelled.",                            // 95
};
} // namespace

const char* ResultText(int result)
{
    if (result < 0 || result >= kResultCount)
        return "Unknown error.";
    return kTexts[size_t(result)];
}
} // namespace AudioKit
