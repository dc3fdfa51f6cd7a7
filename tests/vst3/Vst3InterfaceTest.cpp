#include "params/Params.h"
#include "Vst3InterfaceHost.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// The built VST3 bundle driven through the VST3 interfaces themselves, in the orders that hosts
// use: program changes from the host's program list, component and controller state, program
// changes during playback. The host here does what the VST3 SDK asks of a host, the way Ardour 7
// does it: it passes the controller's edits (performEdit) on to the processor with its next block,
// passes the processor's output parameter changes on to the controller, and after restartComponent
// with kParamValuesChanged re-reads every value. Its own controls follow performEdit, the output
// parameter changes and that re-read.
//
// After each sequence, the values the controller reports, the values in a fresh saved state and the
// host's controls must agree, and a render must match that of a fresh instance restored from the
// saved state.

namespace
{

using namespace Steinberg;
using namespace Vst3Host;
using Vorn::numParams;
using Vorn::paramDefs;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// The plug-in module, loaded once for the whole test program as a host loads it.
struct Module
{
    Module()
    {
        using FactoryFunction = IPluginFactory* (*)();
#if defined(_WIN32)
        // A Windows module is initialised through InitDll, with no argument.
        handle = LoadLibraryA (VORN_VST3_BINARY);
        if (handle == nullptr)
            return;

        using EntryFunction = bool (*)();
        const auto entry = reinterpret_cast<EntryFunction> (GetProcAddress (handle, "InitDll"));
        const auto getFactory = reinterpret_cast<FactoryFunction> (GetProcAddress (handle, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || !entry())
            return;
#else
        handle = dlopen (VORN_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;

        using EntryFunction = bool (*) (void*);
        const auto entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
        const auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || !entry (handle))
            return;
#endif

        factory = getFactory();
        for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            factory->getClassInfo (i, &info);
            if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
                std::memcpy (componentClass, info.cid, sizeof (TUID));
        }
    }

#if defined(_WIN32)
    HMODULE handle = nullptr;
#else
    void* handle = nullptr;
#endif
    IPluginFactory* factory = nullptr;
    TUID componentClass{};
};

Module& module()
{
    static Module loaded;
    return loaded;
}

// Lets a couple of milliseconds pass, as between a host's blocks. On Windows the plug-in's
// message thread is the host's own, so the host handles its window messages meanwhile; elsewhere
// the plug-in runs a message thread of its own.
void passTime()
{
#if defined(_WIN32)
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (2);
    do
    {
        MSG message;
        while (PeekMessage (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessage (&message);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    } while (std::chrono::steady_clock::now() < until);
#else
    std::this_thread::sleep_for (std::chrono::milliseconds (2));
#endif
}

template <typename Interface> Interface* query (FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

// The parameter table's normalised value for a value in the parameter's own units.
double normalised (int row, double value)
{
    const auto& def = paramDefs[row];
    return (value - def.minValue) / (def.maxValue - def.minValue);
}

// One plug-in instance with its host side.
class Instance
{
public:
    Instance()
    {
        auto& m = module();
        if (m.factory == nullptr)
            return;

        void* object = nullptr;
        m.factory->createInstance (m.componentClass, Vst::IComponent::iid, &object);
        component = static_cast<Vst::IComponent*> (object);
        if (component == nullptr)
            return;
        component->initialize (&host);
        processor = query<Vst::IAudioProcessor> (component);

        TUID controllerClass;
        component->getControllerClassId (controllerClass);
        object = nullptr;
        m.factory->createInstance (controllerClass, Vst::IEditController::iid, &object);
        controller = static_cast<Vst::IEditController*> (object);
        controller->initialize (&host);
        controller->setComponentHandler (&handler);

        // Component and controller connected directly, as many hosts do.
        componentPoint = query<Vst::IConnectionPoint> (component);
        controllerPoint = query<Vst::IConnectionPoint> (controller);
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);

        // The controller takes the component's state once the two are connected.
        setControllerState (saveState());

        findParameters();
        for (int k = 0; k < numParams; ++k)
            hostValues[ids[(size_t)k]] = controller->getParamNormalized (ids[(size_t)k]);

        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, blockSize, rate};
        processor->setupProcessing (setup);
        component->activateBus (Vst::kEvent, Vst::kInput, 0, true);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        component->setActive (true);
        processor->setProcessing (true);
    }

    ~Instance()
    {
        if (component == nullptr)
            return;
        processor->setProcessing (false);
        component->setActive (false);
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
        componentPoint->release();
        controllerPoint->release();
        processor->release();
        controller->terminate();
        controller->release();
        component->terminate();
        component->release();
    }

    bool loaded() const { return component != nullptr && controller != nullptr && ids.size() == (size_t)numParams; }

    // One block as a host plays it: the controller's edits and the host's own go in as input
    // changes; the processor's output changes go to the controller afterwards.
    std::vector<float> play (EventList* events = nullptr)
    {
        takeWhatThePluginSaid();

        ParameterChanges output;
        Vst::ProcessContext context{};
        context.state = playing ? Vst::ProcessContext::kPlaying : 0;
        context.sampleRate = rate;
        context.projectTimeSamples = playedSamples;

        std::vector<float> left ((size_t)blockSize), right ((size_t)blockSize);
        float* channels[] = {left.data(), right.data()};
        Vst::AudioBusBuffers outputs{};
        outputs.numChannels = 2;
        outputs.channelBuffers32 = channels;

        EventList none;
        Vst::ProcessData data{};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numOutputs = 1;
        data.outputs = &outputs;
        data.inputParameterChanges = &input;
        data.outputParameterChanges = &output;
        data.inputEvents = events != nullptr ? events : &none;
        data.processContext = &context;
        processor->process (data);

        input = ParameterChanges();
        playedSamples += blockSize;

        for (const auto& [id, value] : output.lastValues())
        {
            controller->setParamNormalized (id, value);
            hostValues[id] = value;
        }

        return left;
    }

    // Plays on until the plug-in has said nothing to the host for a while (it tells the host from
    // its own message thread).
    void settle()
    {
        int quietBlocks = 0;
        int lastCalls = handler.callCount();
        for (int i = 0; i < 3000 && quietBlocks < 150; ++i)
        {
            play();
            passTime();
            const int calls = handler.callCount();
            quietBlocks = calls == lastCalls ? quietBlocks + 1 : 0;
            lastCalls = calls;
        }
        takeWhatThePluginSaid();
    }

    // The host moves one of its controls, as a DAW panel does: the controller and, with the next
    // block, the processor take the value.
    void hostSets (int row, double value)
    {
        const auto id = ids[(size_t)row];
        controller->setParamNormalized (id, value);
        input.add (id, value);
        hostValues[id] = value;
    }

    // The host selects program `index` from its program list through the program-change
    // parameter: on the controller, and also with the next block when `alsoInProcess`.
    void hostSelectsProgram (int index, bool onController = true, bool alsoInProcess = false)
    {
        const double value = (double)index / (double)(programCount - 1);
        if (onController)
            controller->setParamNormalized (programId, value);
        if (alsoInProcess)
            input.add (programId, value);
    }

    std::vector<char> saveState()
    {
        MemoryStream stream;
        component->getState (&stream);
        return stream.bytes;
    }

    void setComponentState (const std::vector<char>& bytes)
    {
        MemoryStream stream (bytes);
        component->setState (&stream);
    }

    void setControllerState (const std::vector<char>& bytes)
    {
        MemoryStream stream (bytes);
        controller->setComponentState (&stream);
    }

    // Starts the processor afresh, as a host does when it stops and starts the audio.
    void restartAudio()
    {
        processor->setProcessing (false);
        component->setActive (false);
        component->setActive (true);
        processor->setProcessing (true);
    }

    double controllerValue (int row) { return controller->getParamNormalized (ids[(size_t)row]); }
    double hostValue (int row) { return hostValues[ids[(size_t)row]]; }
    int controllerProgram()
    {
        return (int)std::lround (controller->getParamNormalized (programId) * (programCount - 1));
    }

    bool playing = false;
    int programCount = 0;

private:
    void findParameters()
    {
        std::map<juce::String, Vst::ParamID> byName;
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info{};
            controller->getParameterInfo (i, info);
            if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
            {
                programId = info.id;
                programCount = info.stepCount + 1;
            }
            else
                byName[juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*)info.title))] =
                    info.id;
        }

        for (int k = 0; k < numParams; ++k)
            if (const auto found = byName.find (paramDefs[k].name); found != byName.end())
                ids.push_back (found->second);
    }

    // The controller's edits go to the processor with the next block and move the host's
    // controls; after kParamValuesChanged the host re-reads every value.
    void takeWhatThePluginSaid()
    {
        std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> edits;
        int32 flags = 0;
        handler.take (edits, flags);
        for (const auto& [id, value] : edits)
        {
            input.add (id, value);
            hostValues[id] = value;
        }
        if ((flags & Vst::kParamValuesChanged) != 0)
            for (auto& [id, value] : hostValues)
                value = controller->getParamNormalized (id);
    }

    HostApplication host;
    ComponentHandler handler;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    std::vector<Vst::ParamID> ids;
    Vst::ParamID programId = Vst::kNoParamId;
    std::map<Vst::ParamID, double> hostValues;
    ParameterChanges input;
    int64 playedSamples = 0;
};

