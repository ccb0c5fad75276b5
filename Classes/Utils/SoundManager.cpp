/*
 * Stands between the game and AudioEngine, applying the player's sound, music and vibration
 * switches. The switches are loaded from SettingsStore when the single instance is created, and
 * each change is written back and committed at once. Starting and resuming check the matching
 * switch, while pausing goes straight to the engine. For effects it also remembers the latest id
 * per file, so that a sound can be stopped by its file name.
 */
#include "Utils/SoundManager.h"

#include <cstring>

#include "Game/GameStore.h"
#include "engine/audio/AudioEngine.h"
#include "engine/storage/SettingsStore.h"

using engine::AudioEngine;
using engine::SettingsStore;

namespace {
SoundManager* g_instance = nullptr;
const char* const kSoundKey = StoreKey::kSoundOff;
const char* const kMusicKey = StoreKey::kMusicOff;
const char* const kVibrateKey = StoreKey::kVibrateOff;
}  // namespace

SoundManager* SoundManager::getInstance() {
    if (!g_instance) {
        // Created at the first call, which is also when the stored switches are read. After
        // destroyInstance the next call builds a new object with no effect records, and pointers
        // obtained earlier are no longer valid.
        g_instance = new SoundManager();
        g_instance->init();
    }
    return g_instance;
}

void SoundManager::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

bool SoundManager::init() {
    SettingsStore* store = SettingsStore::getInstance();
    // The stored flags mean "off", so the default of false leaves sound, music and vibration on
    // for a player who has never touched them.
    isSoundOff = store->getBoolForKey(kSoundKey, false);
    isMusicOff = store->getBoolForKey(kMusicKey, false);
    isVibrateOff = store->getBoolForKey(kVibrateKey, false);
    return true;
}

unsigned SoundManager::playSound(const char* file, bool loop, float pitch, float pan, float gain) {
    // 0 is returned when nothing was played, and in a record it marks an effect with no id to
    // stop.
    if (isSoundOff || !file) return 0;
    unsigned id = AudioEngine::getInstance()->playEffect(file, loop, pitch, pan, gain);
    // Only the record changes; an older playing of the same file sounds on.
    if (EffectRecord* record = recordOf(file))
        record->id = id;
    else
        effectIds.push_back({file, id});
    return id;
}

SoundManager::EffectRecord* SoundManager::recordOf(const char* file) {
    // Compares the text, not the pointers, so the same file name held in two different buffers
    // finds the same record.
    for (EffectRecord& r : effectIds)
        if (std::strcmp(r.file.c_str(), file) == 0) return &r;
    return nullptr;
}

void SoundManager::stopSound(const char* file) {
    if (isSoundOff || !file) return;
    EffectRecord* record = recordOf(file);
    if (!record || record->id == 0) return;
    const unsigned id = record->id;
    // Forgetting the id makes a second stop of the same file do nothing until it is played again.
    record->id = 0;
    AudioEngine::getInstance()->stopEffect(id);
}

// Unlike the version taking a file name, this one ignores the sound switch. It also clears the id
// from the records, so that a later stop by name does not pass it to the engine again.
void SoundManager::stopSound(unsigned id) {
    AudioEngine::getInstance()->stopEffect(id);
    for (EffectRecord& r : effectIds)
        if (r.id == id) r.id = 0;
}

void SoundManager::pauseAllSound() { AudioEngine::getInstance()->pauseAllEffects(); }

void SoundManager::resumeAllSound() {
    if (isSoundOff) return;
    AudioEngine::getInstance()->resumeAllEffects();
}

void SoundManager::stopAllSound() { AudioEngine::getInstance()->stopAllEffects(); }

void SoundManager::preLoadSound(const char* file) {
    // Preloading ignores the switch, so an effect can already be loaded when the player turns
    // sound back on.
    if (file) AudioEngine::getInstance()->preloadEffect(file);
}

void SoundManager::setSoundVolume(float volume) { AudioEngine::getInstance()->setEffectsVolume(volume); }

void SoundManager::playBackgroundMusic(const char* file, bool loop) {
    // A request made while music is off is dropped, not remembered: turning music on later does
    // not start this file by itself.
    if (isMusicOff || !file) return;
    AudioEngine::getInstance()->playBackgroundMusic(file, loop);
}

void SoundManager::pauseBackgroundMusic() { AudioEngine::getInstance()->pauseBackgroundMusic(); }

void SoundManager::resumeBackgroundMusic() {
    if (isMusicOff) return;
    AudioEngine::getInstance()->resumeBackgroundMusic();
}

void SoundManager::stopBackgroundMusic() { AudioEngine::getInstance()->stopBackgroundMusic(); }

bool SoundManager::isBackgroundMusicPlaying() const { return AudioEngine::getInstance()->isBackgroundMusicPlaying(); }

void SoundManager::preLoadBackgroundMusic(const char* file) {
    if (file) AudioEngine::getInstance()->preloadBackgroundMusic(file);
}

void SoundManager::setBackgroundMusicVolume(float volume) {
    AudioEngine::getInstance()->setBackgroundMusicVolume(volume);
}

void SoundManager::pauseAll() {
    pauseBackgroundMusic();
    pauseAllSound();
}

void SoundManager::resumeAll() {
    // Each call checks its own switch, so with music off and sound on only the effects resume.
    resumeAllSound();
    resumeBackgroundMusic();
}

void SoundManager::stopAll() {
    stopAllSound();
    stopBackgroundMusic();
}

void SoundManager::setSoundEnable(bool enable) {
    // The flag changes before saving because saveSoundState writes the member, not the argument.
    isSoundOff = !enable;
    saveSoundState();
    if (!enable) stopAllSound();
}

bool SoundManager::setBackgroundMusicEnable(bool enable) {
    isMusicOff = !enable;
    saveBackgroundMusicState();
    if (enable) {
        // Works only because isMusicOff was cleared above; resumeBackgroundMusic returns early
        // while it is set. The result then tells the caller whether music is really playing, as
        // there may have been none to resume.
        resumeBackgroundMusic();
        return isBackgroundMusicPlaying();
    }
    // Paused, not stopped, so that enabling music again can resume it.
    if (isBackgroundMusicPlaying()) pauseBackgroundMusic();
    return false;
}

void SoundManager::setVibrateEnable(bool enable) {
    // Only the flag and its stored copy change here; no running vibration is touched.
    isVibrateOff = !enable;
    saveVibrateState();
}

// The store keeps changes in memory until a commit: commit each switch at once, or a switch the
// player just turned off would come back on after the app is killed.
void SoundManager::saveSoundState() {
    SettingsStore::getInstance()->setBoolForKey(kSoundKey, isSoundOff);
    GameStore::commit();
}

void SoundManager::saveBackgroundMusicState() {
    SettingsStore::getInstance()->setBoolForKey(kMusicKey, isMusicOff);
    GameStore::commit();
}

void SoundManager::saveVibrateState() {
    SettingsStore::getInstance()->setBoolForKey(kVibrateKey, isVibrateOff);
    GameStore::commit();
}
