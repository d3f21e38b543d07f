#pragma once
// A demo: an ordered list of resources, an ordered list of layers (drawn
// bottom to top), one music track, and the two 512 x 256 surfaces and the
// z-buffer into which frames are composed. A host fills it through the
// factories or Load, then calls DrawFrame once per displayed frame and shows
// GetSurfaceOut.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "demo/OmzMarkers.h"
#include "foundation/OmzObject.h"

class COmzLayer;
class COmzModifiable;
class COmzMusic;
class OMZ_EffectLoader;
class COmzResource;
class COmzSyncTrack;
class OMZ_Surface;
class OMZ_XmlDocument;
class OMZ_XmlElement;

using OMZ_LayerList = std::list<COmzLayer*>;
using OMZ_ResourceList = std::list<COmzResource*>;
using OMZ_SyncTrackList = std::list<COmzSyncTrack*>;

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

    // Sets the frame clock and the key grid of SetValue to this demo's, then
    // composes the frame.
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
    // Sync tracks (demo/OmzSyncTrack.h): named float tracks no layer draws,
    // in document order, names unique as the editor keeps them.
    const OMZ_SyncTrackList& GetSyncTracks() const { return m_SyncTracks; }
    // The first sync track of that name; null when there is none.
    COmzSyncTrack* GetSyncTrackByName(const std::string& name) const;
    // Appends a sync track of that name (borrowed pointer; the demo keeps
    // the reference).
    COmzSyncTrack* AddSyncTrack(const std::string& name);
    // Removes and releases the track; false when it is not this demo's.
    bool RemoveSyncTrack(COmzSyncTrack* track);
    // The frame of the last key of any layer or resource (0 with none):
    // where a demo without music ends.
    double GetLastKeyFrame() const;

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
    // An "Effect" layer running an effect file of the demo (layers/OmzLayerEffect.h).
    COmzModifiable* AddLayerEffect();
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
    // The same from document text; name is used in messages. With
    // keepMusicPlaying the music's properties are read in place (its keys
    // replaced) and its stream is left alone: it reopens by itself on the
    // next frame when its file name changed.
    bool LoadFromText(const std::string& text, const std::string& name, bool keepMusicPlaying = false);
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
    // Fills text with the whole document (UTF-8, no declaration), one
    // element per line, indented, ending with a newline. Elements the last
    // load did not know (sections under the root, classes under "Resources"
    // and "Layers", property elements of an object) are written back as
    // they were read, where they were.
    bool Save(std::string& text);

    // The key grid, rows per beat (1, 2, 3, 4, 6, 8, 12, 16, 24 or 32): the
    // root's "rowsPerBeat", written only when not 1. Setting it moves no key
    // and makes it the grid of SetValue (COmzPropBase::SetRowsPerBeat), as
    // loading a document does; false, changing nothing, for other values.
    int GetRowsPerBeat() const { return m_iRowsPerBeat; }
    bool SetRowsPerBeat(int rows);

    // Where the demo ends, in ticks of 1/96 beat (anim/OmzKeyFrame.h), for
    // a demo that ends before its music: the root's "end", written as a key
    // frame is ("76", "76.5") and only when set; 0 when there is none, and
    // the demo ends with its music. A reader that does not know it plays to
    // the music's end. Setting it to 0 or less, or beyond the key frames,
    // returns false and changes nothing.
    int64_t GetEndTicks() const { return m_iEndTicks; }
    bool HasEnd() const { return m_iEndTicks > 0; }
    // The end in beats; 0 without one.
    double GetEndBeat() const;
    bool SetEndTicks(int64_t ticks);
    void ClearEnd() { m_iEndTicks = 0; }

    // Named markers at beats, ordered by beat (demo/OmzMarkers.h). Loading
    // replaces them with the document's; saving writes them.
    const OMZ_MarkerList& GetMarkers() const { return m_Markers; }
    // Adds a marker after those at the same beat; returns its index, or -1
    // (and adds nothing) when the beat is not a finite number.
    int AddMarker(float beat, const std::string& name);
    // False, changing nothing, when there is no marker at that index.
    bool RemoveMarker(size_t index);
    bool RenameMarker(size_t index, const std::string& name);

    // Where "Effect" layers get the code of their effect file: a host
    // service (it compiles and loads effects) that outlives the demo's use
    // of it, or null (the default: effect layers draw nothing). A copy of
    // the demo uses the same loader.
    void SetEffectLoader(OMZ_EffectLoader* loader) { m_pEffectLoader = loader; }
    OMZ_EffectLoader* GetEffectLoader() const { return m_pEffectLoader; }

    void BassPlay();
    void BassStop();
    void BassSetTime(float beats);
    float BassGetTime();

private:
    // An element the reader did not know, kept as document text: under the
    // root after the known section named by afterSection ("" before the
    // first), or in a list just before the object before (null: at its end).
    struct KeptElement {
        enum class Place { Root, Resources, Layers, SyncTracks };
        Place place;
        std::string afterSection;
        const COmzModifiable* before;
        std::string xml;
    };
    void WriteKeptAfter(OMZ_XmlDocument& doc, OMZ_XmlElement& root, const std::string& section) const;
    template <class List>
    void WriteList(OMZ_XmlDocument& doc, OMZ_XmlElement& list, const List& objects, KeptElement::Place place) const;

    COmzModifiable* AddFromFactory(const char* factoryName);
    bool LoadDocument(OMZ_XmlDocument& doc, const std::string& name, bool keepMusicPlaying);
    void ReleaseLists();
    void CopyFrom(const COmzDemo& other);

    OMZ_LayerList m_Layers;
    OMZ_ResourceList m_Resources;
    OMZ_SyncTrackList m_SyncTracks;
    OMZ_Surface* m_pSurfaceOut;
    OMZ_Surface* m_pSurfaceBack;
    unsigned short* m_pZBuffer;
    COmzMusic* m_pMusic;
    COmzLayer* m_pLayerClipboard;
    COmzResource* m_pResourceClipboard;
    std::vector<std::string> m_LoadWarnings;
    OMZ_MarkerList m_Markers;
    int m_iRowsPerBeat;
    int64_t m_iEndTicks;
    std::vector<KeptElement> m_Kept;
    OMZ_EffectLoader* m_pEffectLoader;
};
