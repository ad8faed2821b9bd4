// The VST plug-in's editor: a background picture, the headroom and voice-limit
// sliders, the stream switch, the Select, Clear and Reload buttons, and the
// headroom, voice-limit, file-name and version displays. Each control works
// through the effect's control indices: a change goes to the effect as
// setParameterAutomated(tag, value), and the effect tells the editor which
// index changed (setValue). As the controls are no host parameters, each
// change is told to the host through the effect's "Edits" parameter and
// updateDisplay, so that it keeps it.
#pragma once

#include "platform/vstgui/AEffGUIEditor.h"

class DorvuVST;

// A bitmap of the plug-in's bundle; the kit's bitmap with only its destructor replaced.
class CDRBitmap : public CBitmap {
public:
    using CBitmap::CBitmap;
    ~CDRBitmap() override;
};

// The display texts (zero-terminated, at most CParamDisplay::kTextSize bytes).
void headroomStringConvert(float value, char* text);
void polyphonyStringConvert(float value, char* text);
// userData points to a length-prefixed file name.
void instStringConvert(float value, char* text, void* userData);
void versionStringConvert(float value, char* text);

// The version text shown (length-prefixed).
extern unsigned char gVersionStr[256];

class DREditor : public AEffGUIEditor, public CControlListener {
public:
    explicit DREditor(AudioEffect* effect);
    ~DREditor() override;

    bool open(void* window) override;
    void close() override;
    // The effect changed control `index` (after each setParameter).
    virtual void setValue(long index);
    void valueChanged(CDrawContext* context, CControl* control) override;

    // The controls, null while the editor is closed.
    CHorizontalSlider* HeadroomSlider() const { return mHeadroomSlider; }
    CHorizontalSlider* PolyphonySlider() const { return mPolyphonySlider; }
    CKickButton* SelectButton() const { return mSelectButton; }
    CKickButton* ClearButton() const { return mClearButton; }
    CKickButton* ReloadButton() const { return mReloadButton; }
    COnOffButton* StreamButton() const { return mStreamButton; }
    CParamDisplay* HeadroomDisplay() const { return mHeadroomDisplay; }
    CParamDisplay* PolyphonyDisplay() const { return mPolyphonyDisplay; }
    CParamDisplay* NameDisplay() const { return mNameDisplay; }
    CParamDisplay* VersionDisplay() const { return mVersionDisplay; }

private:
    DorvuVST* Effect() const;
    void ForgetControls();

    CBitmap* mBackground = nullptr;
    CHorizontalSlider* mHeadroomSlider = nullptr;
    CHorizontalSlider* mPolyphonySlider = nullptr;
    CKickButton* mSelectButton = nullptr;
    CKickButton* mClearButton = nullptr;
    CKickButton* mReloadButton = nullptr;
    COnOffButton* mStreamButton = nullptr;
    CParamDisplay* mHeadroomDisplay = nullptr;
    CParamDisplay* mPolyphonyDisplay = nullptr;
    CParamDisplay* mNameDisplay = nullptr;
    CParamDisplay* mVersionDisplay = nullptr;
};
