// The two interfaces between the screens that edit analytics shapes over live video and the controllers that
// own the shapes. IVcaObjects is what every shape controller offers (the rule-set, counting, privacy-mask and
// on-screen-message controllers): add, remove, duplicate, select and move shapes of the current rule set,
// switch the perspective and object-size boxes, and hand out the three observable models. IVcaRuleSets is
// what the rule-set widgets use to manage the rule sets themselves.
//
//   drawing.setObjects(&controller);          // the drawing calls selectObject, clearSelection and
//   controller.objectsModel()->addView(&v);   // setObjectPoints; views observe the models
//
// Shapes are addressed by a kind text ("line", "multiline", "zone", "multizone", "leftobject", "ignore",
// "perspective", "minobject", "maxobject", "dorsk", "privacymask", "boxes") and an index among the shapes of
// that kind; points are in the 0..10000 space of VcaPoint. Every operation defaults to doing nothing (false,
// null), so a controller overrides only what it offers. UI thread only.
#pragma once

#include "common/model/analytics/vca/vca_point.h"

#include <cstdint>
#include <string>

class GenericModel;

class IVcaObjects {
public:
    virtual ~IVcaObjects() = default;

    // Changed, below: the controller notified its objects model and called its change callback. A bool is
    // true when the model changed.
    // A new shape of the current rule set's kind.
    virtual bool addObject() { return false; }
    // A shape of the named shape type (the counting "Line" or "Zone").
    virtual bool addNamedObject(const std::string& /*shapeType*/) { return false; }
    virtual bool addIgnoreObject() { return false; }
    virtual bool removeSelectedObject() { return false; }
    // The editor view's properties of the selected shape into the model.
    virtual bool updateSelectedObject() { return false; }
    // Replaces the points of shape index of kind, keeping its other properties.
    virtual bool setObjectPoints(const std::string& /*kind*/, int32_t /*index*/,
                                 const vms_common::kova_core::VcaPoints& /*points*/)
    {
        return false;
    }
    virtual bool duplicateSelectedObject() { return false; }
    // Makes the shape the current rule set's selection; notifies the objects model when it changed (no change
    // callback).
    virtual void selectObject(const std::string& /*kind*/, int32_t /*index*/) {}
    // No selection; notifies the objects model when there was one (no change callback).
    virtual void clearSelection() {}
    // A text for the controller to send to the camera.
    virtual void sendObjectText(const std::string& /*text*/) {}
    virtual bool togglePerspective() { return false; }
    virtual bool toggleMinObjectSize() { return false; }
    virtual bool toggleMaxObjectSize() { return false; }
    // The current rule set's type becomes kind and its selection is cleared.
    virtual bool setRuleSetType(const std::string& /*kind*/) { return false; }
    // The editor view's rule-set parameters into the model.
    virtual void applyViewSettings() {}
    // Clears the shapes' selection marks.
    virtual void clearMarks() {}
    // The rule-set model (ryx::mvc::Model<PelmarVcaModel>, or the controller's own list), the analytics
    // settings and the object-detection settings; not owned. A controller attached to the analytics panel
    // returns all three.
    virtual GenericModel* objectsModel() { return nullptr; }
    virtual GenericModel* settingsModel() { return nullptr; }
    virtual GenericModel* objectSettingsModel() { return nullptr; }
};

class IVcaRuleSets {
public:
    virtual ~IVcaRuleSets() = default;

    // Asks the operator for a name and appends a new default rule set; false when cancelled.
    virtual bool addRuleSet() = 0;
    // Asks for confirmation and removes the current rule set; false when declined or when there is none.
    virtual bool deleteRuleSet() = 0;
    // Creates a rule set named "default" when there is none, then takes the settings view into the settings
    // model; always true.
    virtual bool applySettings() = 0;
    // Appends a copy of the current rule set; false when there is none.
    virtual bool copyRuleSet() = 0;
    // Asks for a new name of the current rule set; false when cancelled or when there is none.
    virtual bool renameRuleSet() = 0;
    // The first rule set of that file name becomes current and the objects model is notified; nothing when
    // none matches.
    virtual void selectRuleSet(const std::string& fileName) = 0;
    // Writes the rule sets and then the settings to the camera the preview shows.
    virtual void saveRuleSets() = 0;
};
