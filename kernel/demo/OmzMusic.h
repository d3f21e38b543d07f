#pragma once
// The music track of a demo: an audio file named by the "Filename" property,
// played as a stream, and the tempo ("Music BPM") that turns the playing
// position into beats, the demo's time unit: beats = seconds * BPM / 60.
//
// The stream is (re)opened by BassInit, which Update calls once per frame when
// "Filename" has changed; it stays stopped until BassPlay. A file that cannot
// be opened leaves the music "open" with no stream: every playback call then
// does nothing and BassGetTime reports 0.0; setting another name retries.
//
// "Music offset" (seconds, not animable) is where beat 0 lies in the file,
// for music with a lead-in before its first beat: beats = (seconds - offset)
// * BPM / 60, negative during the lead-in. An offset below 0 or not finite
// counts as 0 (the music cannot start before its file). A document saves it
// only when it is not 0, so documents without it keep their text.
//
// The audio output is initialised once per process, by the first open attempt
// of any music object. Without an audio device the music still plays on a
// silent clock, so a host's frames stay in time (platform/AudioOutput.h).
#include "anim/OmzModifiable.h"
#include "anim/OmzProp.h"
#include "anim/OmzPropString.h"

#include <string>

class OMZ_AudioStream;

class COmzMusic : public COmzModifiable {
public:
    COmzMusic();
    ~COmzMusic() override;
    // A music owns its stream: copies are not meaningful.
    COmzMusic(const COmzMusic&) = delete;
    COmzMusic& operator=(const COmzMusic&) = delete;

    // Opens the stream for the current "Filename" text; always returns true.
    bool BassInit();
    // Reopens the stream when "Filename" differs from the name last opened.
    void Update();

    void BassPlay();
    void BassStop();
    // Moves playback to a position in beats, exact to the sample frame. A
    // "Music BPM" that is not usable gives no position: playback is left
    // where it is.
    void BassSetTime(float beats);
    // The playing position in beats; 0.0 while nothing is open or the
    // tempo is not usable.
    float BassGetTime();

    // Reads the music's element: what COmzModifiable::Load does, after
    // putting "Music offset" back to 0, which a document without it means.
    void Load(OMZ_XmlNode node);

    // The tempos a demo plays at, beats per minute. Music counted in beats
    // lies well within 20 (a slow pulse of half notes) to 999 (beyond the
    // fastest rows of a tracker module counted as beats); a "Music BPM"
    // outside it is a mistake, the demo plays at kDefaultBpm and the
    // document check names it.
    static constexpr float kMinBpm = 20.0f;
    static constexpr float kMaxBpm = 999.0f;
    static constexpr float kDefaultBpm = 138.0f;
    // False for NaN too.
    static bool IsUsableBpm(double bpm) { return bpm >= kMinBpm && bpm <= kMaxBpm; }
    // "20 to 999 BPM", for messages.
    static std::string BpmRangeText();
    // The tempo the demo plays at: "Music BPM", or kDefaultBpm when that is
    // not usable.
    float GetPlayingBpm() const;

    COmzPropString* GetFilenameProp() const { return m_pFilename; }
    COmzProp<float>* GetBpmProp() const { return m_pBpm; }
    COmzProp<float>* GetOffsetProp() const { return m_pOffset; }
    // The offset the clock uses, in seconds: "Music offset", or 0 when that
    // is below 0 or not finite.
    double GetOffsetSeconds() const;
    bool IsOpen() const { return m_bOpen; }
    const std::string& GetOpenedFilename() const { return m_strOpenedFilename; }
    // The stream of the last open attempt, nullptr when none or it failed.
    // An offline renderer reads the whole decoded track from it (GetPcm).
    OMZ_AudioStream* GetStream() const { return m_pStream; }
    // True once any music of this process has initialised the audio output.
    static bool IsAudioStarted() { return ms_bAudioStarted; }

protected:
    bool SavesProperty(const COmzPropBase& property) const override;

private:
    static void StartAudio();

    COmzPropString* m_pFilename;
    COmzProp<float>* m_pBpm;
    COmzProp<float>* m_pOffset;
    OMZ_AudioStream* m_pStream;
    bool m_bOpen;
    std::string m_strOpenedFilename;

    static bool ms_bAudioStarted;
};
