#pragma once

#include "ControlTable.h"
#include "params/Params.h"
#include "PluginEditor.h"

#include <gtest/gtest.h>

// Finding a panel's controls the way a test names them.
namespace PanelControls
{

// The control of control-table row `row` (rows of kind "name" have no control).
inline ArtControl& ofRow (VornPanel& panel, int row)
{
    int index = 0;
    for (int r = 0; r < row; ++r)
        if (juce::String (Vorn::controlDefs[(size_t)r].kind) != "name")
            ++index;
    return *panel.getControls()[index];
}

// The first control that edits the parameter of this name (the fader, for "FX Route").
inline ArtControl& of (VornPanel& panel, const char* paramName)
{
    const int row = Vorn::findParam (paramName);
    for (auto* c : panel.getControls())
        if (c->getParamIndex() == row)
            return *c;
    ADD_FAILURE() << "no control for " << paramName;
    return *panel.getControls()[0];
}

// The button that runs this action.
inline ArtControl& button (VornPanel& panel, const char* action)
{
    for (auto* c : panel.getControls())
        if (c->getAction() == action)
            return *c;
    ADD_FAILURE() << "no button " << action;
    return *panel.getControls()[0];
}

} // namespace PanelControls
