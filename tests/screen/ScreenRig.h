#pragma once

#include "ScreenDriver.h"

#include "PanelControls.h"
#include "params/Params.h"
#include "PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace ScreenTest
{

// The host's own main window, which stays on the screen when the plug-in's window closes and
// takes the keyboard back then.
struct HostWindow : juce::Component
{
    static constexpr const char* title = "Host";

    HostWindow() : juce::Component (title)
    {
        setWantsKeyboardFocus (true);
        setBounds (1000, 860, 200, 100);
        addToDesktop (0);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey); }
};

// A processor whose editor is opened on the screen as a host opens it: made by the processor,
// shown in a window of its own beside the host's window, destroyed when the host closes that
// window.
struct ScreenRig
{
    ScreenRig()
    {
        editor.reset (processor.createEditorIfNeeded());
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        settleUntil ([this] { return windowsOnScreen().size() == 2; });
        settle (100);
    }

    ~ScreenRig()
    {
        closeEditor();
        // Whatever a failed case left open would block the mouse for the next one.
        juce::PopupMenu::dismissAllActiveMenus();
        settle (50);
    }

    // The host closes the plug-in's window from its own window: the editor goes, the host's window
    // takes the keyboard, and the messages that follow are run.
    void closeEditor()
    {
        if (editor == nullptr)
            return;
        editor.reset();
        host.grabKeyboardFocus();
        settle (300);
    }

    VornPanel& panel() { return static_cast<VornEditor&> (*editor).getPanel(); }

    ArtControl& controlOf (const char* paramName)
    {
        return PanelControls::of (panel(), paramName);
    }

    // The control of control-table row `row`.
    ArtControl& controlOfRow (int row)
    {
        return PanelControls::ofRow (panel(), row);
    }

    ArtControl& buttonFor (const char* action)
    {
        return PanelControls::button (panel(), action);
    }

    HostWindow host;
    VornProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// The user clicks the middle of `component` with mouse button `button` (1 left, 3 right).
inline void clickOn (const juce::Component& component, int button = 1)
{
    clickAt (screenPointOf (component), button);
}

// The user picks the items of an open pop-up menu in turn: a submenu's name, then an item in it.
// Each click waits until the item shows, and until its menu has been open long enough that the
// framework takes a release as a pick.
inline void pickFromMenu (std::initializer_list<const char*> path)
{
    for (const auto* text : path)
    {
        ASSERT_TRUE (settleUntil ([text] { return findMenuItem (text) != nullptr; })) << "no menu item " << text;
        settle (300);
        auto* item = findMenuItem (text);
        ASSERT_NE (item, nullptr) << text;
        clickOn (*item);
    }
    settle (200);
}

// The folder the file choosers start in, here in the throw-away home folder.
inline juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

inline juce::StringArray filesInDocuments()
{
    juce::StringArray names;
    for (const auto& f : documentsFolder().findChildFiles (juce::File::findFiles, true))
        names.add (f.getFileName());
    return names;
}

} // namespace ScreenTest
