// Binds the fields of a stream's frame data to the controls of a header
// tab: each field shown gets a private parameter made from its definition,
// linked to its control by the framework's parameter links, with the
// field's value copied into the parameter and back. A field may carry a
// modifier button whose caption tells whether a field modifier counts it.
#pragma once

#include "app/EthernetParams.h"
#include "engine/FrameData.h"
#include "engine/FrameDef.h"
#include "framework/ParamKinds.h"
#include "framework/ui/ParamLink.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QWidget;

namespace ethernet
{

class TFieldBinding;

// A modifier button was clicked: the modifier number (the button's tag)
// and the binding.
using TModifierButtonEvent = std::function<void(int modifier_no, TFieldBinding &binding)>;

// The captions of a modifier button by modifier type (ctFixed..ctDecrement).
extern const char *const kModifierCaptions[4];

// An integer field with named values on a button: "value - name", edited in
// the value selection dialog.
class TParamLink_IntList : public framework::ui::TParamLink
{
  public:
    TParamLink_IntList(framework::TIntParameter &param, const std::vector<TFieldListItem> *value_list,
                       QAbstractButton &button);
    ~TParamLink_IntList() override;

    bool GetEnabled() const override;
    void SetEnabled(bool enabled) override;
    void FetchValue() override {}
    void ShowValue() override;
    void Update() override;
    void OpenEditor(QObject *sender) override;
    void SaveValue() override;
    std::int64_t IntValue() override { return FCurrentValue; }

    std::int64_t CurrentValue() const { return FCurrentValue; }
    void SetCurrentValue(std::int64_t value) { FCurrentValue = value; }
    QAbstractButton *Button() const { return FButton.data(); }

  private:
    framework::TIntParameter *FIntParameter;
    QPointer<QAbstractButton> FButton;
    QMetaObject::Connection FClick;
    std::int64_t FCurrentValue = 0;
    const std::vector<TFieldListItem> *FValueList; // not owned
};

// One field bound to one link.
class TFieldBinding
{
  public:
    TFieldBinding(framework::ui::TParamLink &link, std::string field_id, QAbstractButton *modifier_button);
    ~TFieldBinding();
    TFieldBinding(const TFieldBinding &) = delete;
    TFieldBinding &operator=(const TFieldBinding &) = delete;

    framework::ui::TParamLink &Link() const { return *FLink; }
    const std::string &FieldID() const { return FFieldID; }
    QAbstractButton *ModButton() const { return FModButton.data(); }
    const TModifierButtonEvent &OnModifierClick() const { return FModButtonEvent; }
    void SetOnModifierClick(TModifierButtonEvent event) { FModButtonEvent = std::move(event); }

    // The button stands for modifier modifier_no of type mod_type (a
    // negative number counts as type 0).
    void SetModifier(int modifier_no, int mod_type);
    // The modifier number the button stands for (its tag); -1 without one.
    int ModifierNo() const;

    // The field's value into the parameter, and back.
    void ShowValue(TFrameData &frame_data);
    void SaveValue(TFrameData &frame_data);

  private:
    framework::ui::TParamLink *FLink; // owned by the link manager
    std::string FFieldID;
    QPointer<QAbstractButton> FModButton;
    QMetaObject::Connection FClick;
    TModifierButtonEvent FModButtonEvent;
};

// All bindings of one header tab.
class TFieldBindings
{
  public:
    explicit TFieldBindings(QWidget *owner_window);
    ~TFieldBindings();
    TFieldBindings(const TFieldBindings &) = delete;
    TFieldBindings &operator=(const TFieldBindings &) = delete;

    QWidget *OwnerWindow() const { return FOwner.data(); }
    framework::TParamMgr &Parameters() { return FParameters; }
    framework::ui::TParamLinkMgr &ParamLinks() { return FParamLinks; }
    std::uint16_t NextID() const { return FNextID; }
    int Count() const { return static_cast<int>(FBindings.size()); }
    TFieldBinding &Item(int index) const { return *FBindings.at(static_cast<std::size_t>(index)); }

    const framework::ui::TParamChangeEvent &OnChange() const { return FParamLinks.OnChange(); }
    void SetOnChange(framework::ui::TParamChangeEvent event) { FParamLinks.SetOnChange(std::move(event)); }
    const TModifierButtonEvent &OnModifierClick() const { return FModButtonEvent; }
    void SetOnModifierClick(TModifierButtonEvent event) { FModButtonEvent = std::move(event); }

    // The link's parameter, owned by no manager, is taken over by Parameters.
    TFieldBinding &AddLink(std::unique_ptr<framework::ui::TParamLink> link, const TFieldDef &field,
                           QAbstractButton *modifier_button);
    // Null when no link fits the parameter and control.
    TFieldBinding *AddLink(std::unique_ptr<framework::TParameter> param, QWidget &ctrl,
                           const TFieldDef &field, QAbstractButton *modifier_button);
    // The parameter made from the field's definition (the id is used up even
    // when none is made); null when none fits.
    TFieldBinding *AddLink(QWidget &ctrl, const TFieldDef &field, QAbstractButton *modifier_button);

    // Case-blind; null when none.
    TFieldBinding *Find(const std::string &field_id) const;
    void Clear();
    void ShowValues(TFrameData &frame_data);
    void SaveValues(TFrameData &frame_data);

  private:
    QPointer<QWidget> FOwner;
    framework::TParamMgr FParameters;
    framework::ui::TParamLinkMgr FParamLinks;
    std::uint16_t FNextID = ID_FIRST_FIELD_BINDING;
    std::vector<std::unique_ptr<TFieldBinding>> FBindings;
    TModifierButtonEvent FModButtonEvent;
};

// The private parameter for a field, null for a label.
std::unique_ptr<framework::TParameter> CreateFieldParameter(std::uint16_t id, const TFieldDef &field);
// The link for a field's parameter and control, null when none fits.
std::unique_ptr<framework::ui::TParamLink> CreateFieldLink(framework::TParameter &param, QWidget &ctrl,
                                                           const TFieldDef &field);

} // namespace ethernet
