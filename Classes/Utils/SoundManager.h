#pragma once
#include <string>
#include <vector>

// The one gate between the game and the audio engine. It applies the player's two switches to
// every request (effects off, music off) and keeps them in the settings store under
// "sound_state", "music_state" and "vibrate_state"; the stored value is true while the channel
// is switched off. One instance for the process, created on first use.
class SoundManager {
public:
    static SoundManager* getInstance();
    // A later getInstance creates a new instance and reads the switches again.
    static void destroyInstance();
    virtual ~SoundManager() = default;

    bool init();

    // Effects. playSound returns the audio engine's id, or 0 while effects are switched off.
    unsigned playSound(const char* file, bool loop, float pitch, float pan, float gain);
    void stopSound(const char* file);
    void stopSound(unsigned id);
    void pauseAllSound();
    void resumeAllSound();
    void stopAllSound();
    void preLoadSound(const char* file);
    void setSoundVolume(float volume);

    // Background music.
    void playBackgroundMusic(const char* file, bool loop);
    void playBackgroundMusic(const char* file) { playBackgroundMusic(file, true); }
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // Keeps the loaded track.
    void stopBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    void preLoadBackgroundMusic(const char* file);
    void setBackgroundMusicVolume(float volume);

    // Both channels: going to the background and coming back.
    void pauseAll();
    void resumeAll();
    void stopAll();

    bool isSoundEnable() const { return !isSoundOff; }
    bool isBackgroundMusicEnable() const { return !isMusicOff; }
    bool isVibrateEnable() const { return !isVibrateOff; }
    // Switching effects off also silences the ones playing.
    void setSoundEnable(bool enable);
    // True when music is playing afterwards.
    bool setBackgroundMusicEnable(bool enable);
    void setVibrateEnable(bool enable);
    void saveSoundState();
    void saveBackgroundMusicState();
    void saveVibrateState();
    void vibrate() {}

private:
    SoundManager() = default;

    bool isMusicOff = false;
    bool isSoundOff = false;
    bool isVibrateOff = false;
    // The id of the latest playing of each effect file played so far (0: none); records stay,
    // so playing a file again allocates nothing.
    struct EffectRecord {
        std::string file;
        unsigned id = 0;
    };
    std::vector<EffectRecord> effectIds;
    EffectRecord* recordOf(const char* file);
};
