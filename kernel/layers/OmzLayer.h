#pragma once
// A layer: one visual effect of a demo, drawn bottom to top by the demo's
// frame loop. Every layer carries "Name" and "Visible" first, then its own
// properties. The editing slots serve an editing host; the kernel itself only
// calls Draw.
#include <cstdint>

#include "anim/OmzModifiable.h"
#include "anim/OmzProp.h"
#include "anim/OmzPropBool.h"

class COmzDemo;
class OMZ_Surface;

// Mouse button bits passed to Drag.
enum : unsigned {
    OMZ_BUTTON_LEFT = 0x1,
    OMZ_BUTTON_RIGHT = 0x2,
    OMZ_BUTTON_MIDDLE = 0x10,
};

class COmzLayer : public COmzModifiable {
public:
    explicit COmzLayer(COmzDemo* demo);
    ~COmzLayer() override;
    COmzLayer(const COmzLayer&) = delete;
    COmzLayer& operator=(const COmzLayer&) = delete;

    // Draws the effect for the current frame. out holds the frame composed
    // so far; a layer that computes a new image from it fills every pixel of
    // back and returns true (the demo then exchanges the two surfaces). back
    // is null when the layer is drawn as another layer's picture: such a
    // layer must draw in place.
    virtual bool Draw(OMZ_Surface* out, OMZ_Surface* back) = 0;
    virtual void DrawEditMarks(OMZ_Surface* target);
    // Reserved editing hook: does nothing.
    virtual void EditReserved(uint32_t a, uint32_t b);
    virtual void BeginDrag(float x, float y);
    virtual void Drag(float x, float y, unsigned buttons);

    COmzPropBool* GetVisibleProperty() const { return m_pVisible; }
    COmzDemo* GetDemo() const { return m_pDemo; }

    // Draws this layer as another layer's picture or mask. Refused (false,
    // nothing drawn) when the layer is already being drawn, i.e. the chain
    // of names leads back to it, or when its own drawing met such a cycle.
    // resultInBack receives Draw's result.
    bool DrawAsSource(OMZ_Surface* out, OMZ_Surface* back, bool& resultInBack);

protected:
    // Shared editing behaviour of layers with a centre ("Center X",
    // "Center Y"): a red cross on the centre and, when "Center X" is keyed,
    // the yellow path of the centre from its first to its last key.
    void DrawCenterMarks(OMZ_Surface* target, COmzProp<float>* centerX, COmzProp<float>* centerY);
    void BeginCenterDrag(float x, float y, COmzProp<float>* centerX, COmzProp<float>* centerY);
    void CenterDrag(float x, float y, COmzProp<float>* centerX, COmzProp<float>* centerY);

    // Creates a float property with one reference held by this layer and
    // appends it to the list. Flags stay set (animated) unless cleared after.
    COmzProp<float>* CreateFloat(OMZ_PROP_ID id, float defaultValue);
    COmzProp<float>* CreateFloat(OMZ_PROP_ID id, float defaultValue, float minimum, float maximum);
    COmzProp<int>* CreateInt(OMZ_PROP_ID id, int defaultValue);
    COmzProp<int>* CreateInt(OMZ_PROP_ID id, int defaultValue, int minimum, int maximum);
    COmzPropBool* CreateBool(OMZ_PROP_ID id, bool defaultValue);
    COmzPropString* CreateString(OMZ_PROP_ID id, const char* text);

    // Marks the layer as being drawn while it lives. Layers that draw other
    // layers open one first in Draw and draw nothing when it was not
    // entered: the layer was already being drawn, so a chain of picture or
    // mask names led back to it (the outer drawing then finds CycleFound).
    // DrawAsSource refuses layers being drawn.
    class DrawingScope {
    public:
        explicit DrawingScope(COmzLayer& layer);
        ~DrawingScope();
        DrawingScope(const DrawingScope&) = delete;
        DrawingScope& operator=(const DrawingScope&) = delete;
        bool Entered() const { return m_bEntered; }

    private:
        COmzLayer& m_Layer;
        bool m_bEntered;
    };
    // Cycle state of the current drawing: set when a source was refused.
    void MarkCycle() { m_bCycle = true; }
    bool CycleFound() const { return m_bCycle; }

    COmzDemo* m_pDemo;
    COmzPropBool* m_pVisible;

private:
    // Properties created through the Create helpers, released in reverse
    // order of creation by the destructor.
    void Own(COmzPropBase* property);
    std::vector<COmzPropBase*> m_Owned;
    float m_fDragDx;
    float m_fDragDy;
    bool m_bDrawing;
    bool m_bCycle;
};
