/*
 * Ties a tempo, a file name and an offset to one audio stream that the object owns. BassInit
 * replaces the stream and notes the name it tried, Update compares the property with that name,
 * and the playback calls act on whatever stream is there. m_bOpen tells that an open was
 * attempted, not that it worked, so m_pStream is tested as well before use. Seeking and reading
 * the clock apply the same tempo and offset in opposite directions and must be changed together.
 */
#include "demo/OmzMusic.h"

#include "foundation/OmzSniffer.h"
#include "platform/AudioOutput.h"
#include "platform/AudioStream.h"
#include "platform/XmlText.h"

#include <climits>
#include <cmath>

bool COmzMusic::ms_bAudioStarted = false;

COmzMusic::COmzMusic() : m_pStream(nullptr), m_bOpen(false)
{
    SetName("Music");
    m_pBpm = new COmzProp<float>(this, PROP_MUSIC_BPM);
    // The object holds a reference of its own on each property until the destructor releases it,
    // so the pointers the getters return stay valid as long as the music does.
    m_pBpm->AddRef();
    m_pBpm->SetDefaultValue(kDefaultBpm);
    m_pBpm->SetAnimable(false);
    m_pBpm->SetInterpolate(false);
    m_pFilename = new COmzPropString(this, PROP_FILENAME);
    m_pFilename->AddRef();
    m_pFilename->SetAnimable(false);
    m_pFilename->SetInterpolate(false);
    m_pOffset = new COmzProp<float>(this, PROP_MUSIC_OFFSET);
    m_pOffset->AddRef();
    m_pOffset->SetDefaultValue(0.0f);
    m_pOffset->SetAnimable(false);
    m_pOffset->SetInterpolate(false);
    AppendProperty(m_pBpm);
    AppendProperty(m_pFilename);
    AppendProperty(m_pOffset);
}

COmzMusic::~COmzMusic()
{
    if (m_bOpen) {
        if (m_pStream)
            m_pStream->Stop();
        delete m_pStream;
        m_pStream = nullptr;
        m_bOpen = false;
    }
    m_pBpm->Release();
    m_pFilename->Release();
    m_pOffset->Release();
}

void COmzMusic::Load(OMZ_XmlNode node)
{
    m_pOffset->SetDefaultValue(0.0f);
    // Has to run before the calls below, which undo whatever keys and flags the element gave the
    // offset.
    COmzModifiable::Load(node);
    // The clock's origin is one number: a file cannot animate it.
    m_pOffset->SetAnimable(false);
    m_pOffset->SetInterpolate(false);
    m_pOffset->DeleteKeys(INT_MIN, INT_MAX);
}

bool COmzMusic::SavesProperty(const COmzPropBase& property) const
{
    // Compared by address, so only the offset can be left out, and only at exactly 0. An offset of
    // -1 counts as 0 for the clock but is still saved.
    return &property != m_pOffset || m_pOffset->GetDefaultValue() != 0.0f;
}

double COmzMusic::GetOffsetSeconds() const
{
    const float offset = m_pOffset->GetDefaultValue();
    return std::isfinite(offset) && offset > 0.0f ? offset : 0.0;
}

// Opens the output once per process, whatever comes of it.
void COmzMusic::StartAudio()
{
    if (OMZ_Audio::VersionOk())
        OMZ_Sniffer::Message("BASS_GetVersion OK");
    if (OMZ_Audio::Init())
        OMZ_Sniffer::Message("BASS_Init OK");
    if (OMZ_Audio::Start())
        OMZ_Sniffer::Message("BASS_Start OK");
    ms_bAudioStarted = true;
}

bool COmzMusic::BassInit()
{
    OMZ_Sniffer::Enter("COmzMusic::BassInit");
    const std::string filename = m_pFilename->GetValue();
    if (m_bOpen) {
        delete m_pStream;
        m_pStream = nullptr;
    }
    m_bOpen = false;
    if (!ms_bAudioStarted)
        StartAudio();

    std::string error;
    m_pStream = OMZ_AudioStream::OpenFile(filename, error);
    if (m_pStream) {
        OMZ_Sniffer::Message("BASS_StreamCreateFile OK");
        if (m_pStream->IsTruncated())
            OMZ_Sniffer::Message(("Music \"" + filename + "\" is too long: only its start is played").c_str());
        // The decoder fills its buffer ahead of playback from now on.
        OMZ_Sniffer::Message("BASS_ChannelPreBuf OK");
    } else {
        // A failed open is only logged: the code below runs either way, and the caller still gets
        // true.
        OMZ_Sniffer::Message(("Cannot open music \"" + filename + "\": " + error).c_str());
    }
    m_bOpen = true;
    // Noted after a failure too; otherwise Update would try the same missing file again every
    // frame.
    m_strOpenedFilename = filename;
    OMZ_Sniffer::Leave();
    return true;
}

void COmzMusic::Update()
{
    if (m_pFilename->GetValue() == m_strOpenedFilename)
        return;
    if (m_bOpen && m_pStream)
        m_pStream->Stop();
    BassInit();
}

void COmzMusic::BassPlay()
{
    OMZ_Sniffer::Enter("COmzMusic::BassPlay");
    if (m_bOpen && m_pStream) {
        m_pStream->Play();
        OMZ_Sniffer::Message("BASS_ChannelPlay OK");
    }
    OMZ_Sniffer::Leave();
}

void COmzMusic::BassStop()
{
    if (m_bOpen && m_pStream)
        m_pStream->Stop();
}

void COmzMusic::BassSetTime(float beats)
{
    if (!m_bOpen || !m_pStream)
        return;
    const float bpm = m_pBpm->GetValue();
    // A tempo out of the range (0 or less among them) has no position in
    // beats: leave playback alone.
    if (!IsUsableBpm(bpm))
        return;
    // At 120 BPM with an offset of 0.5 s, beat 8 lies at 8 / 2 + 0.5 = 4.5 s. The sum is worked
    // out in double and rounded to float once at the end.
    const float seconds = static_cast<float>(beats / (bpm / 60.0) + GetOffsetSeconds());
    m_pStream->SetPosition(OMZ_AudioStream::SecondsToBytes(seconds));
}

float COmzMusic::BassGetTime()
{
    if (!m_bOpen || !m_pStream || !IsUsableBpm(m_pBpm->GetValue()))
        return 0.0f;
    // The inverse of BassSetTime: at 120 BPM and an offset of 0.5 s, 4.5 s in the file gives 4 s,
    // then beat 8, while the very start of the file gives beat -1.
    const float seconds =
        static_cast<float>(OMZ_AudioStream::BytesToSeconds(m_pStream->GetPosition()) - GetOffsetSeconds());
    return static_cast<float>(m_pBpm->GetValue() / 60.0 * seconds);
}

std::string COmzMusic::BpmRangeText()
{
    return OMZ_XmlFormatFloat(kMinBpm) + " to " + OMZ_XmlFormatFloat(kMaxBpm) + " BPM";
}

float COmzMusic::GetPlayingBpm() const
{
    const float bpm = m_pBpm->GetValue();
    // Unlike the seek and the clock, which give up on an unusable tempo, this puts the default in
    // its place, so the result is never 0 or NaN: 1000 gives 138.
    return IsUsableBpm(bpm) ? bpm : kDefaultBpm;
}