// What a saved state holds: the program and each parameter's value, normalised.
struct SavedValues
{
    explicit SavedValues (const std::vector<char>& bytes)
    {
        if (bytes.size() < 9 || std::memcmp (bytes.data(), "VC2!", 4) != 0)
            return;
        const auto length = (size_t)juce::ByteOrder::littleEndianInt (bytes.data() + 4);
        const auto xml =
            juce::parseXML (juce::String::fromUTF8 (bytes.data() + 8, (int)std::min (length, bytes.size() - 8)));
        if (xml == nullptr)
            return;

        program = xml->getIntAttribute ("program", -1);
        values.assign ((size_t)numParams, -1.0);
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            for (int k = 0; k < numParams; ++k)
                if (param->getStringAttribute ("id") == paramDefs[k].id)
                    values[(size_t)k] = normalised (k, param->getDoubleAttribute ("value"));
    }

    int program = -1;
    std::vector<double> values;
};

constexpr double tolerance = 1.0e-6;

// Plays a chord from a fresh start of the audio.
std::vector<float> renderChord (Instance& instance)
{
    instance.restartAudio();
    std::vector<float> out;
    for (int b = 0; b < 48; ++b)
    {
        EventList events;
        if (b == 0)
            for (int16 note : {48, 55, 60, 63})
                events.note (true, note, 0);
        if (b == 32)
            for (int16 note : {48, 55, 60, 63})
                events.note (false, note, 0);
        const auto block = instance.play (&events);
        out.insert (out.end(), block.begin(), block.end());
    }
    return out;
}

