#pragma once
// The project's shader names (global manager slot 4): which shader object answers a name, for fallbacks,
// dependencies, passes taken from other shaders, the scripts' Shader.Find and the engine's own look-ups.
// Names that older projects used are mapped to the current ones by a fixed table.
//
// Stored form after the manager part: "m_Shaders" ("NameToObjectMap": "m_ObjectToName", a map from
// PPtr<Shader> to name; left out under kSkipScriptMapperNames unless "m_PreloadShaders" is set), then
// "m_PreloadShaders".
#include <map>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"

class Shader;

struct ShaderNameToObjectMap
{
    static const char* GetTypeString() { return "NameToObjectMap"; }
    static constexpr bool kMightContainPPtr = true;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    std::map<PPtr<Shader>, core::string> objectToName;
};

class ScriptMapper : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(ScriptMapper, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    ScriptMapper(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // The shader of the name: among several, the one of the highest instance id, except that a shader whose
    // hide flags hold 61 never displaces another; an old name is tried as its current name. Null when none.
    Shader* FindShader(const core::string& name) const;
    // Adds (or renames) a shader's entry.
    void AddShader(Shader* shader, const core::string& name);
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }
    const std::map<PPtr<Shader>, core::string>& GetObjectToName() const { return m_Shaders.objectToName; }

  private:
    Shader* SearchNameIndex(const core::string& name) const;
    void RebuildNameIndex();

    ShaderNameToObjectMap m_Shaders;
    // Derived from m_Shaders after every read: names in byte order, equal names in ascending instance id.
    std::multimap<core::string, PPtr<Shader>> m_NameIndex;
    bool m_PreloadShaders = false;
};

// The manager of slot 4, or null before the player data is loaded.
ScriptMapper* GetScriptMapper();
// The current name of an old shader name, or null when the name is not an old one.
const char* LegacyShaderName(const char* name);
// The shader a shader refers to by name: a baked shader searches only its dependency list (by shader name or
// as the current name of an old one); an unbaked one asks the script mapper and records what it found in the
// list. The shader taken is built when it still needs it.
Shader* FindReferencedShader(const core::string& name, std::vector<PPtr<Shader>>& dependencies, bool isBaked);
