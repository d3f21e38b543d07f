#pragma once
// Every property of the selected object, in list order, under its display
// string: numbers as sliders (bounded by the property's range when it has
// one; typed values may go beyond it), booleans as checkboxes, texts as
// fields (names of layers and resources offered as choices, file names
// chosen with the file dialog). A number typed and confirmed is set even
// when it equals the one shown: on an animated property, a key there. Per property: the key marker (a key at the
// current beat or not; click to add one), jumps to the previous and next
// key, and the animable and interpolate flags (turning animable off on a
// keyed property says how many keys go and asks first; greyed on a property
// the document holds as one number only). A property the
// layer does not draw with (PropertiesWithoutEffect) is greyed and says so.
#include <string>

#include "EditorDocument.h"
#include "RotationAngles.h"
#include "TypedEntry.h"

struct EditorContext;

class PropertiesPanel {
public:
    void Draw(EditorContext& ctx);
    // Sets a key at the current beat: on the selected property, or on every
    // animable property of the object when none is selected.
    static void SetKeyHere(EditorContext& ctx);
    // Moves to the previous (-1) or next (+1) key of the selected property,
    // or of the whole object.
    static void JumpKey(EditorContext& ctx, int direction);

private:
    void DrawValue(EditorContext& ctx, int prop);
    // A 3D object's turn as three angles in degrees, written back as its
    // nine matrix properties.
    void DrawTurn(EditorContext& ctx);

    float m_turn[3] = {0.0f, 0.0f, 0.0f}; // the angles being edited
    bool m_bTurning = false;              // held while the field is active
    ObjectRef m_turnObject;               // the layer they belong to
    TypedTurns m_typedTurns;              // the angles typed, shown while they hold
    TypedEntry m_typed;                   // numbers typed into the value fields
    // A 3D object's place before the eye: "Fit to view", and a hint when
    // the eye is inside the object or the object behind the eye.
    void DrawFraming(EditorContext& ctx);

    void DrawUnanimatePopup(EditorContext& ctx);

    // Turning "Anim" off on a keyed property, waiting for the user's yes.
    struct Unanimate {
        ObjectRef ref;
        int prop = -1;
        int keys = 0;
        std::string name;
        bool ask = false;
    };
    Unanimate m_unanimate;
};