// The controller, a fresh saved state and the host's controls agree, and the instance sounds like a
// fresh one restored from that state.
void expectOneStory (Instance& instance)
{
    const auto bytes = instance.saveState();
    const SavedValues saved (bytes);
    ASSERT_EQ (saved.values.size(), (size_t)numParams);

    EXPECT_EQ (instance.controllerProgram(), saved.program) << "program";
    for (int k = 0; k < numParams; ++k)
    {
        EXPECT_NEAR (instance.controllerValue (k), saved.values[(size_t)k], tolerance)
            << paramDefs[k].name << ": the controller and the saved state differ";
        EXPECT_NEAR (instance.hostValue (k), instance.controllerValue (k), tolerance)
            << paramDefs[k].name << ": the host's control and the controller differ";
    }

    Instance fresh;
    ASSERT_TRUE (fresh.loaded());
    fresh.setComponentState (bytes);
    fresh.setControllerState (bytes);
    EXPECT_EQ (renderChord (instance), renderChord (fresh)) << "the render differs from a restored instance's";
}

struct Vst3Interface : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_NE (module().factory, nullptr) << VORN_VST3_BINARY;
        ASSERT_TRUE (instance.loaded());
        ASSERT_EQ (instance.programCount, 128);
        instance.settle(); // a DAW plays blocks from the moment the instance is active
    }

    Instance instance;
};

