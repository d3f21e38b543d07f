/*
 * Owns a demo's objects, composes frames from them and edits their order. DrawFrame sets the
 * shared clock and key grid, updates the music and the resources, then lets the visible layers
 * draw in list order on a pair of surfaces that may trade places after each layer. A list or
 * clipboard holds one reference to each of its objects, and cutting or pasting moves that
 * reference without touching the count. New objects come from the class registry, and copies of a
 * whole demo pass through its document text.
 */
#include "demo/OmzDemo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "anim/OmzKeyFrame.h"
#include "demo/OmzClassRegistry.h"
#include "demo/OmzMusic.h"
#include "demo/OmzSyncTrack.h"
#include "layers/OmzLayer.h"
#include "resources/OmzResource.h"
#include "surface/OmzSurface.h"

COmzDemo::COmzDemo()
    : m_pSurfaceOut(nullptr), m_pSurfaceBack(nullptr), m_pZBuffer(nullptr), m_pMusic(nullptr),
      m_pLayerClipboard(nullptr), m_pResourceClipboard(nullptr), m_iRowsPerBeat(1),
      m_iEndTicks(0), m_pEffectLoader(nullptr)
{
    m_pMusic = new COmzMusic();
    // The demo's own reference, dropped in the destructor; the surfaces below are held the same
    // way.
    m_pMusic->AddRef();
    m_pSurfaceOut = new OMZ_Surface(kWidth, kHeight);
    m_pSurfaceOut->AddRef();
    m_pSurfaceBack = new OMZ_Surface(m_pSurfaceOut->width, m_pSurfaceOut->height);
    m_pSurfaceBack->AddRef();
    // Before the first frame the output shows a ramp: pixel i holds i.
    const int n = m_pSurfaceOut->PixelCount();
    for (int i = 0; i < n; ++i)
        m_pSurfaceOut->pixels[i] = uint32_t(i);
    m_pSurfaceBack->Clear();
    m_pZBuffer = new unsigned short[size_t(n)];
    std::fill(m_pZBuffer, m_pZBuffer + n, 0xFFFF);
}

// Delegating to the default constructor gives CopyFrom a complete demo, with music, surfaces and
// empty lists, to load into.
COmzDemo::COmzDemo(const COmzDemo& other) : COmzDemo() { CopyFrom(other); }

