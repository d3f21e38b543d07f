#pragma once
// Decoding a whole music file into OMZ_AudioPcm.
//
// WAV, FLAC, Ogg Vorbis, MP3 and the other formats of libsndfile, and the
// tracker modules of libopenmpt (MOD, XM, IT, S3M and friends). The decoder
// is chosen by the file name's extension and, if that one fails, the other is
// tried when the file looks like its kind. Any rate and channel count is
// converted to the output format. Decoding reads the file incrementally and
// never trusts a length the file claims (see OMZ_AudioPcm::kMaxFrames).
//
// Each function returns true on success; on failure it leaves pcm empty and
// puts a short English reason in error. None throws except for running out of
// memory.
#include "platform/AudioPcm.h"

#include <string>

bool OMZ_AudioDecodeFile(const std::string& path, OMZ_AudioPcm& pcm, std::string& error);

// The two back ends, for callers that know what they hold.
bool OMZ_AudioDecodeSoundFile(const std::string& path, OMZ_AudioPcm& pcm, std::string& error);
bool OMZ_AudioDecodeModule(const std::string& path, OMZ_AudioPcm& pcm, std::string& error);

// True when the name ends with a tracker module extension (".mod", ".xm",
// ".it", ".s3m", ".mptm"), compared without case.
bool OMZ_AudioIsModuleName(const std::string& path);