constexpr int bratSync = 2; // the factory program the panel shows as number 3
const int cutoff = Vorn::findParam ("Filter 1 Cutoff");

// A project saved after choosing a program from the host's list and turning one knob down.
std::vector<char> projectWithAnEdit()
{
    Instance saving;
    saving.settle();
    saving.hostSelectsProgram (bratSync);
    saving.settle();
    saving.hostSets (cutoff, 0.62);
    saving.settle();
    return saving.saveState();
}

} // namespace

TEST_F (Vst3Interface, AProgramFromTheHostsListShowsInTheHostsControls)
{
    instance.hostSelectsProgram (bratSync);
    instance.settle();
    EXPECT_EQ (SavedValues (instance.saveState()).program, bratSync);
    EXPECT_NEAR (instance.hostValue (cutoff), 0.835435, 1.0e-5);
    expectOneStory (instance);
}

// The order in which Ardour 7 reopens a project: the program-change parameter through the
// controller first, then at once the component's state, the controller's copy of it, and once more
// the controller's copy of a fresh component state.
TEST_F (Vst3Interface, ReopeningAProjectTheWayArdourDoesKeepsTheEdit)
{
    const auto project = projectWithAnEdit();

    instance.hostSelectsProgram (bratSync);
    instance.setComponentState (project);
    instance.setControllerState (project);
    instance.setControllerState (instance.saveState());
    instance.settle();

    EXPECT_NEAR (instance.controllerValue (cutoff), 0.62, tolerance);
    EXPECT_NEAR (SavedValues (instance.saveState()).values[(size_t)cutoff], 0.62, tolerance);
    expectOneStory (instance);
}

// The order the VST3 SDK documents: the component's state, then the controller's copy of it.
TEST_F (Vst3Interface, ComponentStateThenControllerStateKeepsTheEdit)
{
    const auto project = projectWithAnEdit();

    instance.setComponentState (project);
    instance.setControllerState (project);
    instance.settle();

    EXPECT_NEAR (instance.controllerValue (cutoff), 0.62, tolerance);
    EXPECT_EQ (SavedValues (instance.saveState()).program, bratSync);
    expectOneStory (instance);
}

// A program change from the host while the transport plays: hosts pass the program-change
// parameter to the processor with a block and keep the controller in step on their own thread.
TEST_F (Vst3Interface, AProgramChangeDuringPlaybackTellsOneStory)
{
    const struct
    {
        const char* what;
        bool onController;
        int expectedProgram;
    } cases[] = {{"in process() and on the controller", true, bratSync},
                 {"in process() only (the framework's wrapper takes programs from the controller)", false, 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Instance playing;
        playing.playing = true;
        EventList chord;
        for (int16 note : {48, 55, 60})
            chord.note (true, note, 0);
        playing.play (&chord);
        playing.settle();

        playing.hostSelectsProgram (bratSync, false, true);
        playing.play();
        if (c.onController)
            playing.hostSelectsProgram (bratSync, true, false);
        playing.settle();

        EXPECT_EQ (SavedValues (playing.saveState()).program, c.expectedProgram);
        playing.playing = false;
        expectOneStory (playing);
    }
}