COmzDemo& COmzDemo::operator=(const COmzDemo& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void COmzDemo::CopyFrom(const COmzDemo& other)
{
    // Copies go through the document format: every layer and resource is
    // recreated with this demo as its owner, nothing is shared.
    std::string text;
    // The loader is a host pointer that the text cannot carry, so it is copied by hand, before the
    // load recreates the layers.
    m_pEffectLoader = other.m_pEffectLoader;
    const_cast<COmzDemo&>(other).Save(text);
    LoadFromText(text, "copy");
}

COmzDemo::~COmzDemo()
{
    m_pMusic->Release();
    // Objects on a clipboard are in no list, so ReleaseLists does not reach them.
    if (m_pLayerClipboard)
        m_pLayerClipboard->Release();
    if (m_pResourceClipboard)
        m_pResourceClipboard->Release();
    ReleaseLists();
    m_pSurfaceOut->Release();
    m_pSurfaceBack->Release();
    delete[] m_pZBuffer;
}

void COmzDemo::ReleaseLists()
{
    for (COmzLayer* layer : m_Layers)
        layer->Release();
    m_Layers.clear();
    for (COmzResource* resource : m_Resources)
        resource->Release();
    m_Resources.clear();
    for (COmzSyncTrack* track : m_SyncTracks)
        track->Release();
    m_SyncTracks.clear();
    // Kept elements point at list objects through before, so they must not outlive the lists.
    m_Kept.clear();
}

void COmzDemo::DrawFrame(float frame)
{
    // Properties evaluate at this shared clock, so it must be set before the music, resources or
    // layers read one. Another demo may have drawn since the last call, which is why clock and
    // grid are set on each frame.
    COmzPropBase::SetFrame(frame);
    COmzPropBase::SetRowsPerBeat(m_iRowsPerBeat);
    m_pMusic->Update();
    for (COmzResource* resource : m_Resources)
        resource->Update();
    m_pSurfaceOut->Clear();
    std::fill(m_pZBuffer, m_pZBuffer + m_pSurfaceOut->PixelCount(), 0xFFFF);
    for (COmzLayer* layer : m_Layers) {
        // Visibility is evaluated at the frame set above; a hidden layer is skipped whole and
        // leaves both surfaces as they are.
        if (!layer->GetVisibleProperty()->GetValue())
            continue;
        // A true result exchanges the surfaces, so the next layer gets the former back surface as
        // its output. If three layers return false, true and false, the frame ends in the surface
        // that began as the back one. Only the output is cleared at the start of a frame, so a
        // layer must expect old pixels in the back surface.
        if (layer->Draw(m_pSurfaceOut, m_pSurfaceBack))
            std::swap(m_pSurfaceOut, m_pSurfaceBack);
    }
}

bool COmzDemo::SetRowsPerBeat(int rows)
{
    // The base class decides which grids are valid; a refused one leaves both the shared grid and
    // this demo's unchanged.
    if (!COmzPropBase::SetRowsPerBeat(rows))
        return false;
    m_iRowsPerBeat = rows;
    return true;
}

COmzLayer* COmzDemo::GetLayerByName(const std::string& name) const
{
    for (COmzLayer* layer : m_Layers)
        if (layer->GetName() == name)
            return layer;
    return nullptr;
}

COmzResource* COmzDemo::GetResourceByName(const std::string& name) const
{
    for (COmzResource* resource : m_Resources)
        if (resource->GetName() == name)
            return resource;
    return nullptr;
}

double COmzDemo::GetLastKeyFrame() const
{
    double last = 0;
    auto lastKeyOf = [&last](const COmzModifiable* object) {
        // Every key is compared, not just the last of each track, because a loaded track may be
        // out of order: keys at 3, 8 and 5 give 8. Starting from 0, keys at negative frames alone
        // still give 0.
        for (const COmzPropBase* property : object->GetProperties())
            for (const COmzKey& key : property->GetTrack())
                last = std::max(last, key.GetFrame());
    };
    for (const COmzLayer* layer : m_Layers)
        lastKeyOf(layer);
    for (const COmzResource* resource : m_Resources)
        lastKeyOf(resource);
    return last;
}

double COmzDemo::GetEndBeat() const { return HasEnd() ? OMZ_TicksToFrame(m_iEndTicks) : 0.0; }

bool COmzDemo::SetEndTicks(int64_t ticks)
{
    // Zero is the stored mark for "no end", so it is refused here and set through ClearEnd
    // instead.
    if (ticks <= 0 || ticks > OMZ_MAX_KEY_TICKS)
        return false;
    m_iEndTicks = ticks;
    return true;
}

COmzModifiable* COmzDemo::AddFromFactory(const char* factoryName)
{
    OMZ_ClassEntry* entry = OMZ_ClassRegistry::FindFactory(factoryName);
    if (!entry)
        return nullptr;
    COmzModifiable* object = entry->create(this);
    object->AddRef();
    // Counting comes before formatting, so with "sprite image %d" and a counter of 0 the first
    // object is "sprite image 1". Names longer than 63 characters are cut by snprintf.
    ++entry->counter;
    char name[64];
    std::snprintf(name, sizeof name, entry->nameFormat, entry->counter);
    object->SetName(name);
    // The kind alone selects the cast, so each class must be registered under the kind that
    // matches its base class.
    if (entry->kind == OMZ_ClassKind::Layer)
        m_Layers.push_back(static_cast<COmzLayer*>(object));
    else if (entry->kind == OMZ_ClassKind::Resource)
        m_Resources.push_back(static_cast<COmzResource*>(object));
    else
        m_SyncTracks.push_back(static_cast<COmzSyncTrack*>(object));
    return object;
}

COmzSyncTrack* COmzDemo::GetSyncTrackByName(const std::string& name) const
{
    for (COmzSyncTrack* track : m_SyncTracks)
        if (track->GetName() == name)
            return track;
    return nullptr;
}

COmzSyncTrack* COmzDemo::AddSyncTrack(const std::string& name)
{
    COmzModifiable* object = AddFromFactory("AddSyncTrack");
    if (!object)
        return nullptr;
    // Replaces the factory's numbered name, though the number stays used. A name already taken is
    // accepted, and GetSyncTrackByName then finds the earlier track.
    object->SetName(name);
    return static_cast<COmzSyncTrack*>(object);
}

bool COmzDemo::RemoveSyncTrack(COmzSyncTrack* track)
{
    auto it = std::find(m_SyncTracks.begin(), m_SyncTracks.end(), track);
    if (it == m_SyncTracks.end())
        return false;
    // The list entry goes first because Release may destroy the track.
    m_SyncTracks.erase(it);
    track->Release();
    return true;
}

// Each name here must equal the factory name given at registration; if no class registered it, the
// call returns null and adds nothing.
COmzModifiable* COmzDemo::AddLayerSprite() { return AddFromFactory("AddLayerSprite"); }
COmzModifiable* COmzDemo::AddLayerObject3D() { return AddFromFactory("AddLayerObject3D"); }
COmzModifiable* COmzDemo::AddLayerVideo() { return AddFromFactory("AddLayerVideo"); }
COmzModifiable* COmzDemo::AddLayerParasitize() { return AddFromFactory("AddLayerParasitize"); }
COmzModifiable* COmzDemo::AddLayerWhite() { return AddFromFactory("AddLayerWhite"); }
COmzModifiable* COmzDemo::AddLayerBlack() { return AddFromFactory("AddLayerBlack"); }
COmzModifiable* COmzDemo::AddLayerRadialBlur() { return AddFromFactory("AddLayerRadialBlur"); }
COmzModifiable* COmzDemo::AddLayerMinMax() { return AddFromFactory("AddLayerMinMax"); }
COmzModifiable* COmzDemo::AddLayerRotozoomTV() { return AddFromFactory("AddLayerRotozoomTV"); }
COmzModifiable* COmzDemo::AddLayerBlurX() { return AddFromFactory("AddLayerBlurX"); }
COmzModifiable* COmzDemo::AddLayerBlurY() { return AddFromFactory("AddLayerBlurY"); }
COmzModifiable* COmzDemo::AddLayerDispersion() { return AddFromFactory("AddLayerDispersion"); }
COmzModifiable* COmzDemo::AddLayerParticles() { return AddFromFactory("AddLayerParticles"); }
COmzModifiable* COmzDemo::AddLayerEffect() { return AddFromFactory("AddLayerEffect"); }
COmzModifiable* COmzDemo::AddResImage() { return AddFromFactory("AddResImage"); }
COmzModifiable* COmzDemo::AddResVideo() { return AddFromFactory("AddResVideo"); }
COmzModifiable* COmzDemo::AddResObject3D() { return AddFromFactory("AddResObject3D"); }

// Kept elements that stood before an object leaving its list stand before
// the object that followed it.
template <class List> static const COmzModifiable* Successor(const List& list, typename List::const_iterator it)
{
    // The iterator must point at an object, not at the end. Cutting B from A, B, C moves what
    // stood before B to before C; cutting C gives null, the end of the list.
    ++it;
    return it == list.end() ? nullptr : *it;
}

void COmzDemo::CutModifiable(COmzModifiable* object)
{
    if (COmzLayer* layer = dynamic_cast<COmzLayer*>(object)) {
        auto it = std::find(m_Layers.begin(), m_Layers.end(), layer);
        if (it == m_Layers.end())
            return;
        // Must run while the object is still in the list, since its successor is found from its
        // position there.
        for (KeptElement& kept : m_Kept)
            if (kept.before == object)
                kept.before = Successor(m_Layers, OMZ_LayerList::const_iterator(it));
        if (m_pLayerClipboard)
            m_pLayerClipboard->Release();
        // The list's reference passes to the clipboard, so there is no AddRef here and no Release
        // when the entry is erased.
        m_pLayerClipboard = layer;
        m_Layers.erase(it);
    } else if (COmzResource* resource = dynamic_cast<COmzResource*>(object)) {
        auto it = std::find(m_Resources.begin(), m_Resources.end(), resource);
        if (it == m_Resources.end())
            return;
        for (KeptElement& kept : m_Kept)
            if (kept.before == object)
                kept.before = Successor(m_Resources, OMZ_ResourceList::const_iterator(it));
        if (m_pResourceClipboard)
            m_pResourceClipboard->Release();
        m_pResourceClipboard = resource;
        m_Resources.erase(it);
    }
}

void COmzDemo::PasteModifiableBefore(COmzModifiable* object)
{
    if (COmzLayer* layer = dynamic_cast<COmzLayer*>(object)) {
        if (!m_pLayerClipboard)
            return;
        // When the layer is not in the list, find returns the end and the paste appends.
        m_Layers.insert(std::find(m_Layers.begin(), m_Layers.end(), layer), m_pLayerClipboard);
        // The reference now belongs to the list; a pointer left here would be released a second
        // time later.
        m_pLayerClipboard = nullptr;
    } else if (COmzResource* resource = dynamic_cast<COmzResource*>(object)) {
        if (!m_pResourceClipboard)
            return;
        m_Resources.insert(std::find(m_Resources.begin(), m_Resources.end(), resource), m_pResourceClipboard);
        m_pResourceClipboard = nullptr;
    } else if (!object) {
        // A null object empties both clipboards at the ends of their lists. With layers A, C and B
        // cut, pasting before C gives A, B, C, and pasting before null gives A, C, B.
        if (m_pLayerClipboard) {
            m_Layers.push_back(m_pLayerClipboard);
            m_pLayerClipboard = nullptr;
        }
        if (m_pResourceClipboard) {
            m_Resources.push_back(m_pResourceClipboard);
            m_pResourceClipboard = nullptr;
        }
    }
}

void COmzDemo::BassPlay() { m_pMusic->BassPlay(); }
void COmzDemo::BassStop() { m_pMusic->BassStop(); }
void COmzDemo::BassSetTime(float beats) { m_pMusic->BassSetTime(beats); }
float COmzDemo::BassGetTime() { return m_pMusic->BassGetTime(); }

int COmzDemo::AddMarker(float beat, const std::string& name)
{
    // NaN compares false with every beat, so it would have no place in a list ordered by beat.
    if (!std::isfinite(beat))
        return -1;
    return static_cast<int>(OMZ_InsertMarker(m_Markers, beat, name));
}

bool COmzDemo::RemoveMarker(size_t index)
{
    // The -1 that AddMarker returns on failure converts to the largest size_t and is refused here
    // like any index past the end.
    if (index >= m_Markers.size())
        return false;
    m_Markers.erase(m_Markers.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool COmzDemo::RenameMarker(size_t index, const std::string& name)
{
    if (index >= m_Markers.size())
        return false;
    // Markers are ordered by beat, not by name, so a rename leaves the indexes as they were.
    m_Markers[index].name = name;
    return true;
}
