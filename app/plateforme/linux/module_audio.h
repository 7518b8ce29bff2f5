// The entry points of data/libaudio.so, the audio module loaded at the first recorder or player, so
// that Qt Multimedia, GStreamer and their codecs stay off the start of the application.
#pragma once

class EnregistreurAudio;
class LecteurAudio;

extern "C" {
// A recorder from `source` (a GStreamer element description; null: the default microphone),
// encoding AAC with the encoder named `encodeurAac` (null: avenc_aac).
using FonctionEnregistreurAudio = EnregistreurAudio* (*)(const char* source, const char* encodeurAac);
using FonctionLecteurAudio = LecteurAudio* (*)();
}

#define TZ_AUDIO_ENREGISTREUR "tz_audio_enregistreur"
#define TZ_AUDIO_LECTEUR "tz_audio_lecteur"
