// The stored input manager: written by the data writer through the engine's transfer, read back through
// the persistent manager and the serialized-file reader.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/DataWriter/SerializedFileWriter.h"
#include "Tools/DataWriter/TypeTreeDocument.h"

namespace InputManagerTransferTests
{
class InputManagerFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char folder[] = "/tmp/velmo-input-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
        m_Previous = SetPersistentManager(&m_Manager);
        m_Source = NewInputManager();
    }

    void TearDown() override
    {
        Object::DeleteObject(m_Source);
        for (int id : m_Loaded)
            Object::DeleteObject(Object::IDToPointer(id));
        SetPersistentManager(m_Previous);
        std::filesystem::remove_all(m_Folder);
    }

    static InputManager* NewInputManager()
    {
        return static_cast<InputManager*>(Object::CreateObjectOfType(
            TypeOf<InputManager>(), TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    }

    std::string Write(const char* name,
                      const SerializedFileWriteOptions& options = SerializedFileWriteOptions())
    {
        const std::string path = m_Folder + "/" + name;
        SerializedFileWriter writer(m_Session, path.c_str(), options);
        writer.AddObject(*m_Source, 2);
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        return path;
    }

    InputManager* Load(const std::string& path)
    {
        const int id = m_Manager.InstanceIDForFileObject(path.c_str(), 2);
        Object* object = Object::IDToPointer(id);
        if (object != nullptr)
            m_Loaded.push_back(id);
        return dynamic_cast<InputManager*>(object);
    }

    PathNamePersistentManager m_Manager;
    SerializedWriteSession m_Session;
    InputManager* m_Source = nullptr;

  private:
    std::string m_Folder;
    PersistentManager* m_Previous = nullptr;
    std::vector<int> m_Loaded;
};

InputAxis FullAxis(const char* name, int kind)
{
    InputAxis axis;
    axis.name = name;
    axis.positiveKey = 275;
    axis.negativeKey = 276;
    axis.altPositiveKey = 100;
    axis.altNegativeKey = 97;
    axis.gravity = 3.0f;
    axis.deadZone = 0.001f;
    axis.sensitivity = 2.5f;
    axis.snap = true;
    axis.invert = false;
    axis.kind = kind;
    axis.axisIndex = 0;
    axis.joystick = 0;
    return axis;
}

TEST_F(InputManagerFileTest, AxesSurviveAWriteAndRead)
{
    InputAxis keys = FullAxis("Horizontal", kInputAxisKeyOrButton);
    InputAxis mouse = FullAxis("Mouse ScrollWheel", kInputAxisMouseMovement);
    mouse.positiveKey = 669;
    mouse.negativeKey = 323;
    mouse.altPositiveKey = 0;
    // 37 names no key: stored as the empty name, read back as 0.
    mouse.altNegativeKey = 37;
    mouse.axisIndex = kMouseAxisScroll;
    mouse.snap = false;
    mouse.invert = true;
    InputAxis stick = FullAxis("Vertical", kInputAxisJoystick);
    stick.axisIndex = 27;
    stick.joystick = 16;
    stick.deadZone = 0.19f;
    m_Source->SetAxes({keys, mouse, stick});

    InputManager* loaded = Load(Write("globalgamemanagers"));
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(m_Source, loaded);
    const dynamic_array<InputAxis>& axes = loaded->GetAxes();
    ASSERT_EQ(3u, axes.size());
    const InputAxis expected[] = {keys, mouse, stick};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].name.view(), axes[i].name.view());
        EXPECT_EQ(expected[i].positiveKey, axes[i].positiveKey);
        EXPECT_EQ(expected[i].negativeKey, axes[i].negativeKey);
        EXPECT_EQ(expected[i].altPositiveKey, axes[i].altPositiveKey);
        EXPECT_EQ(i == 1 ? 0 : expected[i].altNegativeKey, axes[i].altNegativeKey);
        EXPECT_EQ(expected[i].gravity, axes[i].gravity);
        EXPECT_EQ(expected[i].deadZone, axes[i].deadZone);
        EXPECT_EQ(expected[i].sensitivity, axes[i].sensitivity);
        EXPECT_EQ(expected[i].snap, axes[i].snap);
        EXPECT_EQ(expected[i].invert, axes[i].invert);
        EXPECT_EQ(expected[i].kind, axes[i].kind);
        EXPECT_EQ(expected[i].axisIndex, axes[i].axisIndex);
        EXPECT_EQ(expected[i].joystick, axes[i].joystick);
        EXPECT_EQ(0.0f, axes[i].value);
    }
}

TEST_F(InputManagerFileTest, KeysAreStoredByNameAndUnknownNamesReadAsNoKey)
{
    m_Source->SetAxes({FullAxis("Fire1", kInputAxisKeyOrButton), FullAxis("Fire2", kInputAxisKeyOrButton)});
    SerializedFileWriteOptions options;
    options.alterObject = [](Object&, TypeTreeDocument& document)
    {
        // Each stored axis: the negative key becomes a name no key has, the alternative positive key a
        // name that differs in case only.
        ASSERT_TRUE(document.RemoveField("m_Axes/Array/data/negativeKey"));
        ASSERT_TRUE(document.AddStringField("m_Axes/Array/data", 2, "negativeKey", "no such key"));
        ASSERT_TRUE(document.RemoveField("m_Axes/Array/data/altPositiveKey"));
        ASSERT_TRUE(document.AddStringField("m_Axes/Array/data", 3, "altPositiveKey", "D"));
    };
    InputManager* loaded = Load(Write("altered", options));
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(2u, loaded->GetAxes().size());
    for (const InputAxis& axis : loaded->GetAxes())
    {
        EXPECT_EQ(275, axis.positiveKey);
        EXPECT_EQ(0, axis.negativeKey);
        EXPECT_EQ(0, axis.altPositiveKey);
        EXPECT_EQ(97, axis.altNegativeKey);
        EXPECT_EQ(2.5f, axis.sensitivity);
    }
    EXPECT_EQ("Fire2", loaded->GetAxes()[1].name.view());
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(InputManagerFileTest, StoredAxisCountsBeyondTheDataAreRefused)
{
    const char kMarker[] = "AxisCountMarker";
    m_Source->SetAxes({FullAxis(kMarker, kInputAxisKeyOrButton)});
    for (int32_t count : {2, 1000, 0x7fffffff, -1, int32_t(0x80000000)})
    {
        SCOPED_TRACE(count);
        const std::string path = Write(("corrupt" + std::to_string(static_cast<uint32_t>(count))).c_str());
        std::vector<uint8_t> bytes = ReadBytes(path);
        // The axis count sits right before the first axis's name length, which sits before its text.
        const auto marker = std::search(bytes.begin(), bytes.end(), kMarker, kMarker + std::strlen(kMarker));
        ASSERT_NE(bytes.end(), marker);
        const size_t countOffset = static_cast<size_t>(marker - bytes.begin()) - 8;
        int32_t stored[2];
        std::memcpy(stored, &bytes[countOffset], sizeof(stored));
        ASSERT_EQ(1, stored[0]);
        ASSERT_EQ(static_cast<int32_t>(std::strlen(kMarker)), stored[1]);
        std::memcpy(&bytes[countOffset], &count, sizeof(count));
        WriteBytes(path, bytes);

        LogCapture capture(LogCapture::kCaptureConsole);
        EXPECT_EQ(nullptr, Load(path));
        EXPECT_TRUE(capture.Has("is corrupted", kLogModeError)) << capture.Messages();
    }
}
} // namespace InputManagerTransferTests
