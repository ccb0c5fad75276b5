#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

struct _Mix_Music;
struct Mix_Chunk;

namespace engine {

// Background music and sound effects on SDL_mixer. One instance for the process; main thread
// only. Files resolve through FileUtils; loaded data stays cached until shutdown(), and an effect's
// name resolves to its file once, when first loaded, so playing it again allocates nothing.
//
// The device opens on first use (44.1 kHz, 512-frame buffer: about 12 ms from a tap to its
// sound). Without an audio device the engine logs one line and runs silent: every call does
// nothing, but playEffect still hands out fresh ids and the observer still hears every call.
class AudioEngine {
public:
    static AudioEngine* getInstance();
    // Stops everything, frees loaded sounds and closes the device. The next getInstance starts
    // afresh (observer and volumes reset).
    static void shutdown();

    // Music: one track at a time. Volumes are 0..1 (clamped).
    void preloadBackgroundMusic(const std::string& file);
    void playBackgroundMusic(const std::string& file, bool loop);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // Keeps the loaded track for the next play.
    void stopBackgroundMusic();
    // A page fetches its music after the first frame: a music file not there yet is then no
    // fault (nothing logged), the track last asked for is remembered, and musicArrived() starts
    // it once its file has come (unless it was stopped meanwhile).
    void setMusicMayComeLater(bool later) { musicLater_ = later; }
    // True when that started the track.
    bool musicArrived();
    // True from play until stop (paused included), or until a track that does not loop ends.
    bool isBackgroundMusicPlaying() const;
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return musicVolume_; }

    // Effects. playEffect returns an id for stopEffect; never 0 for an effect that was started,
    // 0 when the file cannot be found or loaded. An id is never handed out twice, so a stale id
    // never stops a newer sound that took over its channel. Pitch is accepted and ignored
    // (SDL_mixer cannot change it); pan is -1 (left) .. 1 (right); gain 0..1 scales the effects
    // volume for this sound.
    void preloadEffect(const std::string& file);
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void stopEffect(unsigned id);
    // True while the effect with that id is sounding or paused.
    bool isEffectPlaying(unsigned id) const;
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return effectsVolume_; }

    // Hears every call above by name ("playBackgroundMusic", "playEffect", "stopEffect",
    // "pauseAllEffects", ..., "preloadEffect") with its file ("" where it has none), also when
    // silent. For tests of the game; an empty function removes it.
    using Observer = std::function<void(const std::string& call, const std::string& file)>;
    void setObserver(Observer observer) { observer_ = std::move(observer); }

    // False when no audio device could be opened (the engine runs silent).
    bool hasDevice();

    ~AudioEngine();

private:
    AudioEngine() = default;
    bool ensureDevice();
    void notify(const char* call, const std::string& file = {}) const;
    _Mix_Music* loadMusic(const std::string& file);
    Mix_Chunk* loadEffect(const std::string& file);
    unsigned nextId();
    int channelOf(unsigned id) const;
    void applyChannelVolume(int channel);

    enum class Device { Unopened, Open, Silent };
    Device device_ = Device::Unopened;
    Observer observer_;
    std::map<std::string, _Mix_Music*> music_;                      // by full path
    std::map<std::string, Mix_Chunk*> effects_;                     // by full path
    std::map<std::string, Mix_Chunk*, std::less<>> effectsByName_;  // by the name asked for
    _Mix_Music* currentMusic_ = nullptr;
    bool musicStarted_ = false;
    bool musicLater_ = false;
    std::string wantedMusic_;  // asked for and not there yet
    bool wantedLoop_ = false;
    float musicVolume_ = 1.0f, effectsVolume_ = 1.0f;
    unsigned lastId_ = 0;
    bool refusing_ = false;             // the last effect could not be played
    std::vector<unsigned> channelIds_;  // id playing on each channel, 0 for none
    std::vector<float> channelGains_;
};

}  // namespace engine
