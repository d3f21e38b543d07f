#pragma once
// A demo: an ordered list of resources, an ordered list of layers (drawn
// bottom to top), one music track, and the two 512 x 256 surfaces and the
// z-buffer into which frames are composed. A host fills it through the
// factories or Load, then calls DrawFrame once per displayed frame and shows
// GetSurfaceOut.
#include <list>
#include <string>
#include <vector>

#include "demo/OmzMarkers.h"
#include "foundation/OmzObject.h"

class COmzLayer;
class COmzModifiable;
class COmzMusic;
class COmzResource;
class OMZ_Surface;
class OMZ_XmlDocument;

using OMZ_LayerList = std::list<COmzLayer*>;
using OMZ_ResourceList = std::list<COmzResource*>;

class COmzDemo : public COmzObject {
public:
    static const int kWidth = 512;
    static const int kHeight = 256;

    COmzDemo();
    // A copy holds copies of the other demo's layers, resources and music
    // properties (as saving and loading would give) and its own surfaces.
    COmzDemo(const COmzDemo& other);
    COmzDemo& operator=(const COmzDemo& other);
    ~COmzDemo() override;

    void DrawFrame(float frame);
    // The surface holding the last composed frame. Either of the two
    // surfaces: ask again after every DrawFrame.
    OMZ_Surface* GetSurfaceOut() const { return m_pSurfaceOut; }
    unsigned short* GetZBuffer() const { return m_pZBuffer; }
    COmzMusic* GetMusic() { return m_pMusic; }

    const OMZ_LayerList& GetLayers() const { return m_Layers; }
    const OMZ_ResourceList& GetResources() const { return m_Resources; }
    COmzLayer* GetLayerByName(const std::string& name) const;
    COmzResource* GetResourceByName(const std::string& name) const;

    // Factories: create an object with its default properties, name it from
    // the factory's process-wide counter and append it to its list. The
    // demo keeps the reference; the pointer returned is borrowed.
    COmzModifiable* AddLayerSprite();
    COmzModifiable* AddLayerObject3D();
    COmzModifiable* AddLayerVideo();
    COmzModifiable* AddLayerParasitize();
    COmzModifiable* AddLayerWhite();
    COmzModifiable* AddLayerBlack();
    COmzModifiable* AddLayerRadialBlur();
    COmzModifiable* AddLayerMinMax();
    COmzModifiable* AddLayerRotozoomTV();
    COmzModifiable* AddLayerBlurX();
    COmzModifiable* AddLayerBlurY();
    COmzModifiable* AddLayerDispersion();
    COmzModifiable* AddLayerParticles();
    COmzModifiable* AddResImage();
    COmzModifiable* AddResVideo();
    COmzModifiable* AddResObject3D();

    // Moves a layer or a resource to its clipboard (releasing what the
    // clipboard held), and back into its list before another object.
    void CutModifiable(COmzModifiable* object);
    void PasteModifiableBefore(COmzModifiable* object);
    // What the clipboards hold (borrowed; null when empty).
    COmzLayer* GetLayerClipboard() const { return m_pLayerClipboard; }
    COmzResource* GetResourceClipboard() const { return m_pResourceClipboard; }

    // Reads a document file and replaces the layers and resources with its
    // contents. Returns false, prints one line naming the file and the reason
    // and changes nothing when the file cannot be read or parsed, has no
    // "OmzDemo" element or a version of 0 or less.
    bool Load(const std::string& path);
    // The same from document text; name is used in messages.
    bool LoadFromText(const std::string& text, const std::string& name);
    // What the last successful Load or LoadFromText found mistyped in its
    // document (unknown classes, elements or attributes, text where a
    // number or a flag belongs, keys without a frame or value, names of
    // resources or layers that do not exist, a tempo of 0 or below), in
    // document order, one line each:
    // "<name>:<line>:<column>: <what is wrong> (<element or attribute>): <what
    // happens or what to do>"; after the first 100, one last line
    // "<name>: N more mistakes not listed". The document loads the same with
    // or without them. A load that fails changes nothing, these included:
    // they keep describing the document the demo holds. The kernel only
    // traces them; hosts show them.
    const std::vector<std::string>& GetLoadWarnings() const { return m_LoadWarnings; }
    // Fills text with the whole document (UTF-8, no declaration).
    bool Save(std::string& text);

    // Named markers at beats, ordered by beat (demo/OmzMarkers.h). Loading
    // replaces them with the document's; saving writes them.
    const OMZ_MarkerList& GetMarkers() const { return m_Markers; }
    // Adds a marker after those at the same beat; returns its index, or -1
    // (and adds nothing) when the beat is not a finite number.
    int AddMarker(float beat, const std::string& name);
    // False, changing nothing, when there is no marker at that index.
    bool RemoveMarker(size_t index);
    bool RenameMarker(size_t index, const std::string& name);

    void BassPlay();
    void BassStop();
    void BassSetTime(float beats);
    float BassGetTime();

private:
    COmzModifiable* AddFromFactory(const char* factoryName);
    bool LoadDocument(OMZ_XmlDocument& doc, const std::string& name);
    void ReleaseLists();
    void CopyFrom(const COmzDemo& other);

    OMZ_LayerList m_Layers;
    OMZ_ResourceList m_Resources;
    OMZ_Surface* m_pSurfaceOut;
    OMZ_Surface* m_pSurfaceBack;
    unsigned short* m_pZBuffer;
    COmzMusic* m_pMusic;
    COmzLayer* m_pLayerClipboard;
    COmzResource* m_pResourceClipboard;
    std::vector<std::string> m_LoadWarnings;
    OMZ_MarkerList m_Markers;
};
