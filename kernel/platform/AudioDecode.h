#pragma once
// Decoding music files into the output format (platform/AudioPcm.h).
//
// WAV, FLAC, Ogg Vorbis, MP3 and the other formats of libsndfile, and the
// tracker modules of libopenmpt (MOD, XM, IT, S3M and friends). The decoder
// is chosen by the file name's extension and, if that one fails, the other is
// tried when the file looks like its kind. Any rate and channel count is
// converted to the output format. Decoding reads the file incrementally and
// never allocates in proportion to a length the file claims; no track goes
// past OMZ_AudioPcm::kMaxFrames.
//
// None of this throws except for running out of memory.
#include "platform/AudioPcm.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A decoder positioned on one output frame, read front to back in blocks.
// One thread at a time.
class OMZ_AudioDecoder {
public:
    // Opens the file (its header only; nothing is decoded yet). nullptr and a
    // short English reason in error when it is missing, empty or not playable.
    static std::unique_ptr<OMZ_AudioDecoder> Open(const std::string& path, std::string& error);
    virtual ~OMZ_AudioDecoder() = default;

    // The slow part of opening, if any (a module's scan of the whole song),
    // so that it can run on the decoding thread: called once before anything
    // else below. False and a reason when the file turns out not playable.
    virtual bool Prepare(std::string& error)
    {
        (void)error;
        return true;
    }
    // Output frames the file claims to hold, at most kMaxFrames; the frames a
    // decode really gives can differ (a damaged or lying file). -1 while
    // unknown before Prepare.
    virtual int64_t ClaimedLength() const = 0;
    // True when the claim is only an estimate that CountLength makes exact:
    // a module's duration estimate, an MP3 header's length.
    virtual bool ClaimIsEstimate() const { return false; }
    // Goes through the file once, apart from the decoding position, so that
    // ClaimedLength and Truncated give the frames a decode gives. Takes a
    // while (a module is rendered): the decoding thread calls it once
    // playback has a head start. Returns early, the claim unchanged, once
    // cancel is set.
    virtual void CountLength(const std::atomic<bool>& cancel) { (void)cancel; }
    // True when the file holds more than kMaxFrames.
    virtual bool Truncated() const = 0;
    // Makes the next Read start at output frame `frame`, exactly. False if the
    // file cannot seek; the decoder is then at its end.
    virtual bool Seek(int64_t frame) = 0;
    // Decodes up to `frames` frames into out (2 samples each); returns how
    // many, 0 at the end of the track.
    virtual int Read(int16_t* out, int frames) = 0;
};

// Decodes the whole file. True on success; on failure pcm is left empty and
// error holds the reason.
bool OMZ_AudioDecodeFile(const std::string& path, OMZ_AudioPcm& pcm, std::string& error);

// The two back ends, for callers that know what they hold.
std::unique_ptr<OMZ_AudioDecoder> OMZ_AudioOpenSoundFile(const std::string& path, std::string& error);
std::unique_ptr<OMZ_AudioDecoder> OMZ_AudioOpenModule(const std::string& path, std::string& error);

// True when the start of the file looks like a module to the module decoder,
// so that a damaged sound file is never played as noise by it.
bool OMZ_AudioLooksLikeModule(const std::string& path);

// True when the name ends with a tracker module extension (".mod", ".xm",
// ".it", ".s3m", ".mptm"), compared without case.
bool OMZ_AudioIsModuleName(const std::string& path);
// The endings of the file names Open plays (".ogg", ".wav", ".xm", ...),
// lower case and sorted: what libsndfile and libopenmpt read, under their
// own names and the usual other ones (".mp3", ".ogg", ".aif").
std::vector<std::string> OMZ_AudioFileEndings();
