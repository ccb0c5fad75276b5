/*
 * Plays music and effects through SDL_mixer and keeps what it has loaded. The calls that play or
 * preload first pass through ensureDevice(), which opens the device once or settles on silence;
 * the others only touch the mixer if it is open. Each effect gets an id, and channelIds_ and
 * channelGains_, indexed by mixer channel, tie that id and its gain to the channel it plays on.
 * Music that is missing when asked for can be remembered and started later by musicArrived().
 */
#include "engine/audio/AudioEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

namespace engine {
namespace {
std::unique_ptr<AudioEngine> g_instance;

constexpr int kFrequency = 44100;
// 512 frames at 44100 per second are about 11.6 ms of sound. A larger buffer would delay effects
// more; a smaller one leaves less time to fill it.
constexpr int kBufferFrames = 512;
// playEffect() doubles this when no channel is free: 16, 32, then 64.
constexpr int kFirstChannels = 16;
// Past this many sounds at once, a new effect is dropped rather than the mix grown further.
constexpr int kMaxChannels = 64;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Scales 0..1 to the mixer's whole steps up to MIX_MAX_VOLUME, which is 128: 0.5 gives 64.
int mixVolume(float v) { return static_cast<int>(std::lround(clamp01(v) * MIX_MAX_VOLUME)); }
}  // namespace

AudioEngine* AudioEngine::getInstance() {
    if (!g_instance) g_instance.reset(new AudioEngine());
    return g_instance.get();
}

void AudioEngine::shutdown() { g_instance.reset(); }

AudioEngine::~AudioEngine() {
    // Sounds are loaded only once the device is open, so otherwise there is nothing to free or
    // close.
    if (device_ != Device::Open) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    // Walks the map by path, not effectsByName_: two names can share one chunk there, and it would
    // be freed twice. Playback is halted first and the device closed last, as freeing needs the
    // mixer.
    for (auto& [path, chunk] : effects_) Mix_FreeChunk(chunk);
    for (auto& [path, music] : music_) Mix_FreeMusic(music);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Asking may itself open the device, if nothing has used it yet.
bool AudioEngine::hasDevice() { return ensureDevice(); }

bool AudioEngine::ensureDevice() {
    // One attempt only: a failure is kept as Silent, so later calls neither retry nor log again.
    if (device_ != Device::Unopened) return device_ == Device::Open;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("AudioEngine: no audio device (%s); running without sound", SDL_GetError());
        device_ = Device::Silent;
        return false;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kBufferFrames) != 0) {
        log("AudioEngine: no audio device (%s); running without sound", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        device_ = Device::Silent;
        return false;
    }
    device_ = Device::Open;
    // SDL_mixer marks a paused channel with the tick count of the pause, so a pause within the
    // first millisecond after SDL started (tick 0) would be lost.
    while (SDL_GetTicks() == 0) SDL_Delay(1);
    int channels = Mix_AllocateChannels(kFirstChannels);
    // Sized by what the mixer granted, since channel numbers index both vectors.
    channelIds_.assign(channels, 0);
    channelGains_.assign(channels, 1.0f);
    // Applies a volume that was set before the device opened and so far only stored.
    Mix_VolumeMusic(mixVolume(musicVolume_));
    return true;
}

void AudioEngine::notify(const char* call, const std::string& file) const {
    // Callers notify before they look at the device, so the observer also hears calls made in
    // silence.
    if (observer_) observer_(call, file);
}

Mix_Music* AudioEngine::loadMusic(const std::string& file) {
    FileUtils* files = FileUtils::getInstance();
    std::string path = files->fullPathForFilename(file, FileUtils::kMaxSoundBytes);
    if (path.empty()) {
        if (!musicLater_ && !files->isFileExist(file)) log("AudioEngine: cannot find the music \"%s\"", file.c_str());
        return nullptr;
    }
    auto it = music_.find(path);
    if (it != music_.end()) return it->second;
    Mix_Music* m = Mix_LoadMUS(path.c_str());
    if (!m) {
        log("AudioEngine: cannot load the music \"%s\": %s", path.c_str(), Mix_GetError());
        // Failures are not cached, so the next request tries the file again.
        return nullptr;
    }
    music_[path] = m;
    return m;
}

// Looks up the name first, which skips resolving the path, then the full path, so two names for
// one file share a chunk. Returns null on failure.
Mix_Chunk* AudioEngine::loadEffect(const std::string& file) {
    auto known = effectsByName_.find(file);
    if (known != effectsByName_.end()) return known->second;
    FileUtils* files = FileUtils::getInstance();
    std::string path = files->fullPathForFilename(file, FileUtils::kMaxSoundBytes);
    if (path.empty()) {
        if (!files->isFileExist(file)) log("AudioEngine: cannot find the effect \"%s\"", file.c_str());
        return nullptr;
    }
    auto it = effects_.find(path);
    Mix_Chunk* c = it != effects_.end() ? it->second : Mix_LoadWAV(path.c_str());
    if (!c) {
        log("AudioEngine: cannot load the effect \"%s\": %s", path.c_str(), Mix_GetError());
        return nullptr;
    }
    effects_[path] = c;
    effectsByName_[file] = c;
    return c;
}

void AudioEngine::preloadBackgroundMusic(const std::string& file) {
    notify("preloadBackgroundMusic", file);
    if (ensureDevice()) loadMusic(file);
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    notify("playBackgroundMusic", file);
    if (!ensureDevice()) {
        // Nothing sounds, but the flag lets isBackgroundMusicPlaying() answer as if the track were
        // on until it is stopped.
        musicStarted_ = true;
        return;
    }
    Mix_Music* m = loadMusic(file);
    // The newest request replaces one still waiting, whether or not its own file is there.
    wantedMusic_.clear();
    if (!m) {
        if (musicLater_) wantedMusic_ = file, wantedLoop_ = loop;
        return;
    }
    if (Mix_PlayMusic(m, loop ? -1 : 0) != 0) {
        log("AudioEngine: cannot play the music \"%s\": %s", file.c_str(), Mix_GetError());
        return;
    }
    currentMusic_ = m;
    musicStarted_ = true;
}

void AudioEngine::pauseBackgroundMusic() {
    notify("pauseBackgroundMusic");
    if (device_ == Device::Open) Mix_PauseMusic();
}

void AudioEngine::resumeBackgroundMusic() {
    notify("resumeBackgroundMusic");
    if (device_ == Device::Open && musicStarted_) Mix_ResumeMusic();
}

bool AudioEngine::musicArrived() {
    if (wantedMusic_.empty() || FileUtils::getInstance()->fullPathForFilename(wantedMusic_).empty()) return false;
    // A copy, because playBackgroundMusic() takes the name by reference and clears wantedMusic_
    // while still using it.
    const std::string file = wantedMusic_;
    playBackgroundMusic(file, wantedLoop_);
    return wantedMusic_.empty() && musicStarted_;
}

void AudioEngine::stopBackgroundMusic() {
    notify("stopBackgroundMusic");
    // Forgets a track still waiting for its file, so musicArrived() cannot start it after the
    // stop.
    wantedMusic_.clear();
    musicStarted_ = false;
    if (device_ == Device::Open) Mix_HaltMusic();
}

bool AudioEngine::isBackgroundMusicPlaying() const {
    // Paused music counts as playing for SDL_mixer too; a track without loop ends by itself.
    if (device_ == Device::Open) return musicStarted_ && Mix_PlayingMusic();
    // Without an open device the flag is the only record, so even a track that does not loop
    // counts as playing until stopped.
    return musicStarted_;
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    musicVolume_ = clamp01(volume);
    if (device_ == Device::Open) Mix_VolumeMusic(mixVolume(musicVolume_));
}

void AudioEngine::preloadEffect(const std::string& file) {
    notify("preloadEffect", file);
    if (ensureDevice()) loadEffect(file);
}

unsigned AudioEngine::nextId() {
    // Ids only grow; after a wrap (billions of plays) skip 0 and any id still on a channel.
    do {
        ++lastId_;
    } while (lastId_ == 0 || channelOf(lastId_) >= 0);
    return lastId_;
}

int AudioEngine::channelOf(unsigned id) const {
    // 0 marks a free channel in channelIds_, so searching for it would match the first free one.
    if (id == 0) return -1;
    for (size_t ch = 0; ch < channelIds_.size(); ++ch)
        if (channelIds_[ch] == id) return static_cast<int>(ch);
    return -1;
}

void AudioEngine::applyChannelVolume(int channel) {
    // The overall volume and the sound's own gain multiply: 0.5 and 0.5 give 0.25, which is 32 of
    // 128.
    Mix_Volume(channel, mixVolume(effectsVolume_ * channelGains_[channel]));
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    (void)pitch;  // SDL_mixer has no pitch control
    notify("playEffect", file);
    // Without a device the caller still gets a fresh id, though isEffectPlaying() will say false
    // for it.
    if (!ensureDevice()) return nextId();
    Mix_Chunk* chunk = loadEffect(file);
    if (!chunk) return 0;
    int loops = loop ? -1 : 0;
    int channel = Mix_PlayChannel(-1, chunk, loops);
    // No channel was free: double their number up to kMaxChannels, grow both vectors to match and
    // try once more. New channels start with id 0 and gain 1.
    if (channel < 0 && static_cast<int>(channelIds_.size()) < kMaxChannels) {
        int channels = Mix_AllocateChannels(std::min(kMaxChannels, static_cast<int>(channelIds_.size()) * 2));
        channelIds_.resize(channels, 0);
        channelGains_.resize(channels, 1.0f);
        channel = Mix_PlayChannel(-1, chunk, loops);
    }
    if (channel < 0 || channel >= static_cast<int>(channelIds_.size())) {
        // Once per spell of refusals: a full mix refuses every tap until a sound ends.
        if (!refusing_)
            log("AudioEngine: cannot play the effect \"%s\": %s (no more such lines until one plays)", file.c_str(),
                Mix_GetError());
        refusing_ = true;
        // A channel beyond the vectors could not be tracked or stopped by id, so its sound is
        // halted and the play counts as refused.
        if (channel >= 0) Mix_HaltChannel(channel);
        return 0;
    }
    refusing_ = false;
    unsigned id = nextId();
    // Overwrites the id of the sound that had this channel before, so that old id no longer finds
    // anything.
    channelIds_[channel] = id;
    channelGains_[channel] = clamp01(gain);
    applyChannelVolume(channel);
    // Equal loudness in the middle; the far side fades out towards the edge.
    float p = std::clamp(pan, -1.0f, 1.0f);
    // A pan of 0.5 gives left 127 and right 255; a pan of 0 gives 255 on both sides.
    auto left = static_cast<Uint8>(255 * std::min(1.0f, 1.0f - p));
    auto right = static_cast<Uint8>(255 * std::min(1.0f, 1.0f + p));
    Mix_SetPanning(channel, left, right);
    return id;
}

void AudioEngine::stopEffect(unsigned id) {
    notify("stopEffect");
    int channel = channelOf(id);
    // An unknown id, 0 or one whose channel has been taken over ends here, so no other sound is
    // cut off.
    if (channel < 0) return;
    channelIds_[channel] = 0;
    if (device_ == Device::Open) Mix_HaltChannel(channel);
}

bool AudioEngine::isEffectPlaying(unsigned id) const {
    int channel = channelOf(id);
    // A sound that ends by itself leaves its id in channelIds_ until the channel is reused, so the
    // mixer must be asked as well.
    return channel >= 0 && device_ == Device::Open && Mix_Playing(channel);
}

void AudioEngine::pauseAllEffects() {
    notify("pauseAllEffects");
    if (device_ == Device::Open) Mix_Pause(-1);
}

void AudioEngine::resumeAllEffects() {
    notify("resumeAllEffects");
    if (device_ == Device::Open) Mix_Resume(-1);
}

void AudioEngine::stopAllEffects() {
    notify("stopAllEffects");
    // Clears the ids as well, so those handed out earlier find no channel.
    std::fill(channelIds_.begin(), channelIds_.end(), 0);
    if (device_ == Device::Open) Mix_HaltChannel(-1);
}

void AudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = clamp01(volume);
    if (device_ != Device::Open) return;
    // Sets every channel again with its own gain, so sounds already playing change too. Without a
    // device the stored value is used when effects are played later.
    for (size_t ch = 0; ch < channelIds_.size(); ++ch) applyChannelVolume(static_cast<int>(ch));
}

}  // namespace engine
